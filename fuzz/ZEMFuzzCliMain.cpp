// The command-line tool's own main, compiled under another name so that the CLI fuzz target
// runs the whole tool (subcommand table, argument parsing, the runs) in its own process.
#define main ZEMCliMain
#include "app/cli/main.cpp"
