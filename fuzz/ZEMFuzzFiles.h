#pragma once
// Files for the fuzz targets that read from disk: a private scratch folder that lives as long
// as the process, and whole-file reads and writes. Header only: every target includes it.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

class ZEMFuzzFiles {
 public:
  // The scratch folder, made under $TMPDIR (or /tmp) the first time it is asked for and
  // removed when the process ends normally.
  static const std::string& Scratch() {
    static const Folder folder;
    return folder.path;
  }
  static std::string Path(const std::string& name) { return Scratch() + "/" + name; }

  static bool Write(const std::string& path, const void* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    return static_cast<bool>(out);
  }
  static bool Write(const std::string& path, const std::string& text) { return Write(path, text.data(), text.size()); }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // Stops the run with a message: a harness that cannot set itself up must not fuzz nothing.
  [[noreturn]] static void Abort(const std::string& why) {
    std::fprintf(stderr, "fuzz set-up: %s\n", why.c_str());
    std::abort();
  }

 private:
  struct Folder {
    std::string path;
    Folder() {
      const char* tmp = std::getenv("TMPDIR");
      std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/su-fuzz-XXXXXX";
      if (!mkdtemp(pattern.data())) Abort("cannot make a scratch folder from " + pattern);
      path = pattern;
    }
    ~Folder() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  };
};
