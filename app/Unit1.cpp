#include "app/Unit1.h"

#include "app/DisconnectedText.h"
#include "app/FlagNamesFile.h"
#include "app/FormResources.h"
#include "app/Unit2.h"
#include "platform/serial/ComPort.h"
#include "platform/widgets/Announcer.h"
#include "trace/Trace.h"

#include <QLineEdit>
#include <QShortcut>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <algorithm>
#include <exception>
#include <filesystem>
#include <vector>

TForm1* Form1 = nullptr;

namespace {

template <class T, class... Args> T* component(QWidget* owner, const char* name, Args&&... args) {
    T* c = new T(owner, std::forward<Args>(args)...);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

// Res lrOk here means the module answered, but not what was asked for.
void ShowExchangeFailure(platform::Dialogs& Dialogs, int Res) {
    if (Res == lrOk)
        Dialogs.ShowMessage("- Wrong answer  ");
    else if (Res == lrNoReply)
        Dialogs.ShowMessage("- No Module  ");
    else if (Res == lrNoEcho)
        Dialogs.ShowMessage("- No Device driver  ");
}

// The converter went away during the exchange: said at once, with the port and
// its device, instead of a time-out's message.
void ShowDisconnected(platform::Dialogs& Dialogs, const std::string& Port, int Res,
                      const std::string& Doing, bool Writing = false) {
    std::string text =
        DisconnectedText(Port + " (" + platform::ComDevicePath(Port) + ")", Doing, Res, Writing);
    text[0] = 'T';
    Dialogs.ShowMessage(text + " Plug it back in, then start the diagnostic again.");
}

} // namespace

TForm1::TForm1(platform::TPlatformParts parts)
    : Panel1(component<platform::TPanel>(this, "Panel1")),
      Comport1(component<T_Telvane>(this, "Comport1", parts)),
      SpeedButton1(component<platform::TSpeedButton>(this, "SpeedButton1")),
      CheckListBox1(component<TCheckListBox>(this, "CheckListBox1")),
      ComboBox1(component<platform::TComboBox>(this, "ComboBox1")),
      Button1(component<platform::TButton>(this, "Button1")), FParts(std::move(parts)),
      FExchange([this] { return HistoryPort(); },
                [this](const std::string& FileName, const std::string& Why) {
                    ReportHistoryFailure(FileName, Why);
                },
                FParts.exeName) {
    InitFormResources();
    // F5 is a click on the toggle (the same handler), wherever the focus is;
    // held, once.
    auto* startStop = new QShortcut(QKeySequence(Qt::Key_F5), this);
    startStop->setAutoRepeat(false);
    connect(startStop, &QShortcut::activated, SpeedButton1, &QAbstractButton::click);
    const QString startStopHelp = QStringLiteral("Starts or stops the GEM's diagnostic mode (F5)");
    SpeedButton1->setToolTip(startStopHelp);
    SpeedButton1->setAccessibleDescription(startStopHelp);
    SpeedButton1->SetShortcutText(QStringLiteral("F5"));
    // Found by Tab too, after "Edit..." as it stands on the panel, so a user
    // without a mouse who never read about F5 finds the start and hears its
    // key. A click leaves the focus where it was.
    SpeedButton1->setFocusPolicy(Qt::TabFocus);
    AddTabStopAfter(SpeedButton1, Button1);
    CheckListBox1->setAccessibleName(QStringLiteral("Configuration flags"));
    // Ctrl+Q closes the window as its close box does (the names are saved).
    auto* quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this);
    connect(quit, &QShortcut::activated, this, &QWidget::close);
    Comport1->OnDisconnect = [this](QObject* Sender) { Comport1Disconnect(Sender); };
}

platform::TFormHandlers TForm1::Handlers() {
    return platform::BindHandlers<TForm1>(
        this, {{"FormCreate", &TForm1::FormCreate},
               {"FormClose", &TForm1::FormClose},
               {"ComboBox1Change", &TForm1::ComboBox1Change},
               {"SpeedButton1Click", &TForm1::SpeedButton1Click},
               {"Button1Click", &TForm1::Button1Click},
               {"CheckListBox1DblClick", &TForm1::CheckListBox1DblClick},
               {"CheckListBox1StateChange", &TForm1::CheckListBox1StateChange},
               {"CheckListBox1KeyDown", &TForm1::CheckListBox1KeyDown}});
}

