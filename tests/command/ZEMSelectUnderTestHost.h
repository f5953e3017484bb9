#pragma once
// A host showing a product structure, as the desktop host shows an opened document: a host
// context current for the object's life and a session opened from a JSON fixture, shown in
// the current window's tree with its document as the editor's edited contents.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "host/frame/ZEMFrmEditor.h"
#include "host/frame/ZEMFrmWindow.h"
#include "host/frame/ZEMHostContext.h"
#include "host/frame/ZEMINavigateObject.h"
#include "host/frame/ZEMNavigController.h"
#include "host/frame/ZEMScopedHostContext.h"
#include "host/om/ZEMBaseUnknown_var.h"
#include "host/plm/ZEMPLMSession.h"

class ZEMSelectUnderTestHost {
 public:
  ZEMSelectUnderTestHost() : _pHost(std::make_unique<ZEMScopedHostContext>()) {}
  ~ZEMSelectUnderTestHost() { Close(); }
  ZEMSelectUnderTestHost(const ZEMSelectUnderTestHost&) = delete;
  ZEMSelectUnderTestHost& operator=(const ZEMSelectUnderTestHost&) = delete;

  // The path of a fixture below the tests folder ("command/data/matching.json").
  static std::string FixturePath(const char* fixture) {
    const char* root = std::getenv("SELECTUNDER_TEST_DATA");
    return std::string(root ? root : ".") + "/" + fixture;
  }

  // Opens the fixture and shows it; a message in oError when it cannot be opened.
  bool Open(const char* fixture, std::string& oError) { return OpenFile(FixturePath(fixture), oError); }
  // The same for a file anywhere (a structure a test wrote) or a server's URI, and there
  // for the structure of that name (empty: the only one).
  bool OpenFile(const std::string& path, std::string& oError, const QString& structure = {}) {
    ZEMUnicodeString error;
    ZEMPLMStructureFile::Options options;
    options.Structure = structure;
    if (ZEMPLMSession::Open(QString::fromStdString(path), options, _pSession, error, nullptr) != S_OK) {
      oError = error.ToUtf8();
      return false;
    }
    _pSession->GetRootNode(_Root);
    ZEMHostContext& host = **_pHost;
    if (FAILED(_pSession->ShowInWindow(host.GetCurrentWindow(), host.GetEditor()))) {
      oError = "the session cannot be shown in the current window";
      return false;
    }
    return true;
  }

  // Lets go of the tree and the command first, then of the session.
  void Close() {
    _Root = nullptr;
    _pHost.reset();
    if (_pSession) {
      _pSession->Close();
      _pSession->Release();
      _pSession = nullptr;
    }
  }

  ZEMHostContext& Host() { return **_pHost; }
  ZEMPLMSession* Session() const { return _pSession; }
  ZEMBaseUnknown* Root() const { return _Root.get(); }
  ZEMNavigController* Tree() { return Host().GetNavigController(); }

  // The tree node at the end of a path of labels from the root's children; null when none.
  ZEMBaseUnknown_var Node(const std::vector<std::string>& labels) const {
    ZEMBaseUnknown_var node = _Root;
    for (const std::string& label : labels) {
      if (!node) break;
      node = Child(node, label);
    }
    return node;
  }
  static std::string Label(ZEMBaseUnknown* node) {
    auto navigate = ZEMQueryVar<ZEMINavigateObject>(node);
    if (!navigate) return "<not navigable>";
    std::unique_ptr<ZEMListValZEMUnicodeString> texts(navigate->ListNodeTexts());
    return texts && texts->Size() ? (*texts)[1].ToUtf8() : "";
  }
  static ZEMBaseUnknown_var Child(ZEMBaseUnknown* node, const std::string& label) {
    auto navigate = ZEMQueryVar<ZEMINavigateObject>(node);
    if (!navigate) return nullptr;
    std::unique_ptr<ZEMListValZEMBaseUnknown_var> children(navigate->ListChildren());
    if (children)
      for (ZEMBaseUnknown_var& child : *children)
        if (Label(child) == label) return child;
    return nullptr;
  }

 private:
  std::unique_ptr<ZEMScopedHostContext> _pHost;
  ZEMPLMSession* _pSession = nullptr;  // counted
  ZEMBaseUnknown_var _Root;
};
