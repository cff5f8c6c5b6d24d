#pragma once
// Runs a copy of dorvikctl as a process, every COM port pointed at a device
// that is not there but COM2, which is the given pseudo-terminal (none: COM2
// is not there either).
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <string>

struct CtlRun {
    int status = -1;
    std::string out;
    std::string err;
};

// This environment with COM1 to COM4 mapped as above, whatever it maps.
inline QProcessEnvironment DorvikctlEnvironment(const QDir& folder, const QString& com2) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (int n = 1; n <= 4; ++n)
        env.insert(QStringLiteral("DORVIK_COM%1").arg(n), folder.filePath("no-device"));
    if (!com2.isEmpty())
        env.insert(QStringLiteral("DORVIK_COM2"), com2);
    // The link's pace is the test's to choose.
    env.remove(QStringLiteral("DORVIKCTL_POLL_CYCLE"));
    return env;
}

// More: further variables, "NAME=VALUE".
inline CtlRun RunDorvikctl(const QString& program, const QDir& folder, const QString& com2,
                           const QStringList& args, const QStringList& more = {}) {
    QProcess process;
    QProcessEnvironment env = DorvikctlEnvironment(folder, com2);
    for (const QString& variable : more)
        env.insert(variable.section('=', 0, 0), variable.section('=', 1));
    process.setProcessEnvironment(env);
    process.start(program, args);
    // Two minutes: a command takes a second; a loaded machine may make it many.
    const bool ended = process.waitForFinished(120000);
    CtlRun run;
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput().toStdString();
    run.err = process.readAllStandardError().toStdString();
    EXPECT_TRUE(ended) << "dorvikctl " << args.join(' ').toStdString()
                       << " did not end; it printed: " << run.out << run.err;
    return run;
}
