#pragma once
// The columns of the desktop tree: the header's context menu lists the type and every
// attribute of the open structure's dictionary by display name, each checkable; checking one
// adds its column at the end, unchecking takes it away. A structure just opened shows the
// columns last chosen (kept in the settings given), else the type, then its part number and
// name where the dictionary has them.
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QSettings>
#include <functional>
#include <memory>
#include <vector>

#include "host/qt/ZEMQtNodeObjects.h"

class QPoint;
class ZEMQtTreeView;

class ZEMDeskColumnChooser : public QObject {
  Q_OBJECT
 public:
  // The chooser works on `view`'s header and model (borrowed: `view` outlives it or is its
  // Qt parent's child).
  // `settings` gives the settings the choice is kept in (none: the choice is not kept).
  using SettingsMaker = std::function<std::unique_ptr<QSettings>()>;
  ZEMDeskColumnChooser(ZEMQtTreeView* view, SettingsMaker settings, QObject* parent);

  // The columns a structure opens with: the last choice, those of its columns the current
  // dictionary has; the defaults before any choice.
  void applyDefaults();
  // Opens the menu at `at` (header coordinates); the menu shown, or null.
  QMenu* showMenu(const QPoint& at);
  QMenu* menu() const { return _pMenu; }

 private:
  // Shows these columns, the widths of those that stay kept.
  void setColumns(std::vector<ZEMQtNodeObjects::Column> columns);

  ZEMQtTreeView* _pView;  // borrowed
  SettingsMaker _Settings;
  QPointer<QMenu> _pMenu;  // deletes itself when closed
};
