/*
 * Checks that the last component of a path is found after trailing slashes are dropped, with a
 * path made only of slashes giving "/" and an empty path staying empty.
 */
#include "models/FilePathName.h"

#include <gtest/gtest.h>

TEST(FilePathName, LastPathComponent)
{
    const struct {
        const char *path;
        const char *expected;
    } cases[] = {
        {"", ""},
        {"shop.db", "shop.db"},
        {"/data/shop.db", "shop.db"},
        {"/data/shop/", "shop"},
        {"/data/shop///", "shop"},
        {"/", "/"},
        {"///", "/"},
        {"relative/dir/file", "file"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(lastPathComponent(QString::fromUtf8(c.path)), QString::fromUtf8(c.expected)) << c.path;
}
