/*
 * Draws the progress text on one line of standard error, and does nothing when that is not a
 * terminal. While installed, it receives the host's begin and update calls, formats them and
 * redraws the line.
 */
#include "app/cli/ZEMCliProgress.h"

#include <unistd.h>

#include <cstdio>

ZEMCliProgress::ZEMCliProgress() : _Terminal(isatty(STDERR_FILENO) == 1) {}

ZEMCliProgress::~ZEMCliProgress() {
  // The earlier sink is put back first, so the host no longer holds this object once it is gone.
  if (_Installed) ZEMProgress::SetSink(_pPrevious);
  Done();
}

void ZEMCliProgress::Install() {
  if (!_Terminal || _Installed) return;
  _pPrevious = ZEMProgress::SetSink(this);
  _Installed = true;
}

std::string ZEMCliProgress::Format(const std::string& text, long long done, long long total) {
  if (total > 0) {
    // 45 of 200 gives 22, rounded down; past the total it stays at 100.
    const long long percent = done >= total ? 100 : done * 100 / total;
    return text + " " + std::to_string(percent < 0 ? 0 : percent) + "%";
  }
  return done > 0 ? text + "... " + std::to_string(done) : text + "...";
}

void ZEMCliProgress::OnProgressBegin(const ZEMUnicodeString& text, std::int64_t) { Show(Format(text.ToUtf8(), 0, 0)); }

void ZEMCliProgress::OnProgressUpdate(const ZEMUnicodeString& text, std::int64_t done, std::int64_t total) {
  Show(Format(text.ToUtf8(), done, total));
}

void ZEMCliProgress::Show(const std::string& text) {
  if (!_Terminal) return;
  // Carriage return, then erase to the end of the line: the new text never leaves a tail.
  std::fprintf(stderr, "\r\033[Kselectunder: %s", text.c_str());
  std::fflush(stderr);
  _Showing = true;
}

void ZEMCliProgress::Done() {
  if (!_Showing) return;
  std::fprintf(stderr, "\r\033[K");
  std::fflush(stderr);
  _Showing = false;
}
