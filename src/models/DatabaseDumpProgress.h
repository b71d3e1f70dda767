#pragma once

#include <QString>

#include <optional>

// How far a running SQL dump has got.
struct DatabaseDumpProgress {
    QString detail; // the progress line
    int completedObjects = 0;
    int totalObjects = 0;
    std::optional<QString> currentObject; // the object being written, if any
};