// The item list's own text load and save: a file that cannot be read leaves
// the rows as they were; a save is whole or not at all. Closing saves only
// names changed in this run, or the layout's when there was no file: a file
// nobody edited stays byte for byte as it was (the load reads it as rows, and
// rows written back would not be the same bytes).
void TForm1::LoadFlagNames() {
    // The first start of an installed tool takes the names the package brings.
    CopyInstalledFlagNames(FParts.exeName);
    std::error_code ec;
    FSaveFlagNames =
        std::filesystem::symlink_status(FlagNamesFileName(FParts.exeName), ec).type() ==
        std::filesystem::file_type::not_found;
    try {
        CheckListBox1->Items().LoadFromFile(FlagNamesFileName(FParts.exeName),
                                            &FFlagNamesEncoding);
    } catch (const std::exception&) {
        Dialogs().ShowMessage("Could not load Flag names");
    }
}

void TForm1::SaveFlagNames() {
    if (!FSaveFlagNames)
        return;
    try {
        CheckListBox1->Items().SaveToFile(FlagNamesFileName(FParts.exeName), FFlagNamesEncoding);
    } catch (const std::exception&) {
        Dialogs().ShowMessage("Could not save Flag names");
    }
}

std::vector<TCheckState> TForm1::RowStates() const {
    std::vector<TCheckState> states;
    for (int i = 0; i < CheckListBox1->Items().Count(); ++i)
        states.push_back(CheckListBox1->State(i));
    return states;
}

std::string TForm1::PortName() const {
    return "COM" + std::to_string(Comport1->Port());
}

std::string TForm1::HistoryPort() const {
    return HistoryPortText(PortName());
}

void TForm1::ReportHistoryFailure(const std::string& FileName, const std::string& Why) {
    Dialogs().ShowMessage("The configuration history could not be written to " + FileName + " (" +
                          Why + "). Reading and writing the configuration go on without it.");
}

void TForm1::FormCreate(QObject*) {
    Comport1->RegisterModule(GemAddress);
    LoadFlagNames();
    ComboBox1->SetItemIndex(1);
    ShowPortDevice();
}

void TForm1::FormClose(QObject*, platform::TCloseAction&) {
    Comport1->UnregisterModule(GemAddress);
    SaveFlagNames();
}

void TForm1::ComboBox1Change(QObject*) {
    const int index = ComboBox1->ItemIndex();
    if (index < 0)
        return; // no entry chosen: there is no port 0
    const int port = index + 1;
    // Choosing a port tries to open it once, also after an earlier open was
    // given up: a port the link holds open on a change is reopened by the link
    // itself, any other is opened here.
    const bool linkReopens = Comport1->Opened() && port != Comport1->Port();
    Comport1->SetPort(port);
    if (!linkReopens && !Comport1->Opened())
        Comport1->OpenPort();
    ShowPortDevice();
}

void TForm1::showEvent(QShowEvent* event) {
    // The style has polished the controls by now.
    FitPortChooser();
    TForm::showEvent(event);
}

void TForm1::FitPortChooser() {
    QStyleOptionComboBox option;
    option.initFrom(ComboBox1);
    option.editable = ComboBox1->isEditable();
    option.frame = ComboBox1->hasFrame();
    option.rect = QRect(QPoint(0, 0), ComboBox1->size());
    const QRect field = ComboBox1->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                           QStyle::SC_ComboBoxEditField, ComboBox1);
    const QFontMetrics metrics = ComboBox1->lineEdit()->fontMetrics();
    int text = 0;
    for (int i = 0; i < ComboBox1->count(); ++i)
        text = std::max(text, metrics.horizontalAdvance(ComboBox1->itemText(i)));
    const QMargins margins = ComboBox1->lineEdit()->textMargins();
    // A line edit keeps 2 pixels each side of its text, and the cursor's width.
    const int needed = text + 2 * 2 + 1 + margins.left() + margins.right();
    const int grow = needed - field.width();
    if (grow <= 0)
        return;
    const int room = Button1->x() - (ComboBox1->x() + ComboBox1->width());
    const int gap = std::min(room, 7); // the layout's gap between them
    ComboBox1->resize(ComboBox1->width() + grow, ComboBox1->height());
    const int shift = std::max(0, ComboBox1->x() + ComboBox1->width() + gap - Button1->x());
    Button1->setGeometry(Button1->x() + shift, Button1->y(), std::max(0, Button1->width() - shift),
                         Button1->height());
}

