/*
 * Checks that a sidebar item's id joins its first two texts with a dot and leaves out the kind,
 * while equality compares all three.
 */
#include "models/SidebarItem.h"

#include <gtest/gtest.h>

TEST(SidebarItem, IdentityIgnoresKindButEqualityDoesNot)
{
    const SidebarItem table{"main", "orders", SidebarItem::Kind::table};
    const SidebarItem view{"main", "orders", SidebarItem::Kind::view};
    EXPECT_EQ(table.id(), "main.orders");
    EXPECT_EQ(table.id(), view.id());
    EXPECT_NE(table, view);
    EXPECT_EQ(table, (SidebarItem{"main", "orders", SidebarItem::Kind::table}));
}

TEST(SidebarItem, DotsInNamesMakeAmbiguousIdentities)
{
    // Both pairs join to "main.a.b", so an id cannot be split back reliably; only == tells these
    // items apart.
    const SidebarItem a{"main", "a.b", SidebarItem::Kind::table};
    const SidebarItem b{"main.a", "b", SidebarItem::Kind::table};
    EXPECT_EQ(a.id(), "main.a.b");
    EXPECT_EQ(a.id(), b.id());
    EXPECT_NE(a, b);
}
