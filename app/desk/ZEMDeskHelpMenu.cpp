/*
 * Fills the Help menu and opens its manual window and About box. Page names come from a fresh
 * listing whenever the submenu opens, and showPage turns a name into a path, reads the file and
 * renders it in one window that is used again. The About text is put together at each call, so it
 * tells the modules loaded at that moment.
 */
#include "app/desk/ZEMDeskHelpMenu.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QTextBrowser>
#include <QUrl>

#include "host/om/ZEMModuleLoader.h"
#include "host/qt/ZEMQtResources.h"
#include "host/sys/ZEMMsgCatalog.h"
#include "host/sys/ZEMSysPaths.h"

#ifndef SU_VERSION
// Lets the file compile when the build passes no version; the About box then says unknown.
#define SU_VERSION "unknown"
#endif

namespace {
QString T(const char* key, const char* text) {
  return ZEMQtResources::Text("ZEMDeskHost", key, text);
}

QString T1(const char* key, const char* text, const QString& param) {
  const ZEMUnicodeString p(param);
  return ZEMMsgCatalog::BuildMessage("ZEMDeskHost", key, &p, 1, ZEMUnicodeString(text)).Qt();
}
}  // namespace

ZEMDeskHelpMenu::ZEMDeskHelpMenu(QWidget* window, QMenu* menu, QObject* parent)
    : QObject(parent), _pWindow(window), _pMenu(menu) {
  QMenu* manual = menu->addMenu(T("Action.Manual", "&Manual"));
  manual->setObjectName(QStringLiteral("ManualMenu"));
  // The pages are listed when the menu opens: the folder is read once it is wanted.
  connect(manual, &QMenu::aboutToShow, this, [this, manual] {
    // clear also deletes the actions of the last opening, which belong to this submenu, so entries
    // do not pile up.
    manual->clear();
    const QStringList pages = ListPages();
    if (pages.isEmpty())
      manual->addAction(T("Manual.None", "The manual is not installed"))->setEnabled(false);
    // Each action keeps its page name by value, since the list is gone by the time an entry is
    // clicked.
    for (const QString& page : pages)
      manual->addAction(page, this, [this, page] {
        QString error;
        if (!showPage(page, error))
          QMessageBox::warning(_pWindow, T("Manual.Title", "Manual"), error);
      });
  });
  menu->addSeparator();
  QAction* about =
      menu->addAction(T("Action.About", "&About Select Under"), this, [this] { showAbout(); });
  about->setObjectName(QStringLiteral("AboutAction"));
  // On macOS this role moves the entry to the application menu.
  about->setMenuRole(QAction::AboutRole);
}

QString ZEMDeskHelpMenu::ManualDirectory() {
  const QString dir = QString::fromStdString(ZEMSysPaths::GetResourceDirectory().Std());
  // An empty result tells callers that there are no resources; a bare "/doc" would look like a
  // real folder.
  return dir.isEmpty() ? QString() : dir + QStringLiteral("/doc");
}

QStringList ZEMDeskHelpMenu::ListPages() {
  const QString dir = ManualDirectory();
  if (dir.isEmpty()) return {};
  QStringList pages = QDir(dir).entryList({QStringLiteral("*.md")}, QDir::Files, QDir::Name);
  // README.md would otherwise sort among the other names. It is put in front only if the listing
  // had it.
  if (pages.removeAll(QStringLiteral("README.md")) > 0) pages.prepend(QStringLiteral("README.md"));
  return pages;
}

bool ZEMDeskHelpMenu::showPage(const QString& page, QString& oError) {
  // An absolute path is used as it stands, so a page outside the manual's folder can be shown even
  // when no manual is installed.
  const QString path = QFileInfo(page).isAbsolute() ? page : ManualDirectory() + u'/' + page;
  QFile file(path);
  if (ManualDirectory().isEmpty() && !QFileInfo(page).isAbsolute()) {
    oError = T("Manual.None", "The manual is not installed");
    return false;
  }
  if (!file.open(QIODevice::ReadOnly)) {
    oError = QStringLiteral("%1: %2").arg(path, file.errorString());
    return false;
  }
  // The QPointer reads null once the window is destroyed, and a new one is then made. Closing
  // merely hides the window, so the same one comes back for the next page.
  if (!_pManual) {
    _pManual = new QTextBrowser(_pWindow);
    _pManual->setObjectName(QStringLiteral("ManualWindow"));
    _pManual->setWindowFlag(Qt::Window);
    _pManual->setOpenLinks(true);
    _pManual->setOpenExternalLinks(false);
    _pManual->resize(720, 640);
  }
  // Links between the pages resolve in the page's folder.
  _pManual->document()->setBaseUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath() + u'/'));
  _pManual->setMarkdown(QString::fromUtf8(file.readAll()));
  _pManual->setWindowTitle(
      T1("Manual.WindowTitle", "%1 - Select Under Manual", QFileInfo(path).fileName()));
  _pManual->show();
  _pManual->raise();
  return true;
}

QString ZEMDeskHelpMenu::AboutText() {
  QStringList modules;
  for (const ZEMModuleLoader::Library& library : ZEMModuleLoader::ListLoaded())
    modules << library._Path.Qt();
  QString where;
  if (!modules.isEmpty()) {
    where = T1("About.Modules", "Modules loaded from: %1", modules.join(QStringLiteral(", ")));
  } else {
    QStringList folders;
    for (const ZEMUnicodeString& f : ZEMModuleLoader::GetSearchPath()) folders << f.Qt();
    where =
        T1("About.NoModules", "No module loaded; searched: %1", folders.join(QStringLiteral(", ")));
  }
  // qVersion() names the Qt library in use at run time, which can differ from the one compiled
  // against.
  return T1("About.Version", "Select Under %1", QStringLiteral(SU_VERSION)) + u'\n' +
         T1("About.Qt", "Qt %1", QString::fromLatin1(qVersion())) + u'\n' + where;
}

QMessageBox* ZEMDeskHelpMenu::showAbout() {
  auto* box = new QMessageBox(QMessageBox::Information, T("About.Title", "About Select Under"),
                              AboutText(), QMessageBox::Ok, _pWindow);
  box->setObjectName(QStringLiteral("AboutBox"));
  // The box deletes itself when closed, so the pointer returned is valid only while it is open.
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::NonModal);
  box->show();
  return box;
}
