#include "platform/widgets/Button.h"

#include "platform/forms/Form.h"

namespace platform {

TButton::TButton(QWidget* parent) : QPushButton(parent) {
    setAutoDefault(false);
    connect(this, &QPushButton::clicked, this, [this] { Click(); });
}

void TButton::Click() {
    if (modalResult_ != 0) {
        if (auto* form = qobject_cast<TForm*>(window()))
            form->SetModalResult(static_cast<TModalResult>(modalResult_));
    }
    if (OnClick)
        OnClick(this);
}

} // namespace platform
