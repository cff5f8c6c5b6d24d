#pragma once
// A form: a top-level window whose components are fields of its class and
// whose layout, settings and event bindings come from its form description.
//
// The class creates its components (named after their fields) in its
// constructor; CreateForm then sets the caller's reference, reads the
// description (see FormLoader.h) and runs OnCreate, so the reference is set
// before OnCreate runs. The handlers the description names are the entries
// of the table the class returns from Handlers() (see FormHandlers.h).
#include "platform/forms/Event.h"
#include "platform/forms/FormHandlers.h"
#include "platform/forms/ModalResult.h"

#include <QPointer>
#include <QWidget>

#include <utility>
#include <vector>

class QEventLoop;

namespace platform {

enum TCloseAction { caNone = 0, caHide, caFree, caMinimize };
using TCloseEvent = TEvent<QObject* /*Sender*/, TCloseAction& /*Action*/>;

// A button that can end its form's modal showing: the form's Escape key
// clicks the one marked Cancel.
class TModalButton {
public:
    virtual ~TModalButton() = default;
    virtual int ModalResult() const = 0;
    virtual bool Cancel() const = 0;
    // What a click does: the form's modal result, then the button's OnClick.
    virtual void Click() = 0;
};

class TForm : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ windowTitle WRITE setWindowTitle)
    Q_PROPERTY(int PixelsPerInch READ PixelsPerInch WRITE SetPixelsPerInch)
    Q_PROPERTY(platform::TWidgetNotifyEvent OnCreate MEMBER OnCreate)
    Q_PROPERTY(platform::TCloseEvent OnClose MEMBER OnClose)

public:
    explicit TForm(QWidget* parent = nullptr);
    ~TForm() override;

    // Reads the description from a file or Qt resource path and applies it,
    // then runs OnCreate. Throws EFormError for a description that does not
    // fit the form.
    void ReadDescription(const QString& path);

    // Shows the form, runs the event loop until ModalResult is set (a button
    // with a modal result, or the close box as Cancel), hides it again.
    TModalResult ShowModal();
    TModalResult ModalResult() const { return modalResult_; }
    void SetModalResult(TModalResult value);

    // The pixels per inch the layout was made at; font heights are converted with it.
    int PixelsPerInch() const { return pixelsPerInch_; }
    void SetPixelsPerInch(int value) { pixelsPerInch_ = value > 0 ? value : 96; }

    // The controls in the order in which Tab visits them (Shift+Tab goes
    // back); those that cannot take the focus now are passed over. The first
    // one takes the focus when the form is shown without a focused control.
    void SetTabOrder(const std::vector<QWidget*>& controls);
    // A control that Tab visits right after After, whatever tab order the
    // description gives: a control the description leaves out of it.
    void AddTabStopAfter(QWidget* control, QWidget* After);

    // The handlers the form's description may bind its events to, by name.
    virtual TFormHandlers Handlers() { return {}; }

    TWidgetNotifyEvent OnCreate;
    TCloseEvent OnClose;

protected:
    void closeEvent(QCloseEvent* event) override;
    // A form shown without a focused control gives the focus to the first
    // control in its tab order.
    void showEvent(QShowEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    TModalResult modalResult_ = TModalResult::mrNone;
    QEventLoop* modalLoop_ = nullptr;
    int pixelsPerInch_ = 96;
    std::vector<QPointer<QWidget>> tabOrder_;
    std::vector<std::pair<QPointer<QWidget>, QPointer<QWidget>>> extraTabStops_;
    void InsertExtraTabStops();

    bool CanTakeTabFocus(const QWidget* w) const;
};

// Creates the form (with the constructor arguments given), sets the
// reference, reads the form's description (Form::Description, a resource
// path) and runs its OnCreate.
template <class Form, class... Args> Form* CreateForm(Form*& reference, Args&&... args) {
    reference = new Form(std::forward<Args>(args)...);
    reference->ReadDescription(QString::fromLatin1(Form::Description));
    return reference;
}

} // namespace platform
