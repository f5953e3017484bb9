#pragma once
// What the tool says besides its result: errors, warnings and notes. As text they go to
// standard error as "selectunder: TEXT" when they happen. In a run with --json they are
// kept and printed with the result as one JSON document on standard output, so that a
// program reading it never has to read standard error:
//
//   {... the result ..., "notes": [...], "warnings": [...], "error": "...", "hint": "..."}
//
// "notes" and "warnings" are there when there are some; "error" (the first error of the
// run) and "hint" (where to read more, for a usage error) when the run failed. A run that
// fails before it has a result prints {"error": ...} alone. The exit status is the same
// either way. One per process: the tool's run.
#include <nlohmann/json.hpp>
#include <string>

class ZEMCliReport {
 public:
  static void SetJson(bool json);
  static bool IsJson();

  static void Warning(const std::string& text);
  // Something the user may not expect: a choice the tool made for them.
  static void Note(const std::string& text);
  // An error; gives `status` back. `hint` is a second line: "try 'selectunder select --help'".
  static int Error(const std::string& text, int status, const std::string& hint = {});
  // The result of a JSON run; a later one replaces it.
  static void Result(nlohmann::ordered_json document);
  // Prints the JSON document of a JSON run, when there is anything to print; `status` back.
  static int End(int status);

  // From now on, `path` is shown as `shown` in every message: a temporary file by what it
  // stands for.
  static void ShowAs(const std::string& path, const std::string& shown);

  // `value` as the tool prints JSON: indented, a byte that is not UTF-8 replaced.
  static std::string Dump(const nlohmann::ordered_json& value);
};
