#pragma once
// The test server that CTest's postgres fixture starts (scripts/postgres.sh), and fresh
// databases on it. Tests that need it fail when it is missing, unless SU_NO_POSTGRES=1
// asks to skip them.
#include <libpq-fe.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <string>

class ZEMTestPostgres {
 public:
  static bool Skipped() {
    const char* no = std::getenv("SU_NO_POSTGRES");
    return no && std::string(no) == "1";
  }
  // The server's URI; empty when the fixture wrote none (oWhy then says why).
  static std::string ServerUri(std::string& oWhy) {
    const char* file = std::getenv("SU_POSTGRES_URI_FILE");
    if (!file) {
      oWhy = "SU_POSTGRES_URI_FILE is not set (run the test through ctest)";
      return "";
    }
    std::ifstream in(file);
    std::string uri;
    std::getline(in, uri);
    if (uri.empty())
      oWhy = std::string("no test server: ") + file + " is missing (did postgres_start fail?)";
    return uri;
  }
  // The same server's URI for another database.
  static std::string WithDatabase(const std::string& uri, const std::string& database) {
    const std::size_t slash = uri.find('/', uri.find("://") + 3);
    const std::size_t query = uri.find('?', slash);
    return uri.substr(0, slash) + "/" + database +
           (query == std::string::npos ? "" : uri.substr(query));
  }
  // The URI with more query parameters ("a=1&b=2"): the server's URI has one already (its
  // password file).
  static std::string WithParameters(const std::string& uri, const std::string& parameters) {
    return uri + (uri.find('?') == std::string::npos ? "?" : "&") + parameters;
  }
  // The superuser's password, from the password file the server's URI names (empty when
  // it names none).
  static std::string SuperuserPassword(const std::string& uri) {
    const std::size_t at = uri.find("passfile=");
    if (at == std::string::npos) return "";
    const std::size_t start = at + 9;
    std::ifstream in(uri.substr(start, uri.find('&', start) - start));
    std::string line;
    std::getline(in, line);
    return line.substr(line.rfind(':') + 1);
  }
  // Runs SQL as the server's superuser on `uri`; the server's message when it fails.
  static std::string Exec(const std::string& uri, const std::string& sql) {
    PGconn* conn = PQconnectdb(uri.c_str());
    std::string error;
    if (PQstatus(conn) != CONNECTION_OK) {
      error = PQerrorMessage(conn);
    } else {
      PGresult* result = PQexec(conn, sql.c_str());
      const ExecStatusType status = PQresultStatus(result);
      if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        error = PQresultErrorMessage(result);
      PQclear(result);
    }
    PQfinish(conn);
    return error;
  }
  // A name no other test process uses.
  static std::string UniqueName(const char* prefix) {
    static std::atomic<int> counter{0};
    return std::string(prefix) + "_" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
  }
};
