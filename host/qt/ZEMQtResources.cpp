/*
 * Looks up icon files and catalogue messages for the Qt classes, remembering the icons by file
 * name.
 */
#include "host/qt/ZEMQtResources.h"

#include <QFileInfo>
#include <QHash>

#include "host/sys/ZEMMsgCatalog.h"
#include "host/sys/ZEMSysPaths.h"

QIcon ZEMQtResources::Icon(const char* fileName) {
  // Null icons are remembered too, so a file added later is not noticed while the program runs.
  // Nothing locks the cache.
  static QHash<QString, QIcon> cache;
  const QString name = QString::fromUtf8(fileName ? fileName : "");
  if (name.isEmpty()) return {};
  auto it = cache.find(name);
  if (it != cache.end()) return *it;
  const QString dir = QString::fromStdString(ZEMSysPaths::GetResourceDirectory().Std());
  const QString path = dir + QStringLiteral("/icons/") + name;
  QIcon icon;
  // An icon built from a missing path would not be null, hence the test.
  if (!dir.isEmpty() && QFileInfo::exists(path)) icon = QIcon(path);
  cache.insert(name, icon);
  return icon;
}

QString ZEMQtResources::Text(const char* catalog, const char* key, const char* defaultText) {
  return ZEMMsgCatalog::BuildMessage(catalog, key, nullptr, 0, ZEMUnicodeString(defaultText)).Qt();
}
