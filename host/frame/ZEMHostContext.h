#pragma once
// The host as the static entry points see it: the application frame, the layout with the
// current window and its tree, the editor with the current selection, and the command engine.
// ZEMFrmEditor::GetCurrentEditor, ZEMApplicationFrame::GetFrame, ZEMFrmLayout::GetCurrentLayout
// and the tree services read the current context. The desktop host, the command-line tool
// and every test make one, make it current, and shut it down (ZEMScopedHostContext does it
// for a scope), so nothing carries over from one to the next.
#include <memory>
#include <vector>

#include "host/om/ZEMBaseUnknown_var.h"

class ZEMApplicationFrame;
class ZEMCSO;
class ZEMCommandEngine;
class ZEMFrmEditor;
class ZEMFrmLayout;
class ZEMFrmWindow;
class ZEMIGraphNode;
class ZEMNavigBox;
class ZEMNavigController;
class ZEMPathElement;
class ZEMSO;

class ZEMHostContext {
 public:
  // A frame with its main window, a layout with one current window "Window1" that shows a
  // tree (empty until a root is set), an editor with an empty selection that the tree
  // highlights, and an engine with no command running.
  ZEMHostContext();
  ~ZEMHostContext();
  ZEMHostContext(const ZEMHostContext&) = delete;
  ZEMHostContext& operator=(const ZEMHostContext&) = delete;

  static ZEMHostContext* GetCurrent();
  // Makes `context` current (null: none); gives the previous one back.
  static ZEMHostContext* SetCurrent(ZEMHostContext* context);

  // Each borrowed; null once taken away (see the setters) or after Shutdown.
  ZEMApplicationFrame* GetFrame() const { return _pFrame.get(); }
  ZEMFrmLayout* GetLayout() const { return _pLayout.get(); }
  ZEMFrmEditor* GetEditor() const { return _pEditor.get(); }
  ZEMFrmWindow* GetCurrentWindow() const;
  ZEMNavigBox* GetNavigBox() const;                // of the current window
  ZEMNavigController* GetNavigController() const;  // of the current window's tree
  ZEMCSO* GetCSO() const;                          // of the editor
  ZEMCommandEngine* GetEngine() const { return _pEngine.get(); }

  // Put another piece in place, or none (null), e.g. a host without active document.
  void SetFrame(ZEMApplicationFrame* frame);
  void SetLayout(ZEMFrmLayout* layout);
  void SetEditor(ZEMFrmEditor* editor);

  // A user pick of graph nodes of the current window's tree: each becomes a selection path
  // (the editor's contents on top when it has some, then the graph node's tree path). A
  // running command is offered the pick (ZEMCommandEngine::Pick); with none, or when no
  // agent takes it, the pick becomes the current selection. E_FAIL when no node is in the
  // current tree.
  HRESULT Pick(const std::vector<ZEMIGraphNode*>& graphNodes);
  // The selection path of one graph node of the current tree, as Pick makes it; null when
  // the graph node is not in it.
  ZEMVar<ZEMPathElement> MakeSelectionPath(ZEMIGraphNode* graphNode) const;

  // The host closing: interrupts the running command, runs the delayed destructions, then
  // lets go of the editor, the layout and the frame. Idempotent; the destructor calls it.
  void Shutdown();

 private:
  void WireSelection();

  ZEMVar<ZEMApplicationFrame> _pFrame;  // counted
  ZEMVar<ZEMFrmLayout> _pLayout;        // counted
  ZEMVar<ZEMFrmEditor> _pEditor;        // counted
  std::unique_ptr<ZEMCommandEngine> _pEngine;
};
