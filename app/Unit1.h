#pragma once
// The main window: the COM port chooser, the "Edit..." button of the flag
// names editor, the toggle that starts and stops the GEM's diagnostic mode,
// the list of configuration flags and the bus link.
#include "buslink/Telvane.h"
#include "checklist/ChkList.h"
#include "platform/PlatformParts.h"
#include "platform/forms/Form.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/ComboBox.h"
#include "platform/widgets/Panel.h"
#include "platform/widgets/SpeedButton.h"

class TForm1 : public platform::TForm {
    Q_OBJECT
public:
    static constexpr const char* Description = ":/app/Unit1.dfm";

    // The parts go to the bus link too; the real ones unless a test passes its doubles.
    explicit TForm1(platform::TPlatformParts parts = {});

    // Components, in the order of creation.
    platform::TPanel* Panel1;
    T_Telvane* Comport1;
    platform::TSpeedButton* SpeedButton1;
    TCheckListBox* CheckListBox1;
    platform::TComboBox* ComboBox1;
    platform::TButton* Button1;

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

    // The message boxes of the window's handlers.
    platform::Dialogs& Dialogs() const { return *FParts.dialogs; }

private:
    const platform::TPlatformParts FParts;
};

extern TForm1* Form1;

// Reads the configuration from the GEM into GemConfig and sets the check
// state of every row from its bit.
void ReadConfig();

// Whether the flags of the last successful read are known to be the module's
// own: a read has succeeded and no exchange has failed since. Only then does
// a double-click write.
bool GemConfigRead();
