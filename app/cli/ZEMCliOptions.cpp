/*
 * Reads a subcommand's arguments against a table of declared options. The constructor copies the
 * subcommand's rows; Parse then checks the arguments by hand for mistakes it words itself, lets
 * Qt's parser do the reading, and pairs each option met with its value in command-line order.
 * IsSet and GetValue search that recorded list, so they are meaningful only after a successful
 * Parse. Mentions works without Parse, for arguments that may be faulty, and repeats the rule that
 * a value belongs to the option before it.
 */
#include "app/cli/ZEMCliOptions.h"

#include <QCommandLineParser>
#include <QStringList>
#include <algorithm>
#include <map>

namespace {

using Option = ZEMCliOptions::Option;

// Every subcommand's options. A new option is a row here; the subcommand reads it from
// GetGiven or IsSet/GetValue.
const std::map<std::string, std::vector<Option>>& Table() {
  // Built once, on the first call. The rows hold pointers to string literals, so copies of an
  // Option stay valid for the whole run.
  static const std::map<std::string, std::vector<Option>> table = {
      {"select",
       {
           {"expand", "PATH", "expand the node at PATH"},
           {"expand-all", nullptr, "expand every node of the tree"},
           {"collapse", "PATH", "collapse the node at PATH"},
           {"pick", "PATH", "pick the node at PATH (repeat it for a multiple pick)"},
           {"type", "TEXT", "choose the type TEXT"},
           {"tree-node", nullptr, "match node labels instead of a type's attribute"},
           {"extension", "TEXT", "choose the extension TEXT"},
           {"attribute", "TEXT", "choose the attribute TEXT"},
           {"value", "TEXT", "add the value TEXT (repeatable)"},
           {"date", "MODE[:YYYY-MM-DD]", "add a date: today, before:DAY, after:DAY or other:DAY"},
           {"invert", nullptr, "select what does not match"},
           {"keep-selection", nullptr, "add to the current selection"},
           {"list", "WHAT",
            "print the lines of types, extensions, attributes or values instead of applying"},
           {"prefs", "DIR", "the preference folder"},
           {"no-history", nullptr, "use an empty preference folder and keep nothing"},
           {"json", nullptr, "print JSON"},
           {"timing", nullptr, "print the seconds of each phase to standard error"},
           {"record", "FILE", "record the session to FILE"},
           {"strict", nullptr, "refuse a CSV file that has warnings"},
           {"count", nullptr, "print the counts only"},
           {"reveal", nullptr, "expand what holds hidden matches and apply again"},
           {"structure", "NAME", "the structure NAME of a server's repository"},
       }},
      {"replay",
       {
           {"json", nullptr, "print JSON"},
           {"prefs", "DIR", "the preference folder"},
           {"no-history", nullptr, "use an empty preference folder and keep nothing"},
       }},
      {"import",
       {
           {"json", nullptr, "print JSON"},
           {"strict", nullptr, "refuse a CSV file that has warnings"},
           {"force", nullptr, "replace the repository when it exists"},
           {"structure", "NAME",
            "the structure's name in a server's repository (default: the document's)"},
       }},
      {"export",
       {
           {"json", nullptr, "print JSON (the structure then goes to a file, not to -)"},
           {"strict", nullptr, "refuse a CSV file that has warnings"},
           {"structure", "NAME", "the structure NAME of a server's repository"},
       }},
      {"list",
       {
           {"json", nullptr, "print JSON"},
       }},
      {"generate",
       {
           {"json", nullptr, "print JSON"},
           {"nodes", "N", "the number of nodes"},
           {"depth", "D", "the depth of the tree"},
           {"fanout", "F", "the children of each node"},
           {"seed", "S", "the seed of the random choices"},
       }},
  };
  return table;
}

// The returned pointer refers into the vector passed in, so that vector has to outlive its use;
// null means that the option is not declared.
const Option* Find(const std::vector<Option>& options, const std::string& name) {
  for (const Option& o : options)
    if (name == o.Name) return &o;
  return nullptr;
}

}  // namespace

std::vector<ZEMCliOptions::Option> ZEMCliOptions::For(const std::string& subcommand) {
  // Uses find because indexing a map would insert an empty entry, which the constant table does
  // not allow; an unknown subcommand gets an empty list.
  const auto found = Table().find(subcommand);
  return found == Table().end() ? std::vector<Option>() : found->second;
}

bool ZEMCliOptions::Takes(const std::string& subcommand, const std::string& name) {
  return Find(For(subcommand), name) != nullptr;
}

