/*
 * Checks the sort orders and the row-to-object naming of Orderings on small hand-made lists. Names
 * are compared by the default QLocale, which the whole process shares, so the fixture sets English
 * for each test and puts the earlier one back. Folders of saved queries are the exception: they
 * compare by code point. The sorts are stable, so items that an order calls equal stay as they
 * came.
 */
#include "sql/Orderings.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class OrderingsTest : public ::testing::Test {
protected:
    // m_saved is built before SetUp runs, and a default-built QLocale copies the default of that
    // moment, so it holds the earlier locale. TearDown runs even when an assertion has failed, so
    // the Swedish default set in one test does not reach the next.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(m_saved); }

    // The list is taken by value, so the caller's input keeps its order and can be sorted again.
    // The order must be strict, false for equal items, as std::stable_sort requires.
    template <typename T, typename Order>
    static QList<T> sorted(QList<T> list, Order order)
    {
        std::stable_sort(list.begin(), list.end(), order);
        return list;
    }

    static QDateTime at(int minute) { return QDateTime(QDate(2024, 5, 1), QTime(12, minute), Qt::UTC); }

    static SavedQuery query(const QString &name, const QString &group, int minute)
    {
        // createdAt is the same in each query, so it cannot decide between two with one folder and
        // name; updatedAt does.
        SavedQuery q;
        q.name = name;
        q.group = group;
        q.createdAt = at(0);
        q.updatedAt = at(minute);
        return q;
    }

    // "group/name@minute", so a failure shows the whole order at once.
    static QStringList labels(const QList<SavedQuery> &queries)
    {
        QStringList out;
        for (const auto &q : queries)
            out.append(QStringLiteral("%1/%2@%3").arg(q.group, q.name).arg(q.updatedAt.time().minute()));
        return out;
    }

private:
    QLocale m_saved;
};

TEST_F(OrderingsTest, NamesSortLocalizedIgnoringCaseAndKeepTies)
{
    QStringList names{QStringLiteral("cherry"), QStringLiteral("Banana"), QStringLiteral("apple")};
    Orderings::sortNames(names);
    EXPECT_EQ(names, (QStringList{"apple", "Banana", "cherry"}));

    QStringList ties{QStringLiteral("Name"), QStringLiteral("name"), QStringLiteral("Aa")};
    Orderings::sortNames(ties);
    EXPECT_EQ(ties, (QStringList{"Aa", "Name", "name"}));
    // The same two names the other way round also keep their order, which shows a tie and not a
    // rule that puts one case first.
    QStringList reversed{QStringLiteral("name"), QStringLiteral("Name")};
    Orderings::sortNames(reversed);
    EXPECT_EQ(reversed, (QStringList{"name", "Name"}));

    EXPECT_EQ(Orderings::localizedCaseInsensitiveCompare(QStringLiteral("Report"), QStringLiteral("report")), 0);
    // Accents count: they are not the same name.
    EXPECT_NE(Orderings::localizedCaseInsensitiveCompare(QStringLiteral("resume"), QString::fromUtf8("résumé")), 0);
    // Collation, not code points: an accented letter sorts with its base letter.
    EXPECT_TRUE(Orderings::nameOrder(QString::fromUtf8("Élan"), QStringLiteral("fig")));
}

TEST_F(OrderingsTest, CollationFollowsTheCurrentLocale)
{
    // Swedish sorts ä after z; English sorts it with a.
    const QString a = QString::fromUtf8("ärt"), z = QStringLiteral("zon");
    EXPECT_TRUE(Orderings::nameOrder(a, z));
    // The default changes between two calls, so the comparison has to take up the new locale at
    // once and not hold on to the one it first used.
    QLocale::setDefault(QLocale(QLocale::Swedish, QLocale::Sweden));
    EXPECT_TRUE(Orderings::nameOrder(z, a));
}

TEST_F(OrderingsTest, SavedQueriesSortByFolderThenNameThenNewest)
{
    // WORK, work and Work share a folder key; in it both a's precede b, and of those minute 5
    // precedes minute 1. An empty folder sorts under zzzz, after zoo and before zzzzz. By code
    // point Ü comes after z in either case, so Übersicht ends the list.
    const QList<SavedQuery> input{
        query("b", "WORK", 1),  query("a", "work", 1),     query("a", "Work", 5),
        query("x", "", 1),      query("z", "zoo", 1),      query("r", "Reports", 1),
        query("y", "zzzzz", 1), query("u", QString::fromUtf8("Übersicht"), 1),
        query("w", "ZZZZ", 2),  query("c", "", 3),         query("n", " ", 1),
    };
    EXPECT_EQ(labels(sorted(input, Orderings::savedQueryOrder)),
              (QStringList{
                  " /n@1",                  // a folder of blanks is a folder
                  "Reports/r@1",
                  "Work/a@5", "work/a@1", "WORK/b@1", // one folder key, then by name, newest first
                  "zoo/z@1",
                  "/c@3", "ZZZZ/w@2", "/x@1", // "zzzz" is the ungrouped key: they mix by name
                  "zzzzz/y@1",
                  QString::fromUtf8("Übersicht/u@1"), // code points, not the locale
              }));

    // Names compare ignoring case, so the later update decides.
    EXPECT_TRUE(Orderings::savedQueryOrder(query("sales", "q", 9), query("Sales", "q", 2)));
    // Swapping the arguments must give false: were both directions true, the sort would have no
    // defined result.
    EXPECT_FALSE(Orderings::savedQueryOrder(query("Sales", "q", 2), query("sales", "q", 9)));
    EXPECT_TRUE(Orderings::savedQueryOrder(query("sales", "q", 9), query("Sales", "q", 2)));
}

