#include "app/Unit1.h"

#include "app/FlagNamesFile.h"
#include "app/GemConfig.h"
#include "app/Unit2.h"
#include "platform/forms/FormLoader.h"
#include "trace/Trace.h"

#include <exception>
#include <optional>

// The form descriptions are resources of this library; a static library's
// resources must be pulled in by name.
static void InitFormResources() {
    Q_INIT_RESOURCE(forms);
}

TForm1* Form1 = nullptr;

namespace {

// The reply of the last successful read; a write is built on its flags only.
// Empty until a read succeeds, and again after any exchange that failed
// without a successful read following it.
std::optional<TBusMessage> lastRead;

// Exchanges with the module under way (a start, stop, read or write, waiting
// for its answer). Window events are handled inside that wait; a double-click
// or Enter arriving then starts no exchange of its own.
int exchangesRunning = 0;

class TExchangeGuard {
public:
    TExchangeGuard() { ++exchangesRunning; }
    ~TExchangeGuard() { --exchangesRunning; }
    TExchangeGuard(const TExchangeGuard&) = delete;
    TExchangeGuard& operator=(const TExchangeGuard&) = delete;
};

template <class T, class... Args> T* component(QWidget* owner, const char* name, Args&&... args) {
    T* c = new T(owner, std::forward<Args>(args)...);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

// What a form description may set on the check list beyond the grid's events.
void RegisterCheckListComponents() {
    static const bool done = [] {
        platform::RegisterEvent<TCheckListBox>("OnStateChange", &TCheckListBox::OnStateChange);
        platform::RegisterEvent<TCheckListBox>("OnStateChanged", &TCheckListBox::OnStateChanged);
        platform::RegisterListProperty<TCheckListBox>(
            "Items", [](TCheckListBox& c) -> platform::TPersistent& { return c.Items(); });
        return true;
    }();
    (void)done;
}

// Res lrOk here means the module answered, but not what was asked for.
void ShowExchangeFailure(int Res) {
    if (Res == lrOk)
        Form1->Dialogs().ShowMessage("- Wrong answer  ");
    else if (Res == lrNoReply)
        Form1->Dialogs().ShowMessage("- No Module  ");
    else if (Res == lrNoEcho)
        Form1->Dialogs().ShowMessage("- No Device driver  ");
}

// The item list's own text load and save: a file that cannot be read leaves
// the rows as they were; a save is whole or not at all.
void LoadFlagNames() {
    try {
        Form1->CheckListBox1->Items().LoadFromFile(FlagNamesFileName());
    } catch (const std::exception&) {
        Form1->Dialogs().ShowMessage("Could not load Flag names");
    }
}

void SaveFlagNames() {
    try {
        Form1->CheckListBox1->Items().SaveToFile(FlagNamesFileName());
    } catch (const std::exception&) {
        Form1->Dialogs().ShowMessage("Could not save Flag names");
    }
}

} // namespace

bool GemConfigRead() {
    return lastRead.has_value();
}

TForm1::TForm1(platform::TPlatformParts parts)
    : Panel1(component<platform::TPanel>(this, "Panel1")),
      Comport1(component<T_Telvane>(this, "Comport1", parts)),
      SpeedButton1(component<platform::TSpeedButton>(this, "SpeedButton1")),
      CheckListBox1(component<TCheckListBox>(this, "CheckListBox1")),
      ComboBox1(component<platform::TComboBox>(this, "ComboBox1")),
      Button1(component<platform::TButton>(this, "Button1")), FParts(std::move(parts)) {
    InitFormResources();
    RegisterCheckListComponents();
    // The program's configuration state starts with its window.
    GemConfig = TBusMessage{};
    lastRead.reset();
    DefineHandler("FormCreate", &TForm1::FormCreate);
    DefineHandler("FormClose", &TForm1::FormClose);
    DefineHandler("ComboBox1Change", &TForm1::ComboBox1Change);
    DefineHandler("SpeedButton1Click", &TForm1::SpeedButton1Click);
    DefineHandler("Button1Click", &TForm1::Button1Click);
    DefineHandler("CheckListBox1DblClick", &TForm1::CheckListBox1DblClick);
    DefineHandler("CheckListBox1StateChange", &TForm1::CheckListBox1StateChange);
    DefineHandler("CheckListBox1KeyDown", &TForm1::CheckListBox1KeyDown);
}

void TForm1::FormCreate(QObject*) {
    Form1->Comport1->RegisterModule(GemAddress);
    LoadFlagNames();
    Form1->ComboBox1->SetItemIndex(1);
}

void TForm1::FormClose(QObject*, platform::TCloseAction&) {
    Form1->Comport1->UnregisterModule(GemAddress);
    SaveFlagNames();
}

void TForm1::ComboBox1Change(QObject*) {
    const int index = Form1->ComboBox1->ItemIndex();
    if (index < 0)
        return; // no entry chosen: there is no port 0
    Form1->Comport1->SetPort(index + 1);
}

void TForm1::SpeedButton1Click(QObject*) {
    const TExchangeGuard exchange;
    int Res = lrOk;
    if (Form1->SpeedButton1->Down()) {
        Form1->Comport1->StartDiagnostic(GemAddress, Res);
        switch (Res) {
        case lrNoReply:
            Dialogs().ShowMessage("- No Module  ");
            Form1->SpeedButton1->SetDown(false);
            break;
        case lrNoEcho:
            Dialogs().ShowMessage("Bus Error or no Serial Port Converter  ");
            Form1->SpeedButton1->SetDown(false);
            break;
        case lrOk:
            Trace("- Ok  ");
            ReadConfig();
            Form1->SpeedButton1->setText(QStringLiteral("Stop GEM Diagnostic"));
            break;
        default:
            break;
        }
    } else {
        Form1->Comport1->StopDiagnostic(GemAddress, Res);
        Form1->SpeedButton1->setText(QStringLiteral("Start GEM Diagnostic"));
    }
}

void TForm1::Button1Click(QObject*) {
    Form2->Memo1->SetLines(Form1->CheckListBox1->Items());
    // The editor opens ready for typing, whichever button ended it last time.
    Form2->Memo1->setFocus();
    if (Form2->ShowModal() != platform::TModalResult::mrOk)
        return;
    platform::TStringList lines;
    Form2->Memo1->GetLines(lines);
    while (lines.Count() > MaxFlagNames)
        lines.Delete(lines.Count() - 1);
    Form1->CheckListBox1->SetItems(lines);
}

// Each handler spells out its own exchange (trace, transact, trace) rather than
// sharing a helper: a trace record names the routine and line that called Trace.
void ReadConfig() {
    const TExchangeGuard exchange;
    TBusMessage request = gem::ReadConfigRequest();
    Trace("Send: " + MsgToStr(request));
    int Res = lrOk;
    Form1->Comport1->Transact(request, Res);
    Trace("Rec: " + MsgToStr(request));
    if (Res != lrOk || !gem::IsReadConfigAnswer(request)) {
        lastRead.reset();
        ShowExchangeFailure(Res);
        return;
    }
    Trace("- Ok  ");
    GemConfig = request;
    lastRead = request;
    TCheckListBox* list = Form1->CheckListBox1;
    const int n = list->Items().Count();
    for (int i = 0; i < n; ++i)
        list->SetState(i, GetConfigBit(GemConfig, i, FirstFlagByte) ? csChecked : csUnchecked);
}

void TForm1::CheckListBox1DblClick(QObject*) {
    if (exchangesRunning > 0)
        return; // it came inside another exchange's wait: one at a time
    const TExchangeGuard exchange;
    if (!lastRead) {
        // The flag bytes were never read from the module, or may have changed
        // since: writing them would overwrite its flags with bytes it never had.
        Dialogs().ShowMessage("Read the configuration first  ");
        return;
    }
    const int i = Form1->CheckListBox1->ItemIndex();
    if (i >= 0 && !HasConfigBit(i, FirstFlagByte))
        return; // rows 40 and beyond have no bit
    const TCheckState s = Form1->CheckListBox1->State(i);
    // Built on the flags last read, never on what a failed exchange left here.
    GemConfig = *lastRead;
    ToggleConfigBit(GemConfig, i, FirstFlagByte, s);
    gem::SetService(GemConfig, gem::WriteConfigService, gem::WriteConfigLen);
    Trace("Send: " + MsgToStr(GemConfig));
    int Res = lrOk;
    Form1->Comport1->Transact(GemConfig, Res);
    Trace("Rec: " + MsgToStr(GemConfig));
    if (Res == lrOk && gem::IsWriteConfigAnswer(GemConfig)) {
        Trace("- Ok  ");
    } else {
        // The module may or may not hold the change: the read shows which.
        lastRead.reset();
        ShowExchangeFailure(Res);
    }
    ReadConfig();
}

void TForm1::CheckListBox1StateChange(QObject*, int Index, TCheckState& NewState) {
    NewState = Form1->CheckListBox1->State(Index);
}

void TForm1::CheckListBox1KeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers) {
    if (Key != Qt::Key_Return && Key != Qt::Key_Enter)
        return;
    Key = 0;
    // One write per press: the repeats of a held Enter write nothing.
    if (Form1->CheckListBox1->KeyAutoRepeat())
        return;
    if (Form1->CheckListBox1->ItemIndex() >= 0)
        CheckListBox1DblClick(Sender);
}
