#pragma once

#include <QString>

// How far an SQL file import has got; reported when reading starts and when it is complete.
struct DatabaseImportProgress {
    QString detail; // the progress line
    qint64 bytesProcessed = 0;
    qint64 totalBytes = 0; // size of the file
    // A statement runs that the byte counts cannot follow (one long enough to hold them still,
    // or a script the remote helper runs whole): the work is shown as going on, not as a share.
    bool busy = false;
};
