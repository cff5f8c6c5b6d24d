#include "app/Unit2.h"

TForm2* Form2 = nullptr;

namespace {
template <class T> T* component(QWidget* owner, const char* name) {
    T* c = new T(owner);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}
} // namespace

TForm2::TForm2()
    : Panel1(component<platform::TPanel>(this, "Panel1")),
      Button1(component<platform::TButton>(this, "Button1")),
      Button2(component<platform::TButton>(this, "Button2")),
      Memo1(component<platform::TMemo>(this, "Memo1")) {
    // A screen reader names the text field, not only its role.
    Memo1->setAccessibleName(QStringLiteral("Flag names, one per line"));
}
