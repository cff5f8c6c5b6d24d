/*
 * Applies form descriptions to a real form and checks what the loader sets and what it refuses.
 * TTestForm supplies the components and a table of named handlers, and Describe wraps a few lines
 * of properties into a full description. The first test loads a valid description and then fires
 * the events to see that the handlers are bound. The second loads one faulty description after
 * another, each on a new form, and compares the start of the error message.
 */
#include "platform/forms/FormLoader.h"
#include "platform/forms/Form.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/ComboBox.h"
#include "platform/widgets/CustomGrid.h"
#include "platform/widgets/Memo.h"
#include "platform/widgets/SpeedButton.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The form that the descriptions are applied to. It is a Q_OBJECT class inside a .cpp file, so the
// moc output has to be included at the end of the file.
class TTestForm : public platform::TForm {
    Q_OBJECT
public:
    TTestForm() {
        // The members below are initialised before this body runs, so the pointers are already
        // valid. The names are those that the descriptions use for the components.
        Grid1->setObjectName("Grid1");
        Button1->setObjectName("Button1");
        SpeedButton1->setObjectName("SpeedButton1");
        ComboBox1->setObjectName("ComboBox1");
        Memo1->setObjectName("Memo1");
    }

    platform::TCustomGrid* Grid1 = new platform::TCustomGrid(this);
    platform::TButton* Button1 = new platform::TButton(this);
    platform::TSpeedButton* SpeedButton1 = new platform::TSpeedButton(this);
    platform::TComboBox* ComboBox1 = new platform::TComboBox(this);
    platform::TMemo* Memo1 = new platform::TMemo(this);

    // The sender of each click, in order, so a test can see both that the handler ran and for
    // which component.
    std::vector<QObject*> clicks;

    // Maps the names used in descriptions to member functions. A handler missing here is reported
    // as unknown even if the class has it, so a new one must be added to this table.
    // Grid1KeyByValue is listed too, which makes its case below fail on the signature and not on
    // the name.
    platform::TFormHandlers Handlers() override {
        return platform::BindHandlers<TTestForm>(this,
                                                 {{"Button1Click", &TTestForm::Button1Click},
                                                  {"Grid1KeyDown", &TTestForm::Grid1KeyDown},
                                                  {"Grid1KeyByValue", &TTestForm::Grid1KeyByValue},
                                                  {"FormClose", &TTestForm::FormClose}});
    }

    void Button1Click(QObject* Sender) { clicks.push_back(Sender); }
    // Key is a reference, so setting it to 0 reaches the caller's variable and cancels the key.
    void Grid1KeyDown(QObject*, int& Key, Qt::KeyboardModifiers) { Key = 0; }
    // Takes the key by value: it could not cancel it.
    void Grid1KeyByValue(QObject*, int, Qt::KeyboardModifiers) {}
    // Answers every attempt to close with caNone, which keeps the form open.
    void FormClose(QObject*, platform::TCloseAction& Action) { Action = platform::caNone; }
};

// The body must end in a line break and bring the end of each object it opens; only the form's own
// end is added here.
platform::TFormObject Describe(const std::string& body) {
    return platform::ParseFormDescription("object TestForm: TTestForm\n" + body + "end\n");
}

