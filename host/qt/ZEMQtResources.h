#pragma once
// Icons and texts of the resource directory (ZEMSysPaths::GetResourceDirectory) as Qt
// values, loaded once per name.
#include <QIcon>
#include <QString>

class ZEMQtResources {
 public:
  // The icon file `fileName` under icons/; a null icon when it is missing.
  static QIcon Icon(const char* fileName);
  // The message of `key` in catalogue `catalog`, or `defaultText`.
  static QString Text(const char* catalog, const char* key, const char* defaultText);
};
