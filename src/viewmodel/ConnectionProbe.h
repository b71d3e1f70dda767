#pragma once

#include "models/SavedConnection.h"
#include "viewmodel/Task.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class DatabaseService;

// The connection screen's work on temporary services of its own. Each task runs on its own,
// not tied to the screen, so a screen that goes away mid-way never waits for a remote host;
// the service is closed before the task ends in every case. The object only remembers the
// services of the tasks it started, so their owner can cut a remote wait short.
class ConnectionProbe {
public:
    enum class CreationOutcome { created, failed, pathOpen };

    // Opens the record's file on a temporary service within `seconds` (a time-out kills the
    // ssh child), closes it again and returns the outcome line: "✓ …" or "✗ " and the
    // error's text.
    Task<QString> test(SavedConnection connection, double seconds);

    // Makes an empty database under a temporary name beside `path` and renames it into place.
    // An existing file at `path` is replaced only when `replaceConfirmed` (and never while a
    // workspace tab has it open or it has a journal or WAL of its own); nothing is left behind
    // on failure.
    Task<CreationOutcome> createEmptyDatabase(QString path, bool replaceConfirmed,
                                              std::function<bool(const QString &)> isPathOpen);

    // Whether `isPathOpen` reports the file at `path` open, under its absolute path or, when it
    // differs, its canonical one. Without a callback no file counts as open.
    static bool isOpenSomewhere(const std::function<bool(const QString &)> &isPathOpen, const QString &path);

    // Ends the remote waits of the tasks still running; each task still finishes on its own.
    void abortRunning();

private:
    std::shared_ptr<DatabaseService> makeTemporaryService();

    QList<std::weak_ptr<DatabaseService>> m_temporaryServices;
};
