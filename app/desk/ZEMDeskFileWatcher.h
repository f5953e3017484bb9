#pragma once
// Watches the file of the open structure and says once when it changed on disk: a write, a
// truncation, or an editor's save that writes a new file and renames it over the old one
// (the watch then follows the new file). Changes are gathered for DebounceMs, so an editor's
// save in several writes is one change; a change of the folder alone (another file, a
// database's journal) is none.
#include <QDateTime>
#include <QObject>
#include <QString>

class QFileSystemWatcher;
class QTimer;

class ZEMDeskFileWatcher : public QObject {
  Q_OBJECT
 public:
  static constexpr int DebounceMs = 300;

  explicit ZEMDeskFileWatcher(QObject* parent);

  // Watches `path` from its state now (empty, or no file there: nothing).
  void watch(const QString& path);
  QString path() const { return _Path; }
  // True while a change waits for the writes to pause.
  bool isPending() const;

 signals:
  // The file's contents changed, or it is gone (`exists` false).
  void changed(const QString& path, bool exists);

 private:
  void onFileChanged();
  void onSettled();
  // Size and time of the file, to tell a change from a folder's other news.
  struct Stamp {
    bool exists = false;
    qint64 size = -1;
    QDateTime modified;
    bool operator==(const Stamp&) const = default;
  };
  Stamp stampNow() const;
  void follow();  // (re-)adds the file to the watch when it is there

  QFileSystemWatcher* _pWatcher;  // Qt children
  QTimer* _pSettle;
  QString _Path;
  Stamp _Stamp;
};
