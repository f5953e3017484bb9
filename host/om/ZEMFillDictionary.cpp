/*
 * Maps class names to factories for the whole process, with a list beside the map that keeps
 * registration order and the library credited. One lock guards all of it. Creation holds that lock
 * only for the lookup and calls the factory after releasing it, so a factory may itself register
 * or create by name.
 */
#include "host/om/ZEMFillDictionary.h"

#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "host/om/ZEMBaseUnknown.h"

namespace {
struct Dictionary {
  std::mutex lock;
  std::unordered_map<std::string, ZEMFactory> factories;
  std::vector<ZEMFillDictionary::Entry> entries;  // registration order, for listing
  ZEMString registeringModule;
};

// Never destroyed: module libraries may still register or look up while the process exits.
Dictionary& TheDictionary() {
  static Dictionary* dictionary = new Dictionary;
  return *dictionary;
}
}  // namespace

bool ZEMFillDictionary::Register(const char* className, ZEMFactory factory) {
  if (!className || !*className || !factory) return false;
  Dictionary& d = TheDictionary();
  std::lock_guard<std::mutex> guard(d.lock);
  // An existing entry is left untouched, so a repeated name never gets a second list entry.
  auto [it, inserted] = d.factories.emplace(className, factory);
  if (!inserted) return it->second == factory;
  // Append only: the module loader compares list sizes around a walk, so sizes 3 and then 5 mean
  // entries 4 and 5 are new.
  d.entries.push_back({ZEMString(className), d.registeringModule});
  return true;
}

ZEMFactory ZEMFillDictionary::Lookup(const char* className) {
  if (!className) return nullptr;
  Dictionary& d = TheDictionary();
  std::lock_guard<std::mutex> guard(d.lock);
  auto it = d.factories.find(className);
  return it == d.factories.end() ? nullptr : it->second;
}

ZEMBaseUnknown* ZEMFillDictionary::CreateByName(const char* className, void* argument) {
  ZEMFactory factory = Lookup(className);
  if (!factory) return nullptr;
  // The factory is module code: whatever it throws stops here.
  try {
    // A cast from void* adjusts no address, so a derived pointer returned here would be wrong.
    return static_cast<ZEMBaseUnknown*>(factory(argument));
  } catch (...) {
    return nullptr;
  }
}

ZEMListVal<ZEMFillDictionary::Entry> ZEMFillDictionary::ListRegistered() {
  Dictionary& d = TheDictionary();
  std::lock_guard<std::mutex> guard(d.lock);
  ZEMListVal<Entry> list;
  for (const Entry& e : d.entries) list.Append(e);
  return list;
}

ZEMString ZEMFillDictionary::SetRegisteringModule(const ZEMString& library) {
  Dictionary& d = TheDictionary();
  std::lock_guard<std::mutex> guard(d.lock);
  return std::exchange(d.registeringModule, library);
}
