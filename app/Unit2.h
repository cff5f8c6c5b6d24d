#pragma once
// The flag names editor: a memo of one name per line, "Ok" and "Cancel".
#include "app/FormResources.h"
#include "platform/forms/Form.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Memo.h"
#include "platform/widgets/Panel.h"

// The most names the editor hands back to the flag list.
constexpr int MaxFlagNames = 24;

class TForm2 : public platform::TForm {
    Q_OBJECT
public:
    static constexpr const char* Description = NamesEditorDescription;

    TForm2();

    platform::TPanel* Panel1;
    platform::TButton* Button1;
    platform::TButton* Button2;
    platform::TMemo* Memo1;
};

extern TForm2* Form2;
