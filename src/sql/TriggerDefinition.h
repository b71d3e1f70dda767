#pragma once

#include <QString>

// What a trigger editor's text must be before it runs: anything besides one CREATE TRIGGER would
// run unseen by the editor.
struct TriggerDefinition {
    // Whether the text holds exactly one statement (comments and a stray ";" aside), and it is a
    // CREATE [TEMP] TRIGGER.
    static bool isSingleCreateTrigger(const QString &sql);
};