void TForm1::ShowPortDevice() {
    const std::string port = PortName();
    ComboBox1->setToolTip(QString::fromStdString(port + ": " + platform::ComDevicePath(port)));
}

void TForm1::SpeedButton1Click(QObject*) {
    const TGemSession::TExchange exchange(Session());
    int Res = lrOk;
    int changedRows = 0;
    if (SpeedButton1->Down()) {
        // A start on a closed link tries the chosen port first.
        if (!Comport1->Opened())
            Comport1->OpenPort();
        Comport1->StartDiagnostic(GemAddress, Res);
        switch (Res) {
        case lrNoReply:
            Dialogs().ShowMessage("- No Module  ");
            SpeedButton1->SetDown(false);
            break;
        case lrNoEcho:
            Dialogs().ShowMessage("Bus Error or no Serial Port Converter  ");
            SpeedButton1->SetDown(false);
            break;
        case lrDisconnected:
        case lrDisconnectedAfterSend:
            ShowDisconnected(Dialogs(), PortName(), Res, "starting diagnostic mode");
            SpeedButton1->SetDown(false);
            break;
        case lrOk:
            Trace("- Ok  ");
            {
                const std::vector<TCheckState> before = RowStates();
                if (ReadConfig())
                    FExchange.RecordRead();
                const std::vector<TCheckState> after = RowStates();
                for (size_t i = 0; i < before.size() && i < after.size(); ++i)
                    changedRows += before[i] != after[i];
            }
            // Unless the converter went away during the read, and diagnostic
            // mode with it (Comport1Disconnect has released the button).
            if (SpeedButton1->Down())
                SpeedButton1->setText(QStringLiteral("Stop GEM Diagnostic"));
            break;
        default:
            break;
        }
    } else {
        Comport1->StopDiagnostic(GemAddress, Res);
        SpeedButton1->setText(QStringLiteral("Start GEM Diagnostic"));
    }
    AnnounceToggle(changedRows);
}

void TForm1::AnnounceToggle(int ChangedRows, const QString& Why) {
    // A screen reader hears the toggle's new name and state, and how many rows
    // the read changed, from this, wherever the focus is.
    QString text = SpeedButton1->text() +
                   (SpeedButton1->Down() ? QStringLiteral(", pressed") : QStringLiteral(", not pressed"));
    if (ChangedRows > 0)
        text += QStringLiteral(", %1 flags changed").arg(ChangedRows);
    if (!Why.isEmpty())
        text += QStringLiteral(", ") + Why;
    platform::Announce(SpeedButton1, text);
}

void TForm1::Comport1Disconnect(QObject*) {
    const bool wasKnown = Session().ConfigRead();
    Session().ConverterGone();
    ShowFlagsUnknown();
    // Diagnostic mode went with the device: the next click (or F5) is a
    // start, which opens the port anew and reads the flags.
    const bool wasDown = SpeedButton1->Down();
    SpeedButton1->SetDown(false);
    SpeedButton1->setText(QStringLiteral("Start GEM Diagnostic"));
    // During an exchange its own message tells; a converter pulled out while
    // nothing went on is seen in the window, and heard from this.
    if (!Session().ExchangeRunning() && (wasDown || wasKnown))
        AnnounceToggle(0, QStringLiteral("the converter was disconnected, the flags are not known"));
}

