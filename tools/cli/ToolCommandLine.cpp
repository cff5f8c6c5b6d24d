/*
 * Gives command-line tools the same help, version and wrong-use answers on top of
 * QCommandLineParser. Parse sorts the arguments into a Request and keeps the text of a problem in
 * error_; Answer turns that Request into output and an exit status, or -1 when the caller should
 * go on with its run. Tools add their own options through Parser() before parsing, and report a
 * bad value found later through Refuse, so that Answer words it like the others.
 */
#include "tools/cli/ToolCommandLine.h"

#include <cstdio>

namespace toolcli {

const char* Version() {
    return DORVIK_VERSION;
}

std::string VersionText(const std::string& program) {
    return program + " " + Version() + "\n";
}

std::string WrongUseText(const std::string& program, const std::string& what) {
    return program + ": " + what + "\nTry '" + program + " --help'.\n";
}

ToolCommandLine::ToolCommandLine(QString program, QString usage, QString description)
    : program_(std::move(program)), usage_(std::move(usage)), description_(std::move(description)),
      help_(QStringList{"h", "help"}, "Show this help and exit."),
      version_(QStringList{"version"}, "Show the version and exit.") {
    // Letters after a single dash are separate short options: -jy is -j -y, not an option named
    // "jy".
    parser_.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    parser_.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    parser_.addOption(help_);
    parser_.addOption(version_);
}

Request ToolCommandLine::Parse(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return Parse(arguments);
}

Request ToolCommandLine::Parse(const QStringList& arguments) {
    // parse() only reports, where QCommandLineParser::process() would print and exit by itself.
    if (!parser_.parse(arguments)) {
        if (!parser_.unknownOptionNames().isEmpty()) {
            // Qt names it without its dashes: it is named as it was given.
            const QString name = parser_.unknownOptionNames().first();
            // One letter gets one dash, a longer name two. The loop then corrects a single letter
            // typed with two: for "--x=5" the name is "x", given starts as "-x" and becomes "--x".
            QString given = (name.size() == 1 ? "-" : "--") + name;
            for (const QString& argument : arguments.mid(1))
                if (argument == "--" + name || argument.startsWith("--" + name + "="))
                    given = "--" + name;
            error_ = "unknown option '" + given + "'";
            return Request::WrongUse;
        }
        // Qt's texts end in a full stop; the line names the problem alone.
        error_ = parser_.errorText();
        if (error_.endsWith('.'))
            error_.chop(1);
        // The text follows "<program>: " on the line, hence the small first letter. Chopping may
        // have left it empty, and then there is no first character to change.
        if (!error_.isEmpty())
            error_[0] = error_[0].toLower();
        return Request::WrongUse;
    }
    // Help wins when both options are given, but a failed parse above comes before either.
    if (parser_.isSet(help_))
        return Request::Help;
    if (parser_.isSet(version_))
        return Request::Version;
    return Request::Run;
}

Request ToolCommandLine::Refuse(const QString& what) {
    error_ = what;
    return Request::WrongUse;
}

std::string ToolCommandLine::HelpText() const {
    // Qt's own text starts with a usage line naming the executable's path:
    // the program's name takes its place.
    QString options = parser_.helpText();
    const qsizetype listing = options.indexOf("Options:");
    // When the heading is not found, as in a translated text, Qt's whole text is kept.
    if (listing >= 0)
        options = options.mid(listing);
    QString text = "Usage: " + program_ + " " + usage_ + "\n";
    if (!description_.isEmpty())
        text += description_ + "\n";
    text += "\n" + options;
    if (!epilogue_.isEmpty())
        text += "\n" + epilogue_ + (epilogue_.endsWith('\n') ? "" : "\n");
    return text.toStdString();
}

int ToolCommandLine::Answer(Request request) const {
    switch (request) {
    case Request::Run:
        return -1;
    case Request::Help:
        std::fputs(HelpText().c_str(), stdout);
        return 0;
    case Request::Version:
        std::fputs(VersionText(program_.toStdString()).c_str(), stdout);
        return 0;
    case Request::WrongUse:
        std::fputs(WrongUseText(program_.toStdString(), error_.toLocal8Bit().toStdString()).c_str(),
                   stderr);
        return 1;
    }
    // Reached only by a value outside the enumeration.
    return 1;
}

} // namespace toolcli
