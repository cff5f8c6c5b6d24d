#pragma once
// The whole tool in process: Form1 and Form2 created as the program creates
// them, gemsim on pseudo-terminals behind the COM ports, message boxes
// recorded, trace records caught, and gem.dat in a directory of the test.
#include "app/Unit1.h"
#include "app/Unit2.h"
#include "tests/common/DialogRecorder.h"
#include "tests/common/GemSimProcess.h"
#include "tests/common/ScopedEnv.h"
#include "tests/common/TraceCatcher.h"

#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class AppHarness : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Starts gemsim with args and points DORVIK_COM<port> at it.
    GemSimProcess& StartSim(int port, const QStringList& args = {});
    // The program's start: Form1 from its layout (FormCreate included), its
    // boxes recorded, then Form2.
    void OpenWindow();
    // Closes the main window (FormClose) and frees both windows.
    void CloseWindow();

    std::string NamesFilePath() const;
    void WriteNamesFile(const std::string& bytes) const;
    std::string ReadNamesFile() const;

    // Texts of the message boxes, of the trace records, and the rows.
    std::vector<std::string> Messages() const;
    std::vector<std::string> Traces() const;
    std::vector<std::string> RowNames() const;
    std::vector<int> CheckedRows() const;
    // Whether every row shows its flag as unknown: grayed and disabled.
    bool RowsShowUnknown() const;

    void ClickStartStop();
    // A real double-click at client x of the row (in the check area when x < ItemHeight).
    void DoubleClickRow(int row, int x = 60);
    void PressKey(Qt::Key key);

    // Fresh XDG_RUNTIME_DIR first: the catcher and Trace look up the socket there.
    std::unique_ptr<ScopedTraceRuntimeDir> runtimeDir_;
    std::unique_ptr<TraceCatcher> catcher_;
    QTemporaryDir home_;
    // The executable's path the window places its files by: in home_ unless
    // a test sets another before OpenWindow.
    std::string exeName_;
    DialogRecorder dialogs_;
    std::vector<std::unique_ptr<GemSimProcess>> sims_;
    // Every COM port at a missing device unless a test starts gemsim behind it.
    std::optional<ScopedComPorts> ports_;
    // How the window's link opens its ports: the real COM port layer unless a
    // test sets another (an in-memory converter) before OpenWindow.
    platform::ComPortOpener openPort_ = platform::OpenComPort;
};
