#pragma once
// The error boundary of every handler that Qt calls (buttons, timers, grid actions, menus,
// posted window messages, event overrides) in both programs. Qt's event loop is not written for
// exceptions: one that leaves a handler may be caught by Qt, which then ends the program. So
// every such handler catches at its own edge: the database lock and anything else held through
// a guard object are released while the error unwinds, the error's own message is shown once,
// and the window stays as it was before the handler, usable.
//
// The one idiom for it:
//   - a signal to a slot:    GuardedConnect(sender, &TSender::Signal, this, &TWindow::Slot);
//                            GuardedConnect(sender, &TSender::Signal, this, [this] { ... });
//   - an event override:     void TWindow::mousePressEvent(QMouseEvent* e) {
//                              Guarded([&] { ... });
//                            }
// GuardedConnect takes the same arguments as QObject::connect with a context object; a slot may
// take fewer arguments than the signal, as with connect. A callback that a control or player
// calls from its own event handling (a page strip's change event, a player's end of stream) runs
// its body inside Guarded as well.
//
// The box is modal: while it waits for the operator the event loop goes on, so timers keep
// firing. An error that arrives while the boundary's box is open is not shown in a second box
// stacked on the first (a timer failing on every tick would otherwise pile up boxes without end):
// the operator reads one box per failure that he can answer. Every error the boundary stops
// leaves one line in the program's log all the same, the ones no box showed included, so a
// failure is never lost without a trace.
//
// UI thread only (the box is modal).

#include <QObject>

#include <concepts>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>

namespace cv {

// The text shown for an error that is not a std::exception.
inline constexpr const char* UnknownErrorText = "未知错误";

// Shows Text as an error box (error icon, OK) and writes it to the log. Exactly the text given:
// a caller that wants a prefix adds it.
void ShowErrorText(const std::string& Text);

// Runs Work. An exception that leaves it is shown once with ShowErrorText (its what(), or
// UnknownErrorText) and goes no further; while the boundary's box is already open it is only
// written to the log. Returns whether Work finished without one.
bool Guarded(const std::function<void()>& Work) noexcept;

// QObject::connect(Sender, Signal, Context, Slot) with Slot run inside Guarded. Slot is a member
// function of Context's class or any callable; it may take fewer arguments than the signal.
template <class TSender, class TSignal, class TContext, class TSlot>
QMetaObject::Connection GuardedConnect(TSender* Sender, TSignal Signal, TContext* Context, TSlot Slot,
                                       Qt::ConnectionType Type = Qt::AutoConnection) {
  if constexpr (std::is_member_function_pointer_v<TSlot>) {
    return QObject::connect(
        Sender, Signal, Context,
        [Context, Slot](auto&&... Args) requires std::invocable<TSlot, TContext*, decltype(Args)...> {
          Guarded([&] { std::invoke(Slot, Context, std::forward<decltype(Args)>(Args)...); });
        },
        Type);
  } else {
    return QObject::connect(
        Sender, Signal, Context,
        [Slot = std::move(Slot)](auto&&... Args) mutable requires std::invocable<TSlot&, decltype(Args)...> {
          Guarded([&] { std::invoke(Slot, std::forward<decltype(Args)>(Args)...); });
        },
        Type);
  }
}

}  // namespace cv