void TForm1::ShowFlagsUnknown() {
    if (!Session().FlagsUnknown())
        return;
    TCheckListStrings& items = CheckListBox1->Items();
    if (!FRowsUnknown) {
        FRowsUnknown = true;
        FRowsEnabled.clear();
        CheckListBox1->SetGrayCheckMark(true);
        CheckListBox1->setAccessibleDescription(
            QStringLiteral("The flags are not known: Start GEM Diagnostic (F5) reads them"));
    }
    for (int i = 0; i < items.Count(); ++i) {
        // Rows taken over from the editor meanwhile bring their own.
        if (i >= static_cast<int>(FRowsEnabled.size()))
            FRowsEnabled.push_back(items.ItemEnabled(i));
        CheckListBox1->SetState(i, csGrayed);
        items.SetItemEnabled(i, false);
    }
}

void TForm1::ShowFlagsKnown() {
    if (!FRowsUnknown)
        return;
    TCheckListStrings& items = CheckListBox1->Items();
    for (int i = 0; i < items.Count(); ++i)
        items.SetItemEnabled(i, i >= static_cast<int>(FRowsEnabled.size()) || FRowsEnabled[i]);
    FRowsUnknown = false;
    FRowsEnabled.clear();
    CheckListBox1->SetGrayCheckMark(false);
    CheckListBox1->setAccessibleDescription({});
}

void TForm1::Button1Click(QObject*) {
    Form2->Memo1->SetLines(CheckListBox1->Items());
    // The editor opens ready for typing, whichever button ended it last time.
    Form2->Memo1->setFocus();
    for (;;) {
        if (Form2->ShowModal() != platform::TModalResult::mrOk)
            return;
        platform::TStringList lines;
        Form2->Memo1->GetLines(lines);
        const TCheckListStrings& names = CheckListBox1->Items();
        bool changed = lines.Count() != names.Count();
        for (int i = 0; !changed && i < lines.Count(); ++i)
            changed = lines.Strings(i) != names.Strings(i);
        if (!changed)
            return; // an Ok without an edit changes nothing
        // The editor hands back at most MaxFlagNames names, or as many as the
        // list had: names loaded from gem.dat are not dropped by an edit.
        const int kept = std::max(MaxFlagNames, names.Count());
        if (lines.Count() > kept) {
            if (Dialogs().MessageDlgOkCancel(DroppedNamesQuestion(lines, kept)) !=
                platform::TModalResult::mrOk)
                continue; // back to the editor, with the text as typed
            while (lines.Count() > kept)
                lines.Delete(lines.Count() - 1);
        }
        TakeEditedNames(lines);
        FSaveFlagNames = true;
        return;
    }
}

std::string TForm1::DroppedNamesQuestion(const platform::TStringList& Lines, int Kept) {
    constexpr int Listed = 10;
    std::string text = "Only " + std::to_string(Kept) + " flag names are kept. Lines " +
                       std::to_string(Kept + 1) + " to " + std::to_string(Lines.Count()) +
                       " would be dropped:\n";
    for (int i = Kept; i < Lines.Count() && i < Kept + Listed; ++i)
        text += "\n" + std::to_string(i + 1) + ": " + Lines.Strings(i);
    if (Lines.Count() > Kept + Listed)
        text += "\n... and " + std::to_string(Lines.Count() - Kept - Listed) + " more";
    return text + "\n\nOk drops them; Cancel returns to the editor.";
}

void TForm1::TakeEditedNames(const platform::TStringList& Lines) {
    // Row i is flag bit i whatever its name: a row that stays keeps its
    // state, enabled flag and tag; a new row shows its bit when the flags
    // were read. A line typed in the packed form brings its own.
    const TCheckListStrings& old = CheckListBox1->Items();
    platform::TStringList rows;
    for (int i = 0; i < Lines.Count(); ++i) {
        const std::string line = Lines.Strings(i);
        if (line.find('|') != std::string::npos) {
            rows.Add(line);
            continue;
        }
        TCheckState state = csUnchecked;
        bool enabled = true;
        int tag = 0;
        if (i < old.Count()) {
            state = old.State(i);
            enabled = old.ItemEnabled(i);
            tag = old.ItemTag(i);
        } else if (Session().ConfigRead() && HasConfigBit(i, FirstFlagByte) &&
                   GetConfigBit(Session().GemConfig, i, FirstFlagByte)) {
            state = csChecked;
        }
        rows.Add(std::to_string(static_cast<int>(state)) + "|" + line + "|" +
                 (enabled ? "1" : "0") + "|" + std::to_string(tag));
    }
    CheckListBox1->SetItems(rows);
    ShowFlagsUnknown(); // new rows too, while the flags are not known
}

