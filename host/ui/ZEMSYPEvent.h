#pragma once
// The identity of a widget event (ComboSelect, ApplyButtonClicked, ...). Each event is one
// process-wide instance returned by a static of the class that raises it; handlers are bound
// to it by address. Events are not counted objects: they live as long as the process.
class ZEMSYPEvent {
 public:
  explicit constexpr ZEMSYPEvent(const char* name) : _Name(name) {}
  ZEMSYPEvent(const ZEMSYPEvent&) = delete;
  ZEMSYPEvent& operator=(const ZEMSYPEvent&) = delete;
  const char* GetName() const { return _Name; }

 private:
  const char* _Name;
};
