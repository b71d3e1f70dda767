#pragma once

#include "models/SavedConnection.h"
#include "viewmodel/Task.h"

#include <QString>

#include <functional>
#include <memory>

class DatabaseService;

// The work the connection screen does on temporary services of its own. Each runs on its
// own, not tied to the screen, so a screen that goes away mid-way never waits for a remote
// host; the service is closed before the task ends in every case.
namespace ConnectionProbe {

// Opens the record's file on `service` within `seconds` (a time-out kills the ssh child),
// closes it again and returns the outcome line: "✓ …" or "✗ " and the error's text.
Task<QString> test(SavedConnection connection, std::shared_ptr<DatabaseService> service, double seconds);

enum class CreationOutcome { created, failed, pathOpen };

// Makes an empty database under a temporary name beside `path` and renames it into place.
// An existing file at `path` is replaced only when `replaceConfirmed` (and never while a
// workspace tab has it open or it has a journal or WAL of its own); nothing is left behind
// on failure.
Task<CreationOutcome> createEmptyDatabase(QString path, bool replaceConfirmed,
                                          std::function<bool(const QString &)> isPathOpen,
                                          std::shared_ptr<DatabaseService> service);

} // namespace ConnectionProbe
