#pragma once
// The options of the tool's subcommands, declared in one table (ZEMCliOptions.cpp), and the
// reading of a subcommand's arguments with QCommandLineParser. Options are long ones
// (`--type Part` or `--type=Part`; "-type" is refused); a value is the next argument
// whatever it looks like (`--value -x`); `--` ends the options; a lone `-` is an argument
// (standard input or output). What the parser finds is handed back in the order it was given, since
// `select` plays its options in that order. A problem gives one message in the tool's own
// words: "unknown option --colour", "missing value after --type", "--json takes no value".
#include <string>
#include <vector>

class ZEMCliOptions {
 public:
  using Arguments = std::vector<std::string>;

  // One declared option: its name without dashes, the name of its value (null for a switch)
  // and a line of help.
  struct Option {
    const char* Name;
    const char* ValueName;
    const char* Help;
  };
  // One option met on the command line: "--type" and "Part"; an empty value for a switch.
  struct Given {
    std::string Name;
    std::string Value;
  };

  // The options of a subcommand ("select", "import", ...); empty for an unknown one.
  static std::vector<Option> For(const std::string& subcommand);
  // Whether the subcommand takes the option (without dashes).
  static bool Takes(const std::string& subcommand, const std::string& name);

  // Whether the option (with its dashes) stands among the arguments as an option, not as the
  // value of another, even when the arguments have a problem: a usage error is told as the
  // run asked (--json).
  static bool Mentions(const std::string& subcommand, const Arguments& args, const std::string& name);

  explicit ZEMCliOptions(const std::string& subcommand);

  // Reads the arguments after the subcommand's name; false with a message for an unknown
  // option, a missing value or a value given to a switch.
  bool Parse(const Arguments& args, std::string& oError);

  // The options met, in the order given (repeated ones each time).
  const std::vector<Given>& GetGiven() const { return _Given; }
  // The arguments that are no options, in the order given.
  const Arguments& GetPositionals() const { return _Positionals; }
  // Whether the option (with its dashes) was given, and its last value.
  bool IsSet(const std::string& name) const;
  std::string GetValue(const std::string& name) const;

 private:
  std::vector<Option> _Options;
  std::vector<Given> _Given;
  Arguments _Positionals;
};
