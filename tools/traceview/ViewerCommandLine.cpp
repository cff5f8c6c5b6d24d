/*
 * Turns argv into ViewerOptions in two stages: the shared ToolCommandLine parses the options, then
 * the checks here can turn a Run request into a refusal. Options is written only if the request is
 * still Run after both; otherwise the caller's values stay untouched and the answer to the request
 * is returned.
 */
#include "tools/traceview/ViewerCommandLine.h"

#include "tools/cli/ToolCommandLine.h"
#include "tools/traceview/TraceRowModel.h"

namespace traceview {

std::optional<int> ParseViewerCommandLine(int argc, char** argv, ViewerOptions& options) {
    toolcli::ToolCommandLine commandLine(
        "traceview", "[options]",
        "Shows the trace records of programs of this user: a window with one row a record,\n"
        "or, with --print, one line a record on standard output.");
    const QCommandLineOption printOption(QStringList{"p", "print"},
                                         "Print each record as one line; no window.");
    const QCommandLineOption keepOption(
        QStringList{"k", "keep"},
        QString("Keep at most N records in the window, dropping the oldest (default %1).")
            .arg(TraceRowModel::DefaultKeep),
        "N");
    commandLine.Parser().addOption(printOption);
    commandLine.Parser().addOption(keepOption);
    auto request = commandLine.Parse(argc, argv);
    int keep = TraceRowModel::DefaultKeep;
    // The first failing check decides the message, so "--print --keep ten" is refused for the
    // pair, not the number. The comma expression fills keep and ok before they are tested: "ten"
    // clears ok, 0 converts but fails keep < 1, and 500 passes.
    if (request == toolcli::Request::Run) {
        const QCommandLineParser& parser = commandLine.Parser();
        bool ok = true;
        if (!parser.positionalArguments().isEmpty())
            request = commandLine.Refuse("unexpected argument '" +
                                         parser.positionalArguments().first() + "'");
        else if (parser.isSet(keepOption) && parser.isSet(printOption))
            request = commandLine.Refuse("--keep is for the window; --print keeps nothing");
        else if (parser.isSet(keepOption) &&
                 ((keep = parser.value(keepOption).toInt(&ok)), !ok || keep < 1))
            request = commandLine.Refuse("--keep takes a number of records from 1 up, not '" +
                                         parser.value(keepOption) + "'");
    }
    if (request != toolcli::Request::Run)
        return commandLine.Answer(request);
    options.print = commandLine.Parser().isSet(printOption);
    // With --print this is the default, since the pair was refused above.
    options.keep = keep;
    return std::nullopt;
}

} // namespace traceview
