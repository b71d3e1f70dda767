/*
 * Checks how database objects identify themselves and compare, and the SQL that a new trigger
 * starts from. An id is the kind and the name joined by a colon, while equality and hashing look
 * at more than the id.
 */
#include "models/DatabaseDumpObject.h"
#include "models/DatabaseObjectInfo.h"

#include <gtest/gtest.h>

TEST(DatabaseObjectInfo, IdentityAndEquality)
{
    const DatabaseObjectInfo trigger{DatabaseObjectInfo::Kind::trigger, "audit_insert", "orders",
                                     "AFTER INSERT"};
    EXPECT_EQ(trigger.id(), "trigger:audit_insert");

    // An absent detail and a present but null string are two different values here, although both
    // look empty when shown. The id leaves the detail out, so it stays the same.
    DatabaseObjectInfo withoutDetail = trigger;
    withoutDetail.detail.reset();
    DatabaseObjectInfo emptyDetail = trigger;
    emptyDetail.detail = QString();
    EXPECT_NE(trigger, withoutDetail);
    EXPECT_NE(withoutDetail, emptyDetail);
    EXPECT_EQ(withoutDetail.id(), trigger.id());
    // Unequal values may share a hash in general; this asks that the presence of a detail changes
    // it.
    EXPECT_NE(qHash(withoutDetail), qHash(emptyDetail));
}

TEST(DatabaseObjectInfo, TriggerTemplate)
{
    const QString body = QStringLiteral("\nBEFORE INSERT ON `your_table`\nFOR EACH ROW\nBEGIN\n"
                                        "    SELECT RAISE(IGNORE);\nEND");
    const struct {
        const char *name;
        const char *expectedName;
    } cases[] = {
        {"audit", "audit"},
        {"", "trg_new_object"},
        {"  ", "trg_new_object"},
        {"\n\t", "trg_new_object"},
        // Only a blank name is replaced; anything else is kept exactly, spaces included.
        {" audit ", " audit "},
        {"we`ird", "we`ird"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DatabaseObjectInfo::triggerTemplate(QString::fromUtf8(c.name)),
                  QStringLiteral("CREATE TRIGGER `") + QString::fromUtf8(c.expectedName)
                      + QLatin1Char('`') + body);
    }
}

TEST(DatabaseDumpObject, TableAndViewOfTheSameNameDiffer)
{
    // The kind in the id keeps a table and a view called "orders" apart.
    const DatabaseDumpObject table{"orders", DatabaseDumpObject::Kind::table};
    const DatabaseDumpObject view{"orders", DatabaseDumpObject::Kind::view};
    EXPECT_EQ(table.id(), "table:orders");
    EXPECT_EQ(view.id(), "view:orders");
    EXPECT_NE(table, view);
    EXPECT_NE(qHash(table), qHash(view));
}
