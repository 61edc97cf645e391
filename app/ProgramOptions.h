#pragma once
// The program's command line: a server and its ports to remember, so that a
// run can be pointed at a server without editing the settings by hand.

#include <QStringList>

class QCommandLineParser;

void AddProgramOptions(QCommandLineParser& parser);
// Whether the command line asks for help, which is answered without a display.
bool AsksForHelp(int argc, char** argv);
// Prints the help on standard output; the program's exit code.
int ShowProgramHelp(int argc, char** argv);
// Writes the ports given into the settings. False when one is no port or
// cannot be kept anywhere; messages gets what the user must read either way.
bool WritePortOptions(const QCommandLineParser& parser, QStringList& messages);
