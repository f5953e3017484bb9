#include "app/cli/ZEMCliProgress.h"

#include <unistd.h>

#include <cstdio>

ZEMCliProgress::ZEMCliProgress() : _Terminal(isatty(STDERR_FILENO) == 1) {}

ZEMCliProgress::~ZEMCliProgress() { Done(); }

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
