#pragma once
// The desktop host's side of why a search matched and of what its dates mean: two lines of
// the status bar. While the panel is shown with date values, one says what they compare,
// in words and in the local zone (ZEMFrmDateMeaning); when the user steps through the
// results, the other says why the marked object matched ("Maturity = Frozen"), the tree's
// current row moves to it and the properties dock highlights the attribute's row.
// It follows the editor's match reasons (ZEMFrmMatchReasons) of the host context it is given.
#include <QObject>
#include <QString>

#include "host/om/ZEMBaseUnknown_var.h"

class QLabel;
class QStatusBar;
class ZEMDeskPropertiesDock;
class ZEMHostContext;
class ZEMQtTreeView;

class ZEMDeskMatchReasons : public QObject {
  Q_OBJECT
 public:
  // Adds its lines to `bar`; the tree and the dock are borrowed siblings under `parent`.
  ZEMDeskMatchReasons(ZEMHostContext* context, QStatusBar* bar, ZEMQtTreeView* tree,
                      ZEMDeskPropertiesDock* dock, QObject* parent);
  ~ZEMDeskMatchReasons() override;

  // Stops following the host context (it is about to go).
  void stop();
  // Shows the date line again (the panel was shown or hidden).
  void refresh();

  QLabel* reasonLabel() const { return _pReason; }
  QLabel* dateLabel() const { return _pDate; }

 private:
  class Listener;
  void onChanged();
  void onStepped();

  ZEMHostContext* _pContext;  // borrowed, null once stopped
  ZEMQtTreeView* _pTree;
  ZEMDeskPropertiesDock* _pDock;
  QLabel* _pReason;  // Qt children of the status bar
  QLabel* _pDate;
  ZEMVar<Listener> _pListener;  // counted
};
