#pragma once

#include "views/common/Prompter.h"

#include <QString>

#include <optional>

class QWidget;
struct SavedConnection;

// Choosing the file an SQL dump is written to: names offered from database names, and the
// refusal of a file that would replace the open database.
namespace DumpFileChoice {

// A name from the database made safe as one file name: every "/" becomes "_", so a table
// called "a/b" is offered as "a_b.sql" instead of a path into a folder "a".
QString safeFileNamePart(const QString &name);

// The file on this computer that a dump must never replace: the connection's file when it is
// local, nothing for a remote one (its file lives on another computer) or without one.
std::optional<QString> localDatabasePath(const std::optional<SavedConnection> &connection);

struct Outcome {
    std::optional<QString> path;    // the file to write; none when cancelled or refused
    std::optional<QString> refusal; // why the chosen file was refused
};

// Runs the save panel (starting beside the open database) and refuses the open database and
// its -wal, -shm and -journal files.
Outcome choose(QWidget *parent, Prompter::FilePanel panel, const std::optional<SavedConnection> &connection);

} // namespace DumpFileChoice