TEST(FormLoader, BindsTheFormsHandlersByNameAndReadsListProperties) {
    TTestForm form;
    platform::ApplyFormDescription(form, Describe("  Caption = 'Test'\n"
                                                  "  OnClose = FormClose\n"
                                                  "  object Grid1: TCustomGrid\n"
                                                  "    OnKeyDown = Grid1KeyDown\n"
                                                  "  end\n"
                                                  "  object Button1: TButton\n"
                                                  "    OnClick = Button1Click\n"
                                                  "  end\n"
                                                  "  object ComboBox1: TComboBox\n"
                                                  "    Text = 'b'\n"
                                                  "    Items.Strings = (\n"
                                                  "      'a'\n"
                                                  "      'b')\n"
                                                  "  end\n"
                                                  "  object Memo1: TMemo\n"
                                                  "    Lines.Strings = (\n"
                                                  "      'one'\n"
                                                  "      'two')\n"
                                                  "  end\n"));
    EXPECT_EQ(form.windowTitle(), "Test");

    // Clicking runs the handler bound by name, with the button itself as Sender.
    form.Button1->Click();
    EXPECT_EQ(form.clicks, std::vector<QObject*>{form.Button1});

    // A reference parameter is the caller's own variable.
    int key = Qt::Key_Return;
    // Calls the event directly with a local variable, so no window or focus is needed.
    form.Grid1->OnKeyDown(form.Grid1, key, Qt::NoModifier);
    EXPECT_EQ(key, 0);

    // Shown first, so that isVisible below tells whether the refused close left the form on
    // screen.
    form.show();
    EXPECT_FALSE(form.close()); // the handler answered caNone
    EXPECT_TRUE(form.isVisible());

    // The items are shown once the description is read; the text stays.
    EXPECT_EQ(form.ComboBox1->count(), 2);
    // The description gives Text before Items.Strings, so filling the list must not put its first
    // item, a, in place of b.
    EXPECT_EQ(form.ComboBox1->currentText(), "b");
    EXPECT_EQ(form.Memo1->toPlainText(), "one\ntwo");
}

TEST(FormLoader, ReportsWhatDoesNotFitAtLoad) {
    struct Case {
        const char* name;
        std::string body;
        std::string message;
    };
    // Each message starts with the component and property at fault. A handler with the wrong
    // signature is told apart from one that does not exist, and an event the component lacks from
    // a property that is not an event. ListOfTheWrongKind gives only the beginning of its message.
    const std::vector<Case> cases = {
        {"MisspeltHandler", "  object Button1: TButton\n    OnClick = Button1Clik\n  end\n",
         "Button1.OnClick: the form has no handler Button1Clik"},
        {"HandlerOfAnotherEvent", "  object Button1: TButton\n    OnClick = Grid1KeyDown\n  end\n",
         "Button1.OnClick: Grid1KeyDown does not fit the event"},
        {"KeyTakenByValue", "  object Grid1: TCustomGrid\n    OnKeyDown = Grid1KeyByValue\n  end\n",
         "Grid1.OnKeyDown: Grid1KeyByValue does not fit the event"},
        {"MisspeltEvent", "  object Button1: TButton\n    OnClik = Button1Click\n  end\n",
         "Button1.OnClik: no such event"},
        {"PropertyThatIsNoEvent",
         "  object Button1: TButton\n    OnCaption = Button1Click\n  end\n",
         "Button1.OnCaption: no such event"},
        {"NoHandlerName", "  object Button1: TButton\n    OnClick = 'Button1Click'\n  end\n",
         "Button1.OnClick: a handler name is expected"},
        {"UnknownGroup",
         "  object ComboBox1: TComboBox\n    Itemz.Strings = (\n      'a')\n  end\n",
         "ComboBox1.Itemz.Strings: no such property"},
        {"GroupOfAPlainProperty",
         "  object Button1: TButton\n    Caption.Strings = (\n      'a')\n  end\n",
         "Button1.Caption.Strings: no such property"},
        {"ListOfTheWrongKind", "  object ComboBox1: TComboBox\n    Items.Strings = 5\n  end\n",
         "ComboBox1.Items: "},
        {"GlyphWithoutBitmap",
         "  object SpeedButton1: TSpeedButton\n    Glyph.Data = {\n      00010203}\n  end\n",
         "SpeedButton1.Glyph: Glyph.Data holds no bitmap"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new form for each case, so that nothing applied before an earlier error remains.
        TTestForm form;
        try {
            platform::ApplyFormDescription(form, Describe(c.body));
            ADD_FAILURE() << "loaded";
        } catch (const platform::EFormError& e) {
            // With position 0, rfind can match only at the very start, so this asks whether the
            // message begins with the expected text.
            EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
        }
    }
}

} // namespace

#include "FormLoaderTest.moc"
