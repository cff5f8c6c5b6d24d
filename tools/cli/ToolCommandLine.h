#pragma once
// What every command-line tool here does alike, over QCommandLineParser:
// -h/--help prints the help to stdout (exit status 0), --version prints
// "<program> <version>" (exit status 0), and a wrong use prints one line
// naming what is wrong and "Try '<program> --help'." to stderr (exit status 1).
// Options take their value as "--name VALUE", "--name=VALUE" or "-n VALUE".
#include "tools/cli/ToolRequest.h"

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <string>

namespace toolcli {

// The version of this build, as the project declares it.
const char* Version();

class ToolCommandLine {
public:
    // usage: what follows the program's name on the usage line ("[options]").
    // description: the lines after it.
    ToolCommandLine(QString program, QString usage, QString description);

    QCommandLineParser& Parser() { return parser_; }
    // Lines printed after the options in --help.
    void SetEpilogue(QString epilogue) { epilogue_ = std::move(epilogue); }

    // Parses argv (the program's name first). WrongUse sets Error().
    Request Parse(int argc, char** argv);
    Request Parse(const QStringList& arguments);
    const QString& Error() const { return error_; }
    // For checks of the values after a parse: records the wrong use, returns WrongUse.
    Request Refuse(const QString& what);

    std::string HelpText() const;

    // Prints what the request asks for and returns the exit status: 0 for
    // Help and Version, 1 for WrongUse; -1 for Run (nothing printed).
    int Answer(Request request) const;

private:
    QString program_, usage_, description_, epilogue_;
    QCommandLineParser parser_;
    QCommandLineOption help_, version_;
    QString error_;
};

} // namespace toolcli