// Each handler spells out its own transfer (trace, transact, trace) rather than
// sharing a helper: a trace record names the routine and line that called
// Trace. The exchange service does the steps around it and makes the choices.
// A routine of the unit, not of the form, as the trace records name it; it
// works on the main window through Form1.
bool ReadConfig() {
    TForm1& form = *Form1;
    TGemExchange& exchange = form.Exchange();
    TGemSession& session = exchange.Session();
    const TGemSession::TExchange running(session);
    TBusMessage request = TGemExchange::ReadRequest();
    Trace("Send: " + MsgToStr(request));
    int Res = lrOk;
    form.Comport1->Transact(request, Res);
    Trace("Rec: " + MsgToStr(request));
    if (!exchange.TakeRead(Res, request)) {
        form.ShowFlagsUnknown(); // before the message: the list behind it is not left stale
        if (IsDisconnected(Res))
            ShowDisconnected(form.Dialogs(), "COM" + std::to_string(form.Comport1->Port()), Res,
                             "reading the flags");
        else
            ShowExchangeFailure(form.Dialogs(), Res);
        return false;
    }
    Trace("- Ok  ");
    form.ShowFlagsKnown();
    const int n = form.CheckListBox1->Items().Count();
    for (int i = 0; i < n; ++i)
        form.CheckListBox1->SetState(
            i, GetConfigBit(session.GemConfig, i, FirstFlagByte) ? csChecked : csUnchecked);
    return true;
}

void TForm1::CheckListBox1DblClick(QObject*) {
    if (Session().ExchangeRunning())
        return; // it came inside another exchange's wait: one at a time
    const TGemSession::TExchange exchange(Session());
    if (!Session().ConfigRead()) {
        // The flag bytes were never read from the module, or may have changed
        // since: writing them would overwrite its flags with bytes it never had.
        Dialogs().ShowMessage("Read the configuration first  ");
        return;
    }
    const int i = CheckListBox1->ItemIndex();
    if (i >= 0 && !HasConfigBit(i, FirstFlagByte))
        return; // rows 40 and beyond have no bit
    // Ended meanwhile (SIGTERM, Ctrl+C in its terminal): the write, its
    // read-back and its history line finish first; a second signal ends at once.
    TGemWrite write(FExchange, i, CheckListBox1->State(i));
    if (!write.Built())
        return;
    Trace("Send: " + MsgToStr(write.Request()));
    int Res = lrOk;
    Comport1->Transact(write.Request(), Res);
    Trace("Rec: " + MsgToStr(write.Request()));
    if (write.Answered(Res)) {
        Trace("- Ok  ");
    } else {
        // The module may or may not hold the change: until the read-back
        // tells, the rows say that they do not know.
        ShowFlagsUnknown();
        if (IsDisconnected(Res))
            ShowDisconnected(Dialogs(), PortName(), Res, "writing the flags", true);
        else
            ShowExchangeFailure(Dialogs(), Res);
    }
    // The read-back is recorded with the write, after the write's own line.
    if (write.ReadBackWanted())
        ReadConfig();
    write.Complete();
}

void TForm1::CheckListBox1StateChange(QObject*, int Index, TCheckState& NewState) {
    NewState = CheckListBox1->State(Index);
}

void TForm1::CheckListBox1KeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers) {
    if (Key != Qt::Key_Return && Key != Qt::Key_Enter)
        return;
    Key = 0;
    // One write per press: the repeats of a held Enter write nothing.
    if (CheckListBox1->KeyAutoRepeat())
        return;
    if (CheckListBox1->ItemIndex() >= 0)
        CheckListBox1DblClick(Sender);
}
