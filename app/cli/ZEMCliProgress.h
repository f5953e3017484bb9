#pragma once
// A progress line on standard error for work that can take more than a moment (opening a
// large structure, expanding all of it, Apply). Shown only when standard error is a
// terminal, so scripts and logs never see it; each update rewrites the same line and Done
// erases it.
#include <string>

class ZEMCliProgress {
 public:
  ZEMCliProgress();
  ~ZEMCliProgress();
  ZEMCliProgress(const ZEMCliProgress&) = delete;
  ZEMCliProgress& operator=(const ZEMCliProgress&) = delete;

  bool IsShown() const { return _Terminal; }
  // Replaces the line with "selectunder: TEXT".
  void Show(const std::string& text);
  // Erases the line (nothing when none is shown).
  void Done();

 private:
  bool _Terminal;
  bool _Showing = false;
};
