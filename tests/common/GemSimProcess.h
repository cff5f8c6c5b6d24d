#pragma once
// Runs gemsim for a test: starts it with the given arguments, reads the
// pseudo-terminal's path from its first line of output, and stops it. Unless
// the caller names them, the simulator keeps its flag bytes (--state, not with
// --replay) and its frame log (--log) in a temporary folder of the harness, so
// a test can read the flags and the frames seen.
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <array>
#include <cstdint>
#include <optional>

class GemSimProcess {
public:
    // program: the gemsim executable (tests get it as DORVIK_GEMSIM_PATH).
    explicit GemSimProcess(QString program);
    ~GemSimProcess();
    GemSimProcess(const GemSimProcess&) = delete;
    GemSimProcess& operator=(const GemSimProcess&) = delete;

    // False (with Error() telling why) when it did not come up within
    // timeoutMs: a minute, for a machine under load; it takes milliseconds.
    bool Start(const QStringList& args = {}, int timeoutMs = 60000);
    // Ends it (SIGTERM, then kill); safe to call twice. Its exit status, -1
    // when it did not end by itself.
    int Stop();
    // What it wrote to standard error (read once it has stopped).
    QString ErrorOutput() const { return errorOutput_; }

    QString PtyPath() const { return ptyPath_; }
    QString StatePath() const { return statePath_; }
    QString LogPath() const { return logPath_; }
    QString Error() const { return error_; }

    // The five flag bytes as the state file holds them now; nothing if unreadable.
    std::optional<std::array<std::uint8_t, 5>> Flags() const;
    // The frame log, one "HH:MM:SS.mmm RX|TX HH HH ..." line per frame.
    QStringList LogLines() const;
    // Frames of one direction ("RX" seen from the tester, "TX" answers) as hex text "44 52 F0 10
    // 96".
    QStringList Frames(const QString& direction) const;

private:
    QString program_;
    QTemporaryDir dir_;
    QProcess process_;
    QString ptyPath_;
    QString statePath_;
    QString logPath_;
    QString error_;
    QString errorOutput_;
    int exitStatus_ = -1;
};