// Steps over the values of options, so that for select "--value --json" does not count as asking
// for --json, while "--type Part --json" does. The search ends at "--", after which nothing is an
// option.
bool ZEMCliOptions::Mentions(const std::string& subcommand, const Arguments& args, const std::string& name) {
  const std::vector<Option> options = For(subcommand);
  for (std::size_t i = 0; i < args.size() && args[i] != "--"; ++i) {
    const std::string& arg = args[i];
    if (arg == name) return true;
    // An argument with an equals sign carries its value within itself, so the argument after it
    // must not be skipped.
    if (arg.size() < 3 || arg.compare(0, 2, "--") != 0 || arg.find('=') != std::string::npos) continue;
    const Option* o = Find(options, arg.substr(2));
    if (o && o->ValueName) ++i;  // its value
  }
  return false;
}

ZEMCliOptions::ZEMCliOptions(const std::string& subcommand) : _Options(For(subcommand)) {}

// Results are stored only once every check has passed, so after a failure both lists are empty,
// even if an earlier call had filled them.
bool ZEMCliOptions::Parse(const Arguments& args, std::string& oError) {
  _Given.clear();
  _Positionals.clear();
  QCommandLineParser parser;
  for (const Option& o : _Options) {
    QCommandLineOption option(QString::fromUtf8(o.Name), QString::fromUtf8(o.Help));
    if (o.ValueName) option.setValueName(QString::fromUtf8(o.ValueName));
    parser.addOption(option);
  }
  // Qt's parser takes the first entry for the program's name and does not read it as an argument.
  QStringList list{QStringLiteral("selectunder")};
  for (const std::string& arg : args) list << QString::fromLocal8Bit(arg.c_str());

  // The parser takes the next argument as a value whatever it is, so a value can only be
  // missing at the end; its own message would quote the option and end with a full stop.
  for (std::size_t i = 0; i < args.size() && args[i] != "--"; ++i) {
    const std::string& arg = args[i];
    // Positional arguments pass through here, and so does a lone "-", which is too short to be an
    // option.
    if (arg.size() < 2 || arg[0] != '-') continue;
    // Every option is a long one: "-type" is a mistake, not "--type".
    if (arg[1] != '-') {
      // The message leaves out an attached value: "-type=Part" is reported as "unknown option
      // -type".
      oError = "unknown option " + arg.substr(0, arg.find('='));
      return false;
    }
    if (arg.find('=') != std::string::npos) continue;
    const Option* o = Find(_Options, arg.substr(2));
    // An undeclared option is passed over here and reported after Qt's parser has refused it.
    if (!o || !o->ValueName) continue;
    // With "--type" as the last argument there is no next one to take, and the message names the
    // option as it was typed.
    if (i + 1 == args.size()) {
      oError = "missing value after " + arg;
      return false;
    }
    ++i;  // the value, whatever it looks like
  }
  if (!parser.parse(list)) {
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty()) {
      oError = "unknown option --" + unknown.first().toStdString();
      return false;
    }
    // The remaining refusal: a value given to a switch ("--json=1").
    for (const std::string& arg : args) {
      // For "--json=1" the sign is at index 6, the name is "--json", and without its dashes it
      // finds a row that has no value name.
      const std::string::size_type eq = arg.find('=');
      if (arg.size() > 1 && arg[0] == '-' && eq != std::string::npos) {
        const std::string name = arg.substr(0, eq);
        const Option* o = Find(_Options, name.substr(2));
        if (o && !o->ValueName) {
          oError = name + " takes no value";
          return false;
        }
      }
    }
    oError = parser.errorText().toStdString();
    return false;
  }
  // The values of each option in the order met, handed out as the names come.
  std::map<QString, int> taken;
  // The parser lists a repeated option once for each time it was met, which keeps the command-line
  // order across different options.
  for (const QString& name : parser.optionNames()) {
    const Option* o = Find(_Options, name.toStdString());
    Given given{"--" + name.toStdString(), {}};
    if (o && o->ValueName) {
      const QStringList values = parser.values(name);
      // The counter moves on with each occurrence. For "--value A --type Part --value B" the
      // values of "value" are A and B: its first occurrence takes index 0, its second index 1, and
      // the type between them has a counter of its own.
      const int at = taken[name]++;
      if (at < values.size()) given.Value = values[at].toLocal8Bit().toStdString();
    }
    _Given.push_back(given);
  }
  for (const QString& arg : parser.positionalArguments()) _Positionals.push_back(arg.toLocal8Bit().toStdString());
  return true;
}

bool ZEMCliOptions::IsSet(const std::string& name) const {
  return std::any_of(_Given.begin(), _Given.end(), [&](const Given& g) { return g.Name == name; });
}

std::string ZEMCliOptions::GetValue(const std::string& name) const {
  // Searched from the end, so the last of several values wins. An empty result can also mean a
  // switch or an absent option; IsSet tells whether it was given.
  for (auto it = _Given.rbegin(); it != _Given.rend(); ++it)
    if (it->Name == name) return it->Value;
  return {};
}
