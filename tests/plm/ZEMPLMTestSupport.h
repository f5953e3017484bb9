#pragma once
// Helpers of the PLM tests: the sample structure, a session fixture on it, tree lookups.
#include <QDir>
#include <QString>
#include <cstdlib>
#include <memory>
#include <string>

#include "host/frame/ZEMINavigateObject.h"
#include "host/om/ZEMBaseUnknown_var.h"
#include "host/plm/ZEMIPLMNavEntity.h"
#include "host/plm/ZEMIPLMNavOccurrence.h"
#include "host/plm/ZEMIPLMNavRepOccurrence.h"
#include "host/plm/ZEMPLMSession.h"
#include "tests/support/ZEMTestFixture.h"

inline QString SamplePath() { return QString::fromUtf8(SU_SOURCE_DIR) + "/samples/bicycle.json"; }

// A folder of its own under the build's temporary area, removed with the object.
inline QString ScratchPath(const char* name) {
  QString dir = QDir::tempPath() + "/su-plm-" + QString::number(::getpid());
  QDir().mkpath(dir);
  return dir + "/" + name;
}

inline std::string Label(ZEMBaseUnknown* node) {
  auto nav = ZEMQueryVar<ZEMINavigateObject>(node);
  if (!nav) return "<not navigable>";
  std::unique_ptr<ZEMListValZEMUnicodeString> texts(nav->ListNodeTexts());
  return texts && texts->Size() ? (*texts)[1].ToUtf8() : "";
}

inline std::vector<ZEMBaseUnknown_var> Children(ZEMBaseUnknown* node) {
  std::vector<ZEMBaseUnknown_var> result;
  auto nav = ZEMQueryVar<ZEMINavigateObject>(node);
  if (!nav) return result;
  std::unique_ptr<ZEMListValZEMBaseUnknown_var> children(nav->ListChildren());
  if (children)
    for (auto& child : *children) result.push_back(child);
  return result;
}

inline std::vector<std::string> ChildLabels(ZEMBaseUnknown* node) {
  std::vector<std::string> labels;
  for (auto& child : Children(node)) labels.push_back(Label(child));
  return labels;
}

// The child of that label, or null.
inline ZEMBaseUnknown_var Child(ZEMBaseUnknown* node, const std::string& label) {
  for (auto& child : Children(node))
    if (Label(child) == label) return child;
  return nullptr;
}

// The object's attributes as name=value; "-" for no object.
inline std::string ObjectValuesText(const ZEMBaseUnknown_var& object) {
  auto entity = ZEMQueryVar<ZEMIPLMNavEntity>(object);
  if (!entity) return "-";
  ZEMListValZEMUnicodeString names, values;
  entity->ListAttributeValues(names, values);
  std::string text;
  for (int i = 1; i <= names.Size(); ++i)
    text += names[i].ToUtf8() + "=" + values[i].ToUtf8() + ";";
  return text;
}

// The subtree as text, to compare two reads of one structure: labels, the objects' values, nesting; every node's children asked for.
inline std::string SubtreeText(ZEMBaseUnknown* node, int depth = 0) {
  std::string text(static_cast<std::size_t>(depth), ' ');
  text += Label(node);
  if (auto occurrence = ZEMQueryVar<ZEMIPLMNavOccurrence>(node)) {
    ZEMBaseUnknown_var first, second;
    occurrence->GetFirstRelatedObject(first);
    occurrence->GetSecondRelatedObject(second);
    text += " [" + ObjectValuesText(first) + "|" + ObjectValuesText(second) + "]";
  } else if (auto rep = ZEMQueryVar<ZEMIPLMNavRepOccurrence>(node)) {
    ZEMBaseUnknown_var object;
    rep->GetRelatedObject(object);
    text += " {" + ObjectValuesText(object) + "}";
  }
  text += "\n";
  for (const ZEMBaseUnknown_var& child : Children(node)) text += SubtreeText(child, depth + 1);
  return text;
}

class ZEMPLMSessionFixture : public ZEMLeakCheckedTest {
 protected:
  void SetUp() override {
    ZEMLeakCheckedTest::SetUp();
    OpenSession(SamplePath());
  }
  void OpenSession(const QString& path) {
    ZEMUnicodeString error;
    ASSERT_EQ(ZEMPLMSession::Open(path, _pSession, error), S_OK) << error.ToUtf8();
    ASSERT_EQ(_pSession->GetRootNode(_Root), S_OK);
  }
  void TearDown() override {
    _Root = nullptr;
    if (_pSession) {
      _pSession->Close();
      _pSession->Release();
      _pSession = nullptr;
    }
    ZEMLeakCheckedTest::TearDown();
  }
  // The node at the end of a path of labels from the root.
  ZEMBaseUnknown_var Node(std::initializer_list<const char*> labels) {
    ZEMBaseUnknown_var node = _Root;
    for (const char* label : labels) {
      if (!node) break;
      node = Child(node, label);
    }
    return node;
  }

  ZEMPLMSession* _pSession = nullptr;  // counted
  ZEMBaseUnknown_var _Root;
};
