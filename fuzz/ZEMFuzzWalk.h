#pragma once
// The walk of an open PLM session that the repository and JSON targets share: what the
// "Select Under" command asks of a structure (every type of the dictionary with its
// attributes and extensions, a completion of every type, then every node with its texts,
// children, objects and their values), iteratively, so a deep tree does not overflow the
// harness's own stack; then the structure is shown in a window's tree, as the tools show it. A broken promise of the host (a null child, names and values that
// do not pair up) stops the run.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "host/frame/ZEMCSO.h"
#include "host/frame/ZEMFrmEditor.h"
#include "host/frame/ZEMIImmFakeIdentifier.h"
#include "host/frame/ZEMINavigateObject.h"
#include "host/frame/ZEMNavigController.h"
#include "host/frame/ZEMScopedHostContext.h"
#include "host/om/ZEMBaseUnknown_var.h"
#include "host/plm/ZEMICkeObject.h"
#include "host/plm/ZEMIPLMComponent.h"
#include "host/plm/ZEMIPLMNavEntity.h"
#include "host/plm/ZEMIPLMNavOccurrence.h"
#include "host/plm/ZEMIPLMNavRepOccurrence.h"
#include "host/plm/ZEMPLMDictionary.h"
#include "host/plm/ZEMPLMSession.h"
#include "host/plm/ZEMPLMType.h"

class ZEMFuzzWalk {
 public:
  [[noreturn]] static void Fail(const char* what) {
    std::fprintf(stderr, "walk: %s\n", what);
    std::abort();
  }

  // Walks the open session; it stays open.
  static void Session(ZEMPLMSession& session) {
    if (!session.IsOpen() || !session.GetDictionary()) Fail("an opened structure gives no open session");
    ZEMPLMDictionary& dictionary = *session.GetDictionary();
    ZEMListValZEMString everyType;
    for (std::uint32_t n = 1; n <= dictionary.TypeCount(); ++n) {
      ZEMPLMType* type = dictionary.TypeByNumber(n);
      if (!type) Fail("the dictionary has a hole");
      Type(type, dictionary);
      everyType.Append(type->GetName());
    }
    // The command completes the types it searches; completing all of them brings in every
    // node the structure holds.
    session.Complete(everyType, ZEMListValZEMString());
    ZEMBaseUnknown_var root, document;
    if (FAILED(session.GetRootNode(root)) || !root) Fail("an open session has no root node");
    session.GetDocument(document);
    Tree(root.get());
    Show(session);
  }

 private:
  // Shown in the tree of a host context's window (the nodes the structure marks expanded are
  // expanded), then taken down in the order the command-line tool does. A structure that
  // cannot be shown is refused there with a message, which is not a fault.
  static void Show(ZEMPLMSession& session) {
    ZEMScopedHostContext host;
    session.ShowInWindow(host->GetCurrentWindow(), host->GetEditor());
    if (ZEMCSO* cso = host->GetCSO()) cso->Empty();
    if (ZEMNavigController* controller = host->GetNavigController()) controller->SetRoot(nullptr);
    if (ZEMFrmEditor* editor = host->GetEditor()) editor->SetEditedContents(nullptr);
  }

  static void Type(ZEMPLMType* type, ZEMPLMDictionary& dictionary) {
    ZEMPLMTypeId id;
    type->GetTypeId(id);
    int meta = 0;
    type->GetMetaType(meta);
    type->IsAbstract();
    ZEMPLMType* super = nullptr;
    if (SUCCEEDED(type->GetSuperType(super)) && super) super->Release();
    (void)type->GetName().Std().size();
    (void)type->GetDisplayName().ToUtf8().size();
    for (ZEMPLMAttribute* attribute : type->AllAttributes())
      if (!attribute) Fail("a type lists a null attribute");
    (void)type->AttributeInfos().Size();
    ZEMListPtrZEMPLMType extensions;
    type->ListExtensions(extensions);
    for (ZEMPLMType* extension : extensions) extension->Release();  // one reference each
    for (std::uint32_t n = 1; n <= dictionary.TypeCount(); ++n) type->DerivesFrom(dictionary.TypeByNumber(n));
  }

  // What the command asks of a PLM object: its type and its values, names and texts paired.
  static void Object(ZEMBaseUnknown* object) {
    if (!object) return;
    if (auto component = ZEMQueryVar<ZEMIPLMComponent>(object)) {
      ZEMPLMTypeId id;
      component->GetPLMTypeId(id);
      ZEMPLMType* type = nullptr;
      if (SUCCEEDED(component->GetPLMType(type)) && type) type->Release();
    }
    if (auto cke = ZEMQueryVar<ZEMICkeObject>(object)) {
      ZEMPLMType* type = nullptr;
      if (SUCCEEDED(cke->GetCkeType(type)) && type) type->Release();
    }
    if (auto entity = ZEMQueryVar<ZEMIPLMNavEntity>(object)) {
      ZEMListValZEMUnicodeString names, values;
      entity->ListAttributeValues(names, values);
      if (names.Size() != values.Size()) Fail("attribute names and values do not pair up");
    }
  }

  static void Tree(ZEMBaseUnknown* root) {
    std::vector<ZEMBaseUnknown_var> todo{ZEMBaseUnknown_var(root)};
    while (!todo.empty()) {
      ZEMBaseUnknown_var node = todo.back();
      todo.pop_back();
      Object(node.get());
      if (auto occurrence = ZEMQueryVar<ZEMIPLMNavOccurrence>(node.get())) {
        ZEMBaseUnknown_var first, second;
        occurrence->GetFirstRelatedObject(first);
        occurrence->GetSecondRelatedObject(second);
        Object(first.get());
        Object(second.get());
      }
      if (auto rep = ZEMQueryVar<ZEMIPLMNavRepOccurrence>(node.get())) {
        ZEMBaseUnknown_var object;
        rep->GetRelatedObject(object);
        Object(object.get());
      }
      if (auto fake = ZEMQueryVar<ZEMIImmFakeIdentifier>(node.get())) {
        ZEMBaseUnknown_var identified;
        fake->GetIdentifiedObject(identified);
      }
      auto navigate = ZEMQueryVar<ZEMINavigateObject>(node.get());
      if (!navigate) continue;
      std::unique_ptr<ZEMListValZEMUnicodeString> texts(navigate->ListNodeTexts());
      std::unique_ptr<ZEMListValZEMBaseUnknown_var> children(navigate->ListChildren());
      if (!children) continue;
      for (int i = children->Size(); i >= 1; --i) {
        if (!(*children)[i]) Fail("a node lists a null child");
        todo.push_back((*children)[i]);
      }
    }
  }
};
