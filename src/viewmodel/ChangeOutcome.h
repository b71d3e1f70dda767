#pragma once

#include <QString>

#include <utility>

// How one change operation went, told to the caller that started it. The shared status and
// error texts still report the change on the status line; a sheet decides whether to close
// from this alone.
struct ChangeOutcome {
    enum class Kind {
        // The change was made; a reload that failed afterwards does not undo that.
        done,
        // Nothing to do: no selection, a view, a blank or unchanged name.
        notRun,
        // Refused, or its backup or its statements failed; `error` says why.
        failed,
        // The file the change was meant for was closed or replaced while it waited, or the
        // session to it had ended; whatever it would have reloaded belongs to no open file.
        sessionClosed,
    };

    Kind kind = Kind::notRun;
    QString error;
    // The name of what the change created, when it created something.
    QString created;

    bool ok() const { return kind == Kind::done; }

    static ChangeOutcome done(QString created = {}) { return {Kind::done, {}, std::move(created)}; }
    static ChangeOutcome notRun() { return {}; }
    static ChangeOutcome failed(QString error) { return {Kind::failed, std::move(error), {}}; }
    static ChangeOutcome sessionClosed(QString error = QStringLiteral("The file closed while the change waited."))
    {
        return {Kind::sessionClosed, std::move(error), {}};
    }

    friend bool operator==(const ChangeOutcome &, const ChangeOutcome &) = default;
};
