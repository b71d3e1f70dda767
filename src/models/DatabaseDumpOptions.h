#pragma once

// What an SQL dump writes. The dump writer rejects options that ask for neither CREATE
// statements nor data.
struct DatabaseDumpOptions {
    bool includeCreateStatements = true;
    bool includeData = true;
    bool includeViews = true;
    bool includeTriggers = true;
};
