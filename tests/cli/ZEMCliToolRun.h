#pragma once
// Runs the selectunder tool (or another program) as the tool's tests do, and what it printed.
#include <QProcess>
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

using Lines = std::vector<std::string>;

struct ToolRun {
  int code = -1;
  std::string out;
  std::string err;
  Lines OutLines() const {
    Lines lines;
    for (const QString& line : QString::fromStdString(out).split(u'\n', Qt::SkipEmptyParts))
      lines.push_back(line.toStdString());
    return lines;
  }
};

// `program` with the preference folder `prefs`, in UTC (or the zone `tz`), without the
// module's switches; its standard output to the file `output` when given; `usageLogOff`
// turns the usage log off; its standard input from the file `input` when given.
inline ToolRun RunTool(const QString& program, const QStringList& arguments, const QString& prefs,
                       const QString& output = {}, bool usageLogOff = false, const QString& input = {},
                       const char* tz = "UTC") {
  QProcess process;
  if (!output.isEmpty()) process.setStandardOutputFile(output);
  if (!input.isEmpty()) process.setStandardInputFile(input);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("SELECTUNDER_PREFS_DIR", prefs);
  if (usageLogOff) env.insert("SELECTUNDER_USAGE_LOG", "off");
  env.insert("TZ", tz);
  env.remove("UWP_SelectUnderOnExtension");
  env.remove("IPD_SelectUnder_CompleteSession");
  process.setProcessEnvironment(env);
  process.start(program, arguments);
  if (!process.waitForFinished(60000)) process.kill();
  ToolRun run;
  run.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  run.out = process.readAllStandardOutput().toStdString();
  run.err = process.readAllStandardError().toStdString();
  return run;
}

// The selection lines followed by the count line.
inline Lines Printed(Lines paths) {
  paths.push_back(std::to_string(paths.size()) + " selected");
  return paths;
}
