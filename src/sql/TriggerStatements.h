#pragma once

#include <QString>

// Removing a trigger. The trigger is named in its schema (an empty schema means main).
struct TriggerStatements {
    static QString drop(const QString &database, const QString &trigger);
};