// Qt keeps U+1F600 as the units D83D DE00, and D83D is below FFFD, so comparing unit by unit would
// put it first. Comparing code points puts it last.
TEST_F(OrderingsTest, SavedQueryFoldersCompareCanonicalCodePoints)
{
    // Composed and decomposed forms are one folder; then the name decides.
    const QString composed = QString::fromUtf8("caf\u00e9");
    const QString decomposed = QString::fromUtf8("cafe\u0301");
    EXPECT_TRUE(Orderings::savedQueryOrder(query("a", decomposed, 1), query("b", composed, 1)));
    EXPECT_FALSE(Orderings::savedQueryOrder(query("b", composed, 1), query("a", decomposed, 1)));
    // A character beyond U+FFFF is a larger code point than U+FFFD although its UTF-16 form
    // begins with a smaller unit.
    EXPECT_TRUE(Orderings::savedQueryOrder(query("a", QString::fromUtf8("\uFFFD"), 1),
                                           query("a", QString::fromUtf8("\U0001F600"), 1)));
}

TEST_F(OrderingsTest, DumpObjectsListTablesBeforeViews)
{
    using Kind = DatabaseDumpObject::Kind;
    // The kind decides before the name, so alpha, a view, comes after zeta, a table.
    const QList<DatabaseDumpObject> input{{"zeta", Kind::table}, {"alpha", Kind::view}, {"Beta", Kind::table}};
    const QList<DatabaseDumpObject> expected{{"Beta", Kind::table}, {"zeta", Kind::table}, {"alpha", Kind::view}};
    EXPECT_EQ(sorted(input, Orderings::dumpObjectOrder), expected);
    EXPECT_EQ(sorted(input, Orderings::dumpObjectOrder), expected);
}

TEST_F(OrderingsTest, SavedFiltersListNewestFirstThenByName)
{
    const auto filter = [](const char *name, int minute) {
        SavedTableFilter f;
        f.name = QString::fromUtf8(name);
        f.updatedAt = at(minute);
        return f;
    };
    // B and c share minute 3, so their names decide; z leads with minute 7, and a ends with minute
    // 1 despite its name.
    const QList<SavedTableFilter> input{filter("a", 1), filter("z", 7), filter("c", 3), filter("B", 3)};
    QStringList names;
    for (const auto &f : sorted(input, Orderings::savedFilterOrder))
        names.append(f.name);
    EXPECT_EQ(names, (QStringList{"z", "B", "c", "a"}));
}

TEST_F(OrderingsTest, IndexesPreferThePrimaryKeyThenFewerColumnsThenName)
{
    const auto index = [](const char *name, QStringList columns, bool primary) {
        IndexInfo i;
        i.name = QString::fromUtf8(name);
        i.columns = std::move(columns);
        i.isUnique = true;
        i.isPrimary = primary;
        return i;
    };
    // Being primary outweighs the column count, so zz_pk leads with three columns. The one-column
    // indexes follow by name, and wide with two comes last.
    const QList<IndexInfo> input{
        index("b_idx", {"b"}, false),
        index("wide", {"a", "b"}, false),
        index("A_idx", {"a"}, false),
        // The primary key's own name does not matter: it reads as PRIMARY.
        index("zz_pk", {"x", "y", "z"}, true),
    };
    QStringList names;
    for (const auto &i : sorted(input, Orderings::indexDisplayOrder))
        names.append(i.name);
    EXPECT_EQ(names, (QStringList{"zz_pk", "A_idx", "b_idx", "wide"}));
}

TEST_F(OrderingsTest, ValidationMessagesOrderedByColumnName)
{
    QList<QPair<QString, QString>> messages{{"email", "email is not valid"}, {"Age", "Age must be a number"}};
    std::stable_sort(messages.begin(), messages.end(),
                     [](const auto &a, const auto &b) { return Orderings::nameOrder(a.first, b.first); });
    EXPECT_EQ(messages.first().second, QStringLiteral("Age must be a number"));
}

TEST_F(OrderingsTest, UniqueColumnNamesBuildsOneObjectPerRow)
{
    // An empty name is filled in before repeats are counted: at position 1 it becomes column_1,
    // and the real column_1 after it is then a repeat and becomes column_1_2. A built name is not
    // kept clear of later ones: the second a becomes a_2 with 2, and the real a_2 then overwrites
    // it with 3, leaving two entries for three columns.
    const struct {
        const char *name;
        QStringList columns;
        QStringList row;
        QMap<QString, QString> object;
    } cases[] = {
        {"repeated names are numbered from 2",
         {"id", "name", "id", "id"},
         {"1", "Ann", "2", "3"},
         {{"id", "1"}, {"name", "Ann"}, {"id_2", "2"}, {"id_3", "3"}}},
        {"empty names are numbered by position from 1", {"", ""}, {"a", "b"}, {{"column_1", "a"}, {"column_2", "b"}}},
        {"an empty name and a real column_1", {"", "column_1"}, {"a", "b"}, {{"column_1", "a"}, {"column_1_2", "b"}}},
        {"blanks and case are kept", {"  ", "ID", "id"}, {"a", "b", "c"}, {{"  ", "a"}, {"ID", "b"}, {"id", "c"}}},
        {"missing cells are empty text", {"a", "b", "c"}, {"1"}, {{"a", "1"}, {"b", ""}, {"c", ""}}},
        {"extra cells are ignored", {"a"}, {"1", "2"}, {{"a", "1"}}},
        {"a suffix may meet a real name: the later cell wins", {"a", "a", "a_2"}, {"1", "2", "3"},
         {{"a", "1"}, {"a_2", "3"}}},
        {"no columns", {}, {"1"}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Orderings::uniqueColumnNames(c.columns, c.row), c.object);
        EXPECT_EQ(Orderings::uniqueColumnNames(c.columns, c.row), c.object);
    }
}

} // namespace
