#pragma once
// The handler table a form declares: each of its handlers under the name its
// form description gives in "On... = Name". The compiler checks every entry
// (the method exists, and its parameters make the entry's event type); the
// loader checks at load that each name of the description is in the table
// and that the event it is bound to is of the entry's type.
#include "platform/forms/Event.h"

#include <QPointer>
#include <QVariant>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// A handler bound to its form, as an event value of the handler's own type.
struct TFormHandler {
    std::string Name;
    QVariant Event;
};
using TFormHandlers = std::vector<TFormHandler>;

// One entry of a form's table: {"Button1Click", &TForm1::Button1Click}.
template <class Form> class THandlerEntry {
public:
    template <class... Args>
    THandlerEntry(const char* name, void (Form::*method)(Args...))
        : name_(name), bind_([method](Form* form) {
              // A form being destroyed no longer runs handlers.
              return QVariant::fromValue(
                  TEvent<Args...>([form = QPointer<Form>(form), method](Args... args) {
                      if (form)
                          (form.data()->*method)(std::forward<Args>(args)...);
                  }));
          }) {}

    TFormHandler BindTo(Form* form) const { return {name_, bind_(form)}; }

private:
    const char* name_;
    std::function<QVariant(Form*)> bind_;
};

template <class Form>
TFormHandlers BindHandlers(Form* form, std::initializer_list<THandlerEntry<Form>> entries) {
    TFormHandlers handlers;
    handlers.reserve(entries.size());
    for (const THandlerEntry<Form>& entry : entries)
        handlers.push_back(entry.BindTo(form));
    return handlers;
}

} // namespace platform
