#include "GemSimProcess.h"

#include <QDeadlineTimer>
#include <QFile>

GemSimProcess::GemSimProcess(QString program) : program_(std::move(program)) {
    process_.setProcessChannelMode(QProcess::SeparateChannels);
}

GemSimProcess::~GemSimProcess() {
    Stop();
}

bool GemSimProcess::Start(const QStringList& args, int timeoutMs) {
    QStringList all = args;
    // The value after an option, or the default (and the option added) when it is not given.
    auto option = [&](const QString& name, const QString& fallback) {
        const qsizetype at = args.indexOf(name);
        if (at >= 0 && at + 1 < args.size())
            return args.at(at + 1);
        if (at < 0)
            all << name << fallback;
        return fallback;
    };
    if (!args.contains(QStringLiteral("--replay")))
        statePath_ = option("--state", dir_.filePath("gem.state"));
    logPath_ = option("--log", dir_.filePath("gemsim.log"));

    process_.start(program_, all);
    if (!process_.waitForStarted(timeoutMs)) {
        error_ = "gemsim did not start: " + process_.errorString();
        return false;
    }
    const QDeadlineTimer deadline(timeoutMs);
    while (!process_.canReadLine()) {
        if (deadline.hasExpired() || process_.state() != QProcess::Running) {
            error_ = "gemsim printed no path within " + QString::number(timeoutMs / 1000) +
                     " s (" + (process_.state() == QProcess::Running ? "running" : "ended") +
                     "): " +
                     QString::fromLocal8Bit(process_.readAllStandardError());
            Stop();
            return false;
        }
        process_.waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
    }
    ptyPath_ = QString::fromLocal8Bit(process_.readLine()).trimmed();
    return !ptyPath_.isEmpty();
}

int GemSimProcess::Stop() {
    if (process_.state() == QProcess::NotRunning)
        return exitStatus_;
    process_.terminate();
    if (!process_.waitForFinished(3000)) {
        process_.kill();
        process_.waitForFinished(3000);
    }
    // Read after the process has ended, so that its last words are included.
    errorOutput_ += QString::fromLocal8Bit(process_.readAllStandardError());
    exitStatus_ = process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
    return exitStatus_;
}

std::optional<std::array<std::uint8_t, 5>> GemSimProcess::Flags() const {
    QFile file(statePath_);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Line breaks and runs of spaces become single spaces, so a final line break adds no sixth
    // part.
    const QList<QByteArray> parts = file.readAll().simplified().split(' ');
    if (parts.size() != 5)
        return std::nullopt;
    std::array<std::uint8_t, 5> flags{};
    for (int i = 0; i < 5; ++i) {
        bool ok = false;
        flags[static_cast<size_t>(i)] = static_cast<std::uint8_t>(parts[i].toUInt(&ok, 16));
        if (!ok)
            return std::nullopt;
    }
    return flags;
}

QStringList GemSimProcess::LogLines() const {
    QFile file(logPath_);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

QStringList GemSimProcess::Frames(const QString& direction) const {
    QStringList frames;
    for (const QString& line : LogLines()) {
        const int at = line.indexOf(' ');
        // In "12:00:00.000 RX 44 52" the first space is at 12, "RX " is matched from 13, and the
        // frame "44 52" starts at 16.
        if (line.mid(at + 1, direction.size() + 1) == direction + ' ')
            frames << line.mid(at + direction.size() + 2);
    }
    return frames;
}
