#pragma once
// The Help menu of the desktop host: the manual's pages (the Markdown files installed under
// <resources>/doc), each shown in a manual window that renders it, and About, which names the
// application's version, the Qt version it runs on and the module libraries the host loaded
// (or the folders it searched when it loaded none).
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTextBrowser>

class QMenu;
class QMessageBox;
class QWidget;

class ZEMDeskHelpMenu : public QObject {
  Q_OBJECT
 public:
  // Fills `menu`; the windows it opens are Qt children of `window` (borrowed).
  ZEMDeskHelpMenu(QWidget* window, QMenu* menu, QObject* parent);

  // The folder of the manual's pages; empty when the resources are not found.
  static QString ManualDirectory();
  // The pages found there, README first, then by file name.
  static QStringList ListPages();
  // Shows the page (a file name in the manual's folder, or a path) in the manual window;
  // false with a message when it cannot be read.
  bool showPage(const QString& page, QString& oError);
  QTextBrowser* manualWindow() const { return _pManual; }

  // The text of the About box.
  static QString AboutText();
  // Opens the About box (not modal); the box shown.
  QMessageBox* showAbout();

 private:
  QWidget* _pWindow;                // borrowed
  QMenu* _pMenu;                    // borrowed
  QPointer<QTextBrowser> _pManual;  // a Qt child of the window while it lives
};
