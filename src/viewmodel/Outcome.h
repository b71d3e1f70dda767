#pragma once

#include "viewmodel/FailureText.h"
#include "viewmodel/Task.h"

#include <QString>

#include <utility>
#include <variant>

// How an operation that can fail went, told to the caller that started it. Every view-model
// operation a view awaits answers one of these: a view decides from it alone whether to close
// a sheet, show the value, or show the error in its own error place. The workspace's status and
// error texts still report the operation for the status line and the alert.
enum class OutcomeKind {
    // The operation did its work; `value` holds what it brought back. A reload that failed
    // afterwards does not undo a change that was made.
    done,
    // Nothing to do: no selection, a view, a blank or unchanged name, a cancelled prompt.
    notRun,
    // Refused, or it failed; `error` says why, in the words the user sees.
    failed,
    // The file the operation was meant for was closed or replaced while it waited, or the
    // session to it had ended; whatever it would have shown belongs to no open file.
    sessionClosed,
};

template <typename T = std::monostate>
struct Outcome {
    using Kind = OutcomeKind;

    Kind kind = Kind::notRun;
    QString error;
    // What the operation brought back; a default value unless it is done.
    T value{};

    bool ok() const { return kind == Kind::done; }

    // How this went, passed on by an operation that answers another type: its kind and error
    // stay; a value does not carry over, so a done outcome passes on a default one.
    template <typename U>
    Outcome<U> relayedAs() const
    {
        return {kind, error, U{}};
    }

    static Outcome done(T value = T{}) { return {Kind::done, {}, std::move(value)}; }
    static Outcome notRun() { return {}; }
    static Outcome failed(QString error) { return {Kind::failed, std::move(error), T{}}; }
    static Outcome sessionClosed(QString error = QStringLiteral("The file closed while the change waited."))
    {
        return {Kind::sessionClosed, std::move(error), T{}};
    }

    friend bool operator==(const Outcome &, const Outcome &) = default;
};

// A view awaiting an operation gets its outcome even when the view model goes first: whatever
// it would have shown belongs to no open file any more. A failure nothing inside the operation
// was there to catch is still told as what it is, so the user sees why it stopped; only work
// cancelled under it (the file closed) reads as a closed session.
template <typename T>
struct TaskStoppedAnswer<Outcome<T>> {
    static Outcome<T> answer() { return Outcome<T>::sessionClosed(); }
    static Outcome<T> answer(const std::exception_ptr &failure)
    {
        try {
            std::rethrow_exception(failure);
        } catch (const TaskCanceled &) {
            return Outcome<T>::sessionClosed();
        } catch (...) {
            return Outcome<T>::failed(describe(std::current_exception()));
        }
    }
};

// A change to the file: done, its value names what it created (empty when it created nothing).
using ChangeOutcome = Outcome<QString>;
