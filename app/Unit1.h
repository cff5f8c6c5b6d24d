#pragma once
// The main window: the COM port chooser, the "Edit..." button of the flag
// names editor, the toggle that starts and stops the GEM's diagnostic mode,
// the list of configuration flags and the bus link.
#include "app/FormResources.h"
#include "app/GemExchange.h"
#include "buslink/Telvane.h"
#include "checklist/ChkList.h"
#include "platform/PlatformParts.h"
#include "platform/forms/Form.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/ComboBox.h"
#include "platform/widgets/Panel.h"
#include "platform/widgets/SpeedButton.h"

#include <string>
#include <vector>

class TForm1 : public platform::TForm {
    Q_OBJECT
public:
    static constexpr const char* Description = MainFormDescription;

    // The parts go to the bus link too; the real ones unless a test passes its doubles.
    explicit TForm1(platform::TPlatformParts parts = {});

    // Components, in the order of creation.
    platform::TPanel* Panel1;
    T_Telvane* Comport1;
    platform::TSpeedButton* SpeedButton1;
    TCheckListBox* CheckListBox1;
    platform::TComboBox* ComboBox1;
    platform::TButton* Button1;

    // The handlers the form description binds to the events, by name.
    platform::TFormHandlers Handlers() override;
    void FormCreate(QObject* Sender);
    void FormClose(QObject* Sender, platform::TCloseAction& Action);
    void ComboBox1Change(QObject* Sender);
    void SpeedButton1Click(QObject* Sender);
    void Button1Click(QObject* Sender);
    void CheckListBox1DblClick(QObject* Sender);
    // The list never shows a state the module did not report: its own
    // toggling (check area, double-click, space) gets the current state back.
    void CheckListBox1StateChange(QObject* Sender, int Index, TCheckState& NewState);
    // Enter on the current row does what a double-click does; a held Enter's
    // repeats do nothing.
    void CheckListBox1KeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift);
    // The converter's device went away: the button shows that diagnostic mode
    // went with it, and the rows that their flags are not known.
    void Comport1Disconnect(QObject* Sender);

protected:
    void showEvent(QShowEvent* event) override;

public:
    // The message boxes of the window's handlers.
    platform::Dialogs& Dialogs() const { return *FParts.dialogs; }

    // The configuration state of this window: GemConfig, the last read, the
    // exchange under way.
    TGemSession& Session() { return FExchange.Session(); }
    const TGemSession& Session() const { return FExchange.Session(); }
    // Its exchanges with the module and their history.
    TGemExchange& Exchange() { return FExchange; }

    // While the session's flags are unknown, every row shows it: grey, with
    // a grey mark, and disabled (a screen reader hears it mixed and
    // unavailable), so no row passes for a flag the module holds.
    void ShowFlagsUnknown();
    // A read succeeded: the rows take back their own enabled flags and look;
    // their states are set from the read.
    void ShowFlagsKnown();

private:
    // Tells a screen reader the toggle's new caption and state.
    void AnnounceToggle(int ChangedRows, const QString& Why = {});
    std::vector<TCheckState> RowStates() const;
    // In a style whose chooser pads its text more than the default (Adwaita),
    // the chooser grows until "Comport 4" fits, and "Edit..." gives up that
    // room; the default style's layout stays as it is.
    void FitPortChooser();
    // The port chooser's tool tip names the device the chosen COM port maps to.
    void ShowPortDevice();
    void LoadFlagNames();
    // The question before an edit's lines from Kept on are dropped; it names them.
    static std::string DroppedNamesQuestion(const platform::TStringList& Lines, int Kept);
    // The edited names become the rows.
    void TakeEditedNames(const platform::TStringList& Lines);
    void SaveFlagNames();
    // "COM<n>" of the port in use.
    std::string PortName() const;
    // "COM<n> <device>" of the port in use, as the history names it.
    std::string HistoryPort() const;
    // Shows the first failure of the history in a run.
    void ReportHistoryFailure(const std::string& FileName, const std::string& Why);

    const platform::TPlatformParts FParts;
    TGemExchange FExchange;
    // Whether closing writes gem.dat: its names were changed in this run, or
    // there was no file.
    bool FSaveFlagNames = false;
    // The encoding gem.dat was read in, which a save writes it in again.
    platform::TTextEncoding FFlagNamesEncoding = platform::TTextEncoding::CodePage;
    // While the rows show unknown flags: the rows' own enabled flags, given
    // back at the next read.
    bool FRowsUnknown = false;
    std::vector<bool> FRowsEnabled;
};

extern TForm1* Form1;

// Reads the configuration from the GEM into the session's GemConfig and sets
// the check state of every row of Form1's list from its bit. Returns whether
// the module's answer was taken as the last read; its callers record it.
bool ReadConfig();
