#pragma once
// A component's event: one handler, set in code (any callable) or bound by a
// form description to a method of the form found by name.
//
// Components publish their events as Q_PROPERTYs (MEMBER), so the loader
// finds an event by name through the meta-object system, and the form's
// handlers are slots (or Q_INVOKABLE), found by name the same way. The loader
// writes a TFormHandler to the event property; Qt converts it to the event's
// own type with the converter each event type registers, which refuses a
// handler whose parameters differ from the event's. A handler's reference
// parameter (int& Key) refers to the caller's variable, so a handler can
// change the key or the new state as it does when set in code.
#include <QMetaMethod>
#include <QMetaObject>
#include <QMetaType>
#include <QObject>
#include <QPointer>

#include <cstddef>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace platform {

// A method of a form that a description names as an event's handler.
struct TFormHandler {
    QObject* form = nullptr;
    QMetaMethod method;

    // The handler as an event of type E; *ok is false when its parameters do
    // not fit E's.
    template <class E> E As(bool* ok) const { return E::FromHandler(*this, ok); }
};

template <class... Args> class TEvent : public std::function<void(Args...)> {
    using Base = std::function<void(Args...)>;
    // Any callable that takes the event's arguments, other than an event.
    template <class F>
    static constexpr bool IsHandler =
        !std::is_same_v<std::remove_cvref_t<F>, TEvent> && std::is_invocable_r_v<void, F&, Args...>;

public:
    TEvent() { RegisterConverter(); }
    TEvent(std::nullptr_t) { RegisterConverter(); }
    template <class F, class = std::enable_if_t<IsHandler<F>>> TEvent(F f) : Base(std::move(f)) {}

    // Handlers have no identity: two events are alike only when both are unset.
    bool operator==(const TEvent& other) const { return !*this && !other; }

    static TEvent FromHandler(const TFormHandler& handler, bool* ok) {
        *ok = Fits(handler.method);
        if (!*ok)
            return {};
        // The handler's arguments go by address: a reference parameter is the
        // caller's variable. A form being destroyed no longer runs handlers.
        return TEvent([form = QPointer<QObject>(handler.form),
                       index = handler.method.methodIndex()](Args... args) {
            if (!form)
                return;
            void* argv[] = {nullptr,
                            const_cast<void*>(static_cast<const void*>(std::addressof(args)))...};
            QMetaObject::metacall(form, QMetaObject::InvokeMetaMethod, index, argv);
        });
    }

private:
    // Whether the method takes exactly Args: the same types, and a reference
    // where the event passes one to be changed.
    static bool Fits(const QMetaMethod& method) {
        if (method.returnMetaType() != QMetaType::fromType<void>() ||
            method.parameterCount() != static_cast<int>(sizeof...(Args)))
            return false;
        int i = 0;
        return (FitsParameter<Args>(method, i++) && ...);
    }

    // Qt keeps no type for a reference parameter, only its name as written:
    // such a parameter must name its type in full ("platform::TCloseAction&").
    template <class A> static bool FitsParameter(const QMetaMethod& method, int i) {
        const QMetaType type = QMetaType::fromType<std::remove_cvref_t<A>>();
        if constexpr (std::is_lvalue_reference_v<A> && !std::is_const_v<std::remove_reference_t<A>>)
            return method.parameterTypeName(i) == QMetaObject::normalizedType(type.name()) + '&';
        else
            return method.parameterMetaType(i) == type;
    }

    static void RegisterConverter() {
        static const bool registered =
            QMetaType::registerConverter<TFormHandler, TEvent>(&TFormHandler::As<TEvent>);
        (void)registered;
    }
};

} // namespace platform
