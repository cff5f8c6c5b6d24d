#pragma once
// A component's event: one handler, set in code (any callable) or bound by a
// form description to an entry of the form's handler table (FormHandlers.h).
//
// Components publish their events as Q_PROPERTYs (MEMBER), so the loader
// finds an event by name; the handler table holds each handler as an event of
// the handler's own parameter types, and only an event of exactly that type
// takes it. A handler's reference parameter (int& Key) refers to the caller's
// variable, so a handler can change the key or the new state.
#include <QObject>

#include <cstddef>
#include <functional>
#include <type_traits>
#include <utility>

namespace platform {

template <class... Args> class TEvent : public std::function<void(Args...)> {
    using Base = std::function<void(Args...)>;
    // Any callable that takes the event's arguments, other than an event.
    template <class F>
    static constexpr bool IsHandler =
        !std::is_same_v<std::remove_cvref_t<F>, TEvent> && std::is_invocable_r_v<void, F&, Args...>;

public:
    TEvent() = default;
    TEvent(std::nullptr_t) {}
    template <class F, class = std::enable_if_t<IsHandler<F>>> TEvent(F f) : Base(std::move(f)) {}

    // Handlers have no identity: two events are alike only when both are unset.
    bool operator==(const TEvent& other) const { return !*this && !other; }
};

// Mouse and key events of the components, called only when set.
using TWidgetNotifyEvent = TEvent<QObject* /*Sender*/>;
using TMouseEvent = TEvent<QObject* /*Sender*/, Qt::MouseButton /*Button*/,
                           Qt::KeyboardModifiers /*Shift*/, int /*X*/, int /*Y*/>;
using TMouseMoveEvent =
    TEvent<QObject* /*Sender*/, Qt::KeyboardModifiers /*Shift*/, int /*X*/, int /*Y*/>;
// Key is a Qt::Key value; a handler that sets it to 0 cancels the key.
using TKeyEvent = TEvent<QObject* /*Sender*/, int& /*Key*/, Qt::KeyboardModifiers /*Shift*/>;
// Key is the 8-bit character; a handler that sets it to 0 cancels it.
using TKeyPressEvent = TEvent<QObject* /*Sender*/, char& /*Key*/>;

} // namespace platform
