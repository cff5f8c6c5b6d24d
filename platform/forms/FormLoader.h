#pragma once
// Applies a form description to a form and its components, found by name:
// geometry, Align, captions, fonts, published properties (Q_PROPERTY, so a
// property with a write accessor goes through it) in the order written, the
// list properties that a component streams itself ("Items.Strings",
// "Items.State", ...), the bindings of events to the form's handlers by
// name, and the tab order (TabOrder within each parent, a parent's controls
// right after it). Nested object blocks make the inner controls children of
// the outer.
//
// Event members and self-streamed list properties are found through a
// registry by component class, which the platform fills for its own
// components and a unit fills for the components it brings.
#include "platform/forms/FormDescription.h"

#include <QString>

#include <any>
#include <functional>
#include <string>

class QObject;

namespace platform {

class TForm;

namespace detail {
enum class BindResult { NotThisClass, Bound, WrongType };
using EventSetter = std::function<BindResult(QObject* component, const std::any& handler)>;
using ListAccessor = std::function<TPersistent*(QObject* component)>;
using AfterRead = std::function<void(QObject* component)>;
using ValueSetter = std::function<bool(QObject* component, const TFormValue& value)>;
void AddEvent(const std::string& event, EventSetter setter);
void AddListProperty(const std::string& prefix, ListAccessor accessor, AfterRead after);
void AddValueProperty(const std::string& name, ValueSetter setter);
} // namespace detail

// The event member `member` of class C answers to the name `event` ("OnClick").
template <class C, class F> void RegisterEvent(const std::string& event, F C::*member) {
    detail::AddEvent(event, [member](QObject* component, const std::any& handler) {
        C* c = dynamic_cast<C*>(component);
        if (!c)
            return detail::BindResult::NotThisClass;
        const F* f = std::any_cast<F>(&handler);
        if (!f)
            return detail::BindResult::WrongType;
        c->*member = *f;
        return detail::BindResult::Bound;
    });
}

// The properties prefix + "." + name of class C are read by the persistent
// that `get` returns (its DefineProperties); `after` runs once they are read.
template <class C>
void RegisterListProperty(const std::string& prefix, std::function<TPersistent&(C&)> get,
                          std::function<void(C&)> after = {}) {
    detail::AddListProperty(
        prefix,
        [get](QObject* component) -> TPersistent* {
            C* c = dynamic_cast<C*>(component);
            return c ? &get(*c) : nullptr;
        },
        [after](QObject* component) {
            if (C* c = dynamic_cast<C*>(component); c && after)
                after(*c);
        });
}

// A property of class C that is not a Q_PROPERTY ("Glyph.Data").
template <class C>
void RegisterValueProperty(const std::string& name,
                           std::function<void(C&, const TFormValue&)> set) {
    detail::AddValueProperty(name, [set](QObject* component, const TFormValue& value) {
        C* c = dynamic_cast<C*>(component);
        if (!c)
            return false;
        set(*c, value);
        return true;
    });
}

// Applies the description to the form. Throws EFormError naming the component
// and property that do not fit.
void ApplyFormDescription(TForm& form, const TFormObject& description);

// Reads the text form from a file or Qt resource path, parses and applies it.
void LoadFormDescription(TForm& form, const QString& path);

// The font family for a name in a description: the name when the system has
// that font, else the system's sans serif.
QString FontFamilyFor(const std::string& name);

} // namespace platform
