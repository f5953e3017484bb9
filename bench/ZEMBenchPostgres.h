#pragma once
// The PostgreSQL server the benchmarks read from: SU_BENCH_POSTGRES_URI when given, else one
// started (once per process) with the project's script in the temporary folder, kept
// running for later runs. Empty when none could be started.
#include <QDir>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <string>

inline QString BenchPostgresUri() {
  static const QString uri = [] {
    if (const char* given = std::getenv("SU_BENCH_POSTGRES_URI")) return QString::fromUtf8(given);
    const std::string dir = QDir::tempPath().toStdString() + "/su-bench-postgres";
    const std::string command = std::string(SU_SOURCE_DIR) + "/scripts/postgres.sh start " + dir;
    std::string line;
    if (FILE* out = ::popen(command.c_str(), "r")) {
      char buffer[512];
      while (std::fgets(buffer, sizeof buffer, out)) line = buffer;
      ::pclose(out);
    }
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    return QString::fromStdString(line);
  }();
  return uri;
}
