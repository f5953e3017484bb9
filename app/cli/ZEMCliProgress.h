#pragma once
// A progress line on standard error for work that can take more than a moment (opening a
// large structure, importing, expanding all of it, session completion, Apply). Shown only
// when standard error is a terminal, so scripts and logs never see it; each update rewrites
// the same line ("selectunder: opening bicycle.db 45%") and Done erases it.
//
// As the host's progress sink it shows the host's tasks: Install makes it the sink while
// standard error is a terminal, and the destructor removes it.
#include <string>

#include "host/sys/ZEMProgress.h"

class ZEMCliProgress : public ZEMProgress::Sink {
 public:
  ZEMCliProgress();
  ~ZEMCliProgress() override;
  ZEMCliProgress(const ZEMCliProgress&) = delete;
  ZEMCliProgress& operator=(const ZEMCliProgress&) = delete;

  bool IsShown() const { return _Terminal; }
  // Becomes the host's progress sink until destroyed (nothing when not on a terminal).
  void Install();
  // Replaces the line with "selectunder: TEXT".
  void Show(const std::string& text);
  // Erases the line (nothing when none is shown).
  void Done();

  // "TEXT 45%" for a known total, "TEXT... DONE" for an unknown one (plain "TEXT..." at 0).
  static std::string Format(const std::string& text, long long done, long long total);

 private:
  void OnProgressBegin(const ZEMUnicodeString& text, std::int64_t total) override;
  void OnProgressUpdate(const ZEMUnicodeString& text, std::int64_t done, std::int64_t total) override;
  void OnProgressEnd() override { Done(); }

  bool _Terminal;
  bool _Showing = false;
  bool _Installed = false;
  ZEMProgress::Sink* _pPrevious = nullptr;  // borrowed: the sink before Install
};
