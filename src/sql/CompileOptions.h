#pragma once

#include <QString>
#include <QStringList>

// What the engine was built with, as PRAGMA compile_options lists it.
struct CompileOptions {
    // One option per row, in the first column.
    static QString statement();
    // Whether the engine accepts UPDATE/DELETE … LIMIT: the listed options name
    // ENABLE_UPDATE_DELETE_LIMIT, in any letter case.
    static bool allowsUpdateDeleteLimit(const QStringList &options);
};
