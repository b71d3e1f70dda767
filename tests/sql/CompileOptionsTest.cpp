/*
 * Checks that UPDATE and DELETE with LIMIT count as allowed only when SQLite's compile options
 * list the matching entry, in upper or lower case.
 */
#include "sql/CompileOptions.h"

#include <gtest/gtest.h>

namespace {

TEST(CompileOptions, FindsTheUpdateDeleteLimitOptionInAnyLetterCase)
{
    // The whole entry has to match, so a longer name and a shortened one both count as absent.
    struct Case {
        const char *label;
        QStringList options;
        bool allowed;
    } cases[] = {
        {"none listed", {}, false},
        {"other options only", {"THREADSAFE=1", "ENABLE_FTS5"}, false},
        {"listed", {"ENABLE_FTS5", "ENABLE_UPDATE_DELETE_LIMIT"}, true},
        {"listed in lower case", {"enable_update_delete_limit"}, true},
        {"only a longer name", {"ENABLE_UPDATE_DELETE_LIMIT_X"}, false},
        {"only a part of it", {"ENABLE_UPDATE_DELETE"}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(CompileOptions::allowsUpdateDeleteLimit(c.options), c.allowed);
    }
}

} // namespace
