/*
 * Reports changes of one file through a chain: a notice for the file or its folder restarts a
 * single-shot timer, and when that runs out the file's size and time are compared with the stamp
 * kept. Equal stamps end the chain silently, which filters out the folder's other news.
 */
#include "app/desk/ZEMDeskFileWatcher.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>

ZEMDeskFileWatcher::ZEMDeskFileWatcher(QObject* parent)
    : QObject(parent), _pWatcher(new QFileSystemWatcher(this)), _pSettle(new QTimer(this)) {
  _pSettle->setSingleShot(true);
  _pSettle->setInterval(DebounceMs);
  connect(_pSettle, &QTimer::timeout, this, &ZEMDeskFileWatcher::onSettled);
  connect(_pWatcher, &QFileSystemWatcher::fileChanged, this, &ZEMDeskFileWatcher::onFileChanged);
  // A file renamed over the watched one drops it from the watch: its folder tells.
  connect(_pWatcher, &QFileSystemWatcher::directoryChanged, this,
          &ZEMDeskFileWatcher::onFileChanged);
}

void ZEMDeskFileWatcher::watch(const QString& path) {
  // Stopping the timer drops a change still pending for the former file, so it is not checked
  // against the new one.
  _pSettle->stop();
  if (!_pWatcher->files().isEmpty()) _pWatcher->removePaths(_pWatcher->files());
  if (!_pWatcher->directories().isEmpty()) _pWatcher->removePaths(_pWatcher->directories());
  _Path = path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
  _Stamp = stampNow();
  // A source that is no file (a repository's address) has nothing to watch here.
  if (!_Stamp.exists) return;
  _pWatcher->addPath(QFileInfo(_Path).absolutePath());
  follow();
}

bool ZEMDeskFileWatcher::isPending() const { return _pSettle->isActive(); }

ZEMDeskFileWatcher::Stamp ZEMDeskFileWatcher::stampNow() const {
  Stamp stamp;
  if (_Path.isEmpty()) return stamp;
  const QFileInfo info(_Path);
  if (!info.exists()) return stamp;
  stamp.exists = true;
  stamp.size = info.size();
  stamp.modified = info.lastModified();
  return stamp;
}

// A missing file cannot be added; the folder's watch leads here again once it is back.
void ZEMDeskFileWatcher::follow() {
  if (!_Path.isEmpty() && QFileInfo::exists(_Path) && !_pWatcher->files().contains(_Path))
    _pWatcher->addPath(_Path);
}

void ZEMDeskFileWatcher::onFileChanged() {
  follow();
  _pSettle->start();  // each write puts the news off
}

void ZEMDeskFileWatcher::onSettled() {
  follow();
  const Stamp now = stampNow();
  if (now == _Stamp) return;
  // The new stamp is the base for the next comparison, so one state is not reported twice in a
  // row.
  _Stamp = now;
  emit changed(_Path, now.exists);
}
