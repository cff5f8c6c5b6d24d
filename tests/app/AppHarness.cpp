/*
 * Builds the surroundings of each test, opens and drives the two global forms, and reads back what
 * they show. SetUp points the ports at missing devices, StartSim redirects one of them through its
 * environment variable, and OpenWindow hands the fixture's port opener, dialog recorder and
 * program path to the main form. The row, click and key helpers go straight to Form1, so they need
 * OpenWindow first.
 */
#include "AppHarness.h"

#include "platform/forms/Form.h"
#include "platform/os/Application.h"
#include "platform/widgets/MainForm.h"
#include "trace/Trace.h"

#include <QApplication>
#include <QFile>
#include <QTest>

#include <cstdlib>

void AppHarness::SetUpTestSuite() {
    // GoogleTest calls this for each suite built on the fixture; the static's initializer keeps
    // the setup to once per process.
    static const bool traced = [] {
        // Message boxes carry the application's name as their title. Only the name
        // is set: a display name would be appended to every window's caption.
        QApplication::setApplicationName(QStringLiteral("Dorvik"));
        InitTrace(platform::ExeName(), CountingSender());
        return true;
    }();
    (void)traced;
}

void AppHarness::SetUp() {
    runtimeDir_ = std::make_unique<ScopedTraceRuntimeDir>();
    catcher_ = std::make_unique<TraceCatcher>();
    ASSERT_TRUE(catcher_->IsListening());
    ASSERT_TRUE(home_.isValid());
    exeName_ = home_.filePath("dorvik").toStdString();
    // No converter unless a test starts one: opening a missing device fails.
    std::map<int, std::string> missing;
    for (int n = 1; n <= 4; ++n)
        missing[n] = home_.filePath("no-device-" + QString::number(n)).toStdString();
    ports_.emplace(missing);
}

// The window goes first, while the ports, simulators and catcher still exist. GoogleTest also
// calls this after a fatal failure in SetUp, so each step must cope with members still empty.
void AppHarness::TearDown() {
    CloseWindow();
    ports_.reset();
    sims_.clear();
    catcher_.reset();
    runtimeDir_.reset();
}

GemSimProcess& AppHarness::StartSim(int port, const QStringList& args) {
    // Held by pointer, so the returned reference stays valid when a later call grows the vector.
    sims_.push_back(std::make_unique<GemSimProcess>(QStringLiteral(DORVIK_GEMSIM_PATH)));
    GemSimProcess& sim = *sims_.back();
    // ASSERT_TRUE needs a void function, so a failed start is recorded and the test goes on.
    EXPECT_TRUE(sim.Start(args)) << sim.Error().toStdString();
    const std::string var = "DORVIK_COM" + std::to_string(port);
    setenv(var.c_str(), sim.PtyPath().toLocal8Bit().constData(), 1);
    return sim;
}

void AppHarness::OpenWindow() {
    platform::CreateForm(Form1, platform::TPlatformParts{.openPort = openPort_,
                                                         .dialogs = &dialogs_,
                                                         .exeName = exeName_});
    platform::SetMainForm(Form1);
    platform::CreateForm(Form2);
    Form1->show();
}

void AppHarness::CloseWindow() {
    if (Form1) {
        // A test may have closed the window itself; it is not closed a second time.
        if (Form1->isVisible())
            Form1->close();
        platform::SetMainForm(nullptr);
        delete Form1;
        // Cleared so that TearDown can call this again after a test has done so.
        Form1 = nullptr;
    }
    delete Form2;
    Form2 = nullptr;
}

std::string AppHarness::NamesFilePath() const {
    return home_.filePath("gem.dat").toStdString();
}

void AppHarness::WriteNamesFile(const std::string& bytes) const {
    QFile f(QString::fromStdString(NamesFilePath()));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

std::string AppHarness::ReadNamesFile() const {
    QFile f(QString::fromStdString(NamesFilePath()));
    // Tells an absent file from an empty one, which gives an empty string.
    if (!f.open(QIODevice::ReadOnly))
        return "<missing>";
    return f.readAll().toStdString();
}

std::vector<std::string> AppHarness::Messages() const {
    return dialogs_.Texts();
}

std::vector<std::string> AppHarness::Traces() const {
    std::vector<std::string> texts;
    for (const CaughtTrace& r : catcher_->Records())
        texts.push_back(r.MessageText);
    return texts;
}

std::vector<std::string> AppHarness::RowNames() const {
    std::vector<std::string> names;
    const auto& items = Form1->CheckListBox1->Items();
    for (int i = 0; i < items.Count(); ++i)
        names.push_back(items.Strings(i));
    return names;
}

// Grayed rows count too: whatever is not unchecked is listed.
std::vector<int> AppHarness::CheckedRows() const {
    std::vector<int> rows;
    for (int i = 0; i < Form1->CheckListBox1->Items().Count(); ++i)
        if (Form1->CheckListBox1->State(i) != csUnchecked)
            rows.push_back(i);
    return rows;
}

bool AppHarness::RowsShowUnknown() const {
    const TCheckListBox& list = *Form1->CheckListBox1;
    for (int i = 0; i < list.Items().Count(); ++i)
        if (list.State(i) != csGrayed || list.ItemEnabled(i))
            return false;
    // An empty list shows nothing as unknown, so it gives false.
    return list.Items().Count() > 0;
}

void AppHarness::ClickStartStop() {
    QTest::mouseClick(Form1->SpeedButton1, Qt::LeftButton);
}

void AppHarness::DoubleClickRow(int row, int x) {
    TCheckListBox* list = Form1->CheckListBox1;
    list->SetTopRow(0);
    // An empty cell means the row is out of view from the top, so the list scrolls to it.
    if (list->CellRect(row).isEmpty())
        list->SetTopRow(row);
    const QRect cell = list->CellRect(row);
    ASSERT_FALSE(cell.isEmpty()) << "row " << row << " is not in view";
    // The click goes to the native window, so the point is mapped from the list's viewport to the
    // form and Qt finds the widget under it.
    const QPoint at = list->viewport()->mapTo(Form1, QPoint(x, cell.center().y()));
    QTest::mouseDClick(Form1->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
}

void AppHarness::PressKey(Qt::Key key) {
    Form1->CheckListBox1->setFocus();
    QTest::keyClick(Form1->CheckListBox1, key);
}
