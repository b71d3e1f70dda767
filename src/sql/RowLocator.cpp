/*
 * Builds the SQL text that finds one shown row again, and the literals written into it; nothing
 * here runs a statement. Cells arrive as display text, so much of the code deals with values that
 * read alike but are stored differently. locateRow tries the primary key and unique indexes first
 * and falls back to the rowid or to all the shown columns, depending on the overload and what it
 * is given. The resulting conditions then go into the statements at the end, which count the
 * matches, limit a write to one row or compare the matching rows.
 */
#include "sql/RowLocator.h"

#include "sql/CellText.h"
#include "sql/SqlLiteral.h"
#include "sql/SqlText.h"
#include "sql/Orderings.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

// Serves both as the display text of a null cell and as the SQL keyword. A cell that holds the
// word NULL as text reads the same, which is why locateRow also offers looser conditions.
const QString nullText = QStringLiteral("NULL");

// A shown column that the all-columns locator compares, with the row's text there.
struct ComparedCell {
    QString column;
    QString text;
};

// The shown columns the all-columns locator keeps: those with a cell in the row whose declared
// type is not binary (a blob is shown as a placeholder, which matches nothing). Columns the
// structure does not know are kept.
QList<ComparedCell> comparedCells(const QStringList &columns, const QStringList &row,
                                  const QList<ColumnInfo> &structure)
{
    // Holds pointers into `structure`, so it must not outlive that list. Where two fields differ
    // only in letter case, the first one is kept.
    QHash<QString, const ColumnInfo *> byName;
    for (const ColumnInfo &column : structure) {
        const QString key = column.field.toLower();
        if (!byName.contains(key))
            byName.insert(key, &column);
    }
    QList<ComparedCell> cells;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        // A row shorter than the header simply has fewer cells to compare.
        if (i >= row.size())
            continue;
        const ColumnInfo *info = byName.value(columns.at(i).toLower(), nullptr);
        if (info && info->isBinaryType())
            continue;
        cells.append({columns.at(i), row.at(i)});
    }
    return cells;
}

QString equalsCondition(const QString &column, const QString &text)
{
    const QString name = RowLocator::quotedIdentifier(column);
    // A shown 5 may be stored as a number or as text, and a column without affinity does not treat
    // the two as equal. Listing both, as in IN ('5', 5), finds either.
    if (const std::optional<QString> number = RowLocator::numericLiteral(text))
        return name + QStringLiteral(" IN (") + RowLocator::sqlValueLiteral(text) + QStringLiteral(", ") + *number
            + QStringLiteral(")");
    return name + QStringLiteral(" = ") + RowLocator::sqlValueLiteral(text);
}

QString cellCondition(const ComparedCell &cell)
{
    // In SQL a comparison with = NULL is never true, so a null cell needs IS NULL to match at all.
    if (cell.text == nullText)
        return RowLocator::quotedIdentifier(cell.column) + QStringLiteral(" IS NULL");
    return equalsCondition(cell.column, cell.text);
}

QString joinedConditions(const QStringList &conditions)
{
    return conditions.join(QStringLiteral(" AND "));
}

// The list must not be empty, or WHERE would stand with nothing after it; the locators return none
// instead of an empty list for this reason.
QString whereClause(const QStringList &conditions)
{
    return QStringLiteral(" WHERE ") + joinedConditions(conditions);
}

} // namespace

// ---- Names and literals ----

QString RowLocator::quotedIdentifier(const QString &name)
{
    return SqlText::quoteIdentifier(name);
}

QString RowLocator::tableReference(const SidebarItem &item)
{
    return SqlText::qualifiedTableName(item.database, item.name);
}

// Everything but the exact word NULL is quoted, numbers included; the column's affinity then
// decides whether '5' is stored as a number.
QString RowLocator::sqlValueLiteral(const QString &text)
{
    if (text == nullText)
        return nullText;
    return SqlText::quoteText(text);
}

QString RowLocator::sqlValueLiteral(const QString &text, const ColumnInfo &column)
{
    // An empty text becomes NULL only where the column allows it; elsewhere it stays the empty
    // string.
    if (text.isEmpty() && isNullable(column))
        return nullText;
    return sqlValueLiteral(text);
}

std::optional<QString> RowLocator::numericLiteral(const QString &text)
{
    bool isNumber = false;
    const qint64 integer = text.toLongLong(&isNumber);
    // Only the plain spelling passes: 42 prints back as 42, while 042 and +42 also parse but print
    // back differently. Such texts must not be matched as numbers they do not read as.
    if (isNumber && QString::number(integer) == text)
        return text;
    const double real = text.toDouble(&isNumber);
    // The engine never stores NaN, so a cell reading "nan" is text.
    if (!isNumber || std::isnan(real) || CellText::fromReal(real) != text)
        return std::nullopt;
    QByteArray literal;
    SqlLiteral::appendReal(literal, real);
    return QString::fromLatin1(literal);
}

bool RowLocator::isNullable(const ColumnInfo &column)
{
    // Any other word, and an empty one, counts as not nullable.
    return column.null.toUpper() == QLatin1String("YES");
}

bool RowLocator::isAutoincrement(const ColumnInfo &column)
{
    const QString extra = column.extra.toLower();
    return extra.contains(QLatin1String("autoincrement")) || extra.contains(QLatin1String("auto_increment"));
}

bool RowLocator::isTextColumn(const ColumnInfo &column)
{
    // The engine's own rule for text affinity, plus the enumerations of other dialects, whose
    // values are words too.
    const QString type = column.type.toLower();
    // The first three are looked for anywhere, so VARCHAR(20) matches through char, while enum and
    // set must open the type, so that a type merely containing those letters is not caught.
    return type.contains(QLatin1String("char")) || type.contains(QLatin1String("clob"))
        || type.contains(QLatin1String("text")) || type.startsWith(QLatin1String("enum"))
        || type.startsWith(QLatin1String("set"));
}

namespace {

// A null the validator let through, typed in any letter case, on a column where the word
// cannot be meant as data.
bool isAcceptedTypedNull(const QString &value, const ColumnInfo &column)
{
    // On a nullable INTEGER column " null " means NULL; on a VARCHAR column the same text could be
    // data and is kept.
    return RowLocator::isNullable(column) && !RowLocator::isTextColumn(column)
        && value.trimmed().toUpper() == nullText;
}

} // namespace

bool RowLocator::updateWritesNull(const QString &value, const ColumnInfo &column)
{
    // The exact word NULL is taken as null on every column, text columns and those that are not
    // nullable included.
    if (value == nullText)
        return true;
    // A text of blanks alone also counts as empty here, whereas insertLiteral turns only a truly
    // empty text into NULL.
    if (value.trimmed().isEmpty() && isNullable(column))
        return true;
    return isAcceptedTypedNull(value, column);
}

QString RowLocator::updateLiteral(const QString &value, const ColumnInfo &column)
{
    return updateWritesNull(value, column) ? nullText : sqlValueLiteral(value);
}

QString RowLocator::updateLiteral(const QString &value, const ColumnInfo &column, std::optional<CellKind> oldKind)
{
    // Over a stored number, a typed 7 is written as 7 and not '7', so a column without affinity
    // keeps holding a number. The null check comes first because a null is never a number to
    // write; over any other old kind the text stays quoted.
    if (CellKinds::isNumber(oldKind) && !updateWritesNull(value, column)) {
        if (const std::optional<QString> number = numberLiteral(value))
            return *number;
    }
    return updateLiteral(value, column);
}

std::optional<QString> RowLocator::numberLiteral(const QString &text)
{
    // Only a text the stored number reads back as, digit for digit, is written as that number:
    // an integer beyond 64 bits, more digits than a double keeps, or a value past its range
    // would come back as other digits or as an infinity, so they stay the text typed.
    const std::optional<QString> literal = numericLiteral(text);
    // Testing the ending catches the overflowing literal with or without a minus sign.
    if (!literal || literal->endsWith(QLatin1String("9e999")))
        return std::nullopt;
    return literal;
}

// Predicts the kind the engine will store for a literal, and gives none wherever affinity might
// convert the value or the literal does not show its kind.
std::optional<CellKind> RowLocator::writtenKind(const QString &literal, const ColumnInfo &column)
{
    if (literal == nullText)
        return CellKind::null;
    // The engine's affinity rules, in its order. A column without a declared type is described
    // as TEXT, so text affinity and none look alike here: both keep a quoted text as text, and
    // a number is only written unquoted over a number, which a column of text affinity never
    // holds.
    const QString type = column.type.toLower();
    // Must come before the text test, since the engine looks for INT first: CHARINT has integer
    // affinity. Such a column turns '5' into a number but keeps 'abc' as text, so no kind is
    // promised.
    if (type.contains(QLatin1String("int")))
        return std::nullopt;
    const bool textOrNone = type.trimmed().isEmpty() || type.contains(QLatin1String("char"))
        || type.contains(QLatin1String("clob")) || type.contains(QLatin1String("text"))
        || type.contains(QLatin1String("blob"));
    // What is left has real or numeric affinity, which may convert the value too.
    if (!textOrNone)
        return std::nullopt;
    if (literal.startsWith(QLatin1Char('\'')))
        return CellKind::text;
    if (literal.startsWith(QLatin1String("X'")) || literal.startsWith(QLatin1String("CAST(")))
        return std::nullopt;
    // 42 is an integer, while 1.5 and 1e3 are reals. 9223372036854775808 has no point or exponent
    // but is one past the 64-bit range, and the engine reads such a literal as a real.
    const bool integral = !literal.contains(QLatin1Char('.')) && !literal.contains(QLatin1Char('e'))
        && !literal.contains(QLatin1Char('E'));
    bool fits = false;
    literal.toLongLong(&fits);
    return integral && fits ? CellKind::integer : CellKind::real;
}

QString RowLocator::insertLiteral(const QString &value, const ColumnInfo &column)
{
    // Comes first because the quoting below knows only the exact spelling NULL and would write a
    // typed null as text.
    if (isAcceptedTypedNull(value, column))
        return nullText;
    return sqlValueLiteral(value, column);
}

// ---- Conditions ----

namespace {

// The primary key and unique indexes, in the order a locator tries them.
QList<IndexInfo> keyIndexesInOrder(const QList<IndexInfo> &indexes)
{
    QList<IndexInfo> keys;
    for (const IndexInfo &index : indexes) {
        if (index.isPrimary || index.isUnique)
            keys.append(index);
    }
    // A stable sort keeps indexes that compare equal in the order given, so repeated calls with
    // the same list choose the same key.
    std::stable_sort(keys.begin(), keys.end(), Orderings::indexDisplayOrder);
    return keys;
}

// The conditions of the first key in display order whose every column is shown and gives a
// condition: `cellCondition(position)` is none where that cell cannot name the row.
template <typename CellCondition>
std::optional<QStringList> firstKeyConditions(const QStringList &columns, const QStringList &row,
                                              const QList<IndexInfo> &indexes, CellCondition cellCondition)
{
    const QList<IndexInfo> keys = keyIndexesInOrder(indexes);
    for (const IndexInfo &index : keys) {
        // An index without columns would pass the size test below with 0 of 0 and return no
        // conditions, which would name every row.
        if (index.columns.isEmpty())
            continue;
        QStringList conditions;
        for (const QString &indexColumn : index.columns) {
            // The name must match with its letter case; if the result shows it twice, the first
            // position is used.
            const qsizetype position = columns.indexOf(indexColumn);
            if (position < 0 || position >= row.size())
                break;
            const std::optional<QString> cell = cellCondition(position);
            if (!cell)
                break;
            conditions.append(*cell);
        }
        // Every break above leaves the list short, so equal sizes mean a complete key. With a key
        // on a and b where b is not shown, one condition of two was built and the next key is
        // tried.
        if (conditions.size() == index.columns.size())
            return conditions;
    }
    return std::nullopt;
}

} // namespace

std::optional<QStringList> RowLocator::rowLocatorConditions(const QStringList &columns, const QStringList &row,
                                                            const QList<IndexInfo> &indexes)
{
    return firstKeyConditions(columns, row, indexes, [&](qsizetype position) -> std::optional<QString> {
        // A unique index lets several rows hold NULL, so a null cell cannot name one row; this key
        // is dropped and the next one tried.
        if (row.at(position) == nullText)
            return std::nullopt;
        return equalsCondition(columns.at(position), row.at(position));
    });
}

// Widens the key's conditions to rows whose key may only read like the shown one. Each column
// matches by the usual equality, or by a stored text that goes on after the shown characters with
// a zero byte, or, when the cell reads as a blob placeholder, by any blob of that length.
std::optional<QStringList> RowLocator::lookalikeKeyConditions(const QStringList &columns, const QStringList &row,
                                                              const QList<IndexInfo> &indexes)
{
    // Serves as a gate only: when no key can name the row there is nothing to look alike, and the
    // loop below builds its own wider conditions.
    const std::optional<QStringList> exact = rowLocatorConditions(columns, row, indexes);
    if (!exact)
        return std::nullopt;
    // The key rowLocatorConditions chose: the first whose columns are all shown and not NULL.
    const QList<IndexInfo> keys = keyIndexesInOrder(indexes);
    static const QRegularExpression placeholder(QStringLiteral("^<BLOB (\\d+) bytes>$"));
    for (const IndexInfo &index : std::as_const(keys)) {
        QStringList conditions;
        for (const QString &indexColumn : index.columns) {
            const qsizetype position = columns.indexOf(indexColumn);
            if (position < 0 || position >= row.size() || row.at(position) == nullText)
                break;
            const QString &text = row.at(position);
            // A replacement character may stand for other stored bytes, so no byte prefix can be
            // built from this text. The whole search ends here, as going on to another key would
            // no longer match the one chosen above.
            if (text.contains(QChar::ReplacementCharacter))
                return std::nullopt;
            const QString name = quotedIdentifier(indexColumn);
            QByteArray prefix;
            // For a shown ab the prefix is the bytes 61 62 00, compared with the first 3 bytes of
            // the stored text. The size counts bytes and not characters, plus the zero. The
            // temporary array behind constData lives until this call returns, which is long
            // enough.
            SqlLiteral::appendBlob(prefix, text.toUtf8().append('\0').constData(), text.toUtf8().size() + 1);
            QString condition = QStringLiteral("(") + equalsCondition(indexColumn, text) + QStringLiteral(" OR (typeof(")
                + name + QStringLiteral(") = 'text' AND substr(CAST(") + name + QStringLiteral(" AS BLOB), 1, ")
                + QString::number(text.toUtf8().size() + 1) + QStringLiteral(") = ") + QString::fromLatin1(prefix)
                + QStringLiteral(")");
            const QRegularExpressionMatch blob = placeholder.match(text);
            // A cell reading "<BLOB 12 bytes>" could be that very text or a blob of 12 bytes, so
            // both are matched.
            if (blob.hasMatch())
                condition += QStringLiteral(" OR (typeof(") + name + QStringLiteral(") = 'blob' AND length(") + name
                    + QStringLiteral(") = ") + blob.captured(1) + QStringLiteral(")");
            // The outer parentheses are required: the conditions are joined with AND, which binds
            // more tightly than OR.
            conditions.append(condition + QStringLiteral(")"));
        }
        if (conditions.size() == index.columns.size() && !index.columns.isEmpty())
            return conditions;
    }
    return std::nullopt;
}

// The conditions describe the row's content and not its identity, so rows that are alike in the
// compared columns all match. Gives none when no cell is left to compare.
std::optional<QStringList> RowLocator::rowLocatorConditionsUsingAllColumns(const QStringList &columns,
                                                                           const QStringList &row,
                                                                           const QList<ColumnInfo> &structure)
{
    QStringList conditions;
    for (const ComparedCell &cell : comparedCells(columns, row, structure))
        conditions.append(cellCondition(cell));
    if (conditions.isEmpty())
        return std::nullopt;
    return conditions;
}

std::optional<RowLocator::Location> RowLocator::locateRow(const QStringList &columns, const QStringList &row,
                                                          const QList<IndexInfo> &indexes,
                                                          const std::optional<QList<ColumnInfo>> &allColumnsFallback)
{
    // A key needs neither the looser conditions nor the claim of covering the whole row, so both
    // stay empty and false.
    if (const std::optional<QStringList> byKey = rowLocatorConditions(columns, row, indexes))
        return Location{*byKey, {}, false};
    if (!allColumnsFallback)
        return std::nullopt;

    const QList<ComparedCell> cells = comparedCells(columns, row, *allColumnsFallback);
    if (cells.isEmpty())
        return std::nullopt;

    Location location;
    bool readsNull = false;
    QStringList compared;
    for (const ComparedCell &cell : cells) {
        location.conditions.append(cellCondition(cell));
        // The cell may be a real null or the word NULL stored as text. The strict list takes it as
        // null and the loose list accepts either.
        if (cell.text == nullText) {
            readsNull = true;
            const QString name = quotedIdentifier(cell.column);
            location.looseConditions.append(QStringLiteral("(") + name + QStringLiteral(" IS NULL OR ") + name
                                            + QStringLiteral(" = 'NULL')"));
        } else {
            // Cells that are not null go in unchanged, so the loose list is complete and can stand
            // in for the strict one.
            location.looseConditions.append(location.conditions.last());
        }
        compared.append(cell.column.toLower());
    }
    // Without a null cell both lists would be equal, so an empty loose list means there is no
    // second reading to try.
    if (!readsNull)
        location.looseConditions.clear();
    // True only when every column of the table was compared; a binary column was left out by
    // comparedCells and makes it false. The emptiness check is needed because all_of is true for
    // an empty structure.
    location.coversWholeRow = !allColumnsFallback->isEmpty()
        && std::all_of(allColumnsFallback->cbegin(), allColumnsFallback->cend(),
                       [&compared](const ColumnInfo &column) { return compared.contains(column.field.toLower()); });
    return location;
}

std::optional<QStringList> RowLocator::rowidConditions(const ExactCells &exact)
{
    // Both the number and the name are needed, since the condition uses the name as it is given.
    if (!exact.rowid || exact.rowidName.isEmpty())
        return std::nullopt;
    return QStringList{exact.rowidName + QStringLiteral(" = ") + QString::number(*exact.rowid)};
}

std::optional<RowLocator::Location> RowLocator::locateRow(const QStringList &columns, const QStringList &row,
                                                          const QList<IndexInfo> &indexes,
                                                          const std::optional<QList<ColumnInfo>> &allColumnsFallback,
                                                          const ExactCells &exact, bool allowRowid,
                                                          bool *lackedExactValue)
{
    bool lacked = false;
    // Each return goes through here so that the flag is set on every path. A value that was not
    // known exactly is reported only when no location was found: if another key or the rowid made
    // up for it, the caller hears nothing of it.
    const auto finish = [&](std::optional<Location> location) {
        if (lackedExactValue)
            *lackedExactValue = !location && lacked;
        return location;
    };
    // The condition of one shown cell; none when its value is not known exactly or is NULL
    // where NULL cannot name the row.
    const auto condition = [&](qsizetype position, bool nullUsable) -> std::optional<QString> {
        const QString name = quotedIdentifier(columns.at(position));
        // An entry for the position overrides the shown text. Its literal is compared alone,
        // without the second spelling equalsCondition adds; an empty literal means the value is
        // unknown.
        const auto found = exact.inexact.constFind(int(position));
        if (found != exact.inexact.cend()) {
            if (found->literal.isEmpty()) {
                lacked = true;
                return std::nullopt;
            }
            return name + QStringLiteral(" = ") + found->literal;
        }
        const QString &text = row.at(position);
        if (text == nullText)
            return nullUsable ? std::optional(name + QStringLiteral(" IS NULL")) : std::nullopt;
        return equalsCondition(columns.at(position), text);
    };

    // Null is refused here for the same reason as in rowLocatorConditions, but accepted in the
    // all-columns pass below, where it is one condition among others.
    if (const std::optional<QStringList> byKey
        = firstKeyConditions(columns, row, indexes, [&](qsizetype position) { return condition(position, false); }))
        return finish(Location{*byKey, {}, false});

    // The rowid names the row; the shown values known exactly go with it, so a row changed
    // behind the page (or renumbered by a VACUUM) is not found rather than written over.
    const std::optional<QStringList> byRowid = allowRowid ? rowidConditions(exact) : std::nullopt;
    // Past this point at least one of the two is present, which the later use of
    // allColumnsFallback relies on.
    if (!byRowid && !allColumnsFallback)
        return finish(std::nullopt);

    Location location;
    QStringList compared;
    if (allColumnsFallback) {
        // Cells without a usable value are left out instead of ending the search. Unlike
        // comparedCells, this does not look at the declared type: a binary column is compared
        // whenever its cell yields a condition.
        for (qsizetype i = 0; i < columns.size() && i < row.size(); ++i) {
            const std::optional<QString> cell = condition(i, true);
            if (!cell)
                continue;
            location.conditions.append(*cell);
            // Only columns really compared are recorded, so one that was left out keeps
            // coversWholeRow false.
            compared.append(columns.at(i).toLower());
        }
    }
    if (byRowid) {
        // The rowid alone is enough, so this location is valid even when no shown cell could be
        // added to it.
        location.conditions = *byRowid + location.conditions;
        return finish(location);
    }
    if (location.conditions.isEmpty())
        return finish(std::nullopt);
    // Reached only without a rowid, so the fallback structure is known to be there.
    location.coversWholeRow = !allColumnsFallback->isEmpty()
        && std::all_of(allColumnsFallback->cbegin(), allColumnsFallback->cend(),
                       [&compared](const ColumnInfo &column) { return compared.contains(column.field.toLower()); });
    return finish(location);
}

// ---- The guarded single-row write ----

QString RowLocator::countStatement(const SidebarItem &item, const QStringList &conditions)
{
    // Uses the same conditions as the write, so the count tells whether they match no row, one row
    // or several.
    return QStringLiteral("SELECT COUNT(*) FROM ") + tableReference(item) + whereClause(conditions);
}

// The statement must come without a WHERE clause of its own and act on the same table as `item`,
// because the conditions are appended to it and the subquery reads from the item.
QString RowLocator::singleRowStatement(const QString &statement, const SidebarItem &item,
                                       const QStringList &conditions, LimitForm form, const QString &rowidName)
{
    switch (form) {
    // SQLite accepts LIMIT on UPDATE and DELETE only when built with that option, hence the other
    // forms.
    case LimitForm::limitClause:
        return statement + whereClause(conditions) + QStringLiteral(" LIMIT 1");
    // Gives, for example, UPDATE t SET a = 1 WHERE rowid IN (SELECT rowid FROM t WHERE … LIMIT 1).
    // The limit sits in the SELECT, where it is always allowed.
    case LimitForm::rowidSubquery:
        return statement + QStringLiteral(" WHERE ") + rowidName + QStringLiteral(" IN (SELECT ") + rowidName
            + QStringLiteral(" FROM ") + tableReference(item) + whereClause(conditions) + QStringLiteral(" LIMIT 1)");
    // Nothing caps the write in this form: it touches every row the conditions match.
    case LimitForm::none:
        break;
    }
    return statement + whereClause(conditions);
}

// A result of 1 means that all the matching rows hold the same values in the given columns. The
// column list must not be empty, or the inner SELECT would have nothing to select.
QString RowLocator::distinctValuesCountStatement(const SidebarItem &item, const QStringList &tableColumns,
                                                const QStringList &conditions)
{
    QStringList values;
    for (const QString &column : tableColumns) {
        const QString name = quotedIdentifier(column);
        // The cast compares bytes, so a NOCASE collation does not merge a and A. The type goes
        // along because the number 1 and the text '1' give the same bytes.
        values.append(QStringLiteral("typeof(") + name + QStringLiteral("), CAST(") + name + QStringLiteral(" AS BLOB)"));
    }
    return QStringLiteral("SELECT COUNT(*) FROM (SELECT DISTINCT ") + values.join(QStringLiteral(", "))
        + QStringLiteral(" FROM ") + tableReference(item) + whereClause(conditions) + QStringLiteral(")");
}

// A real column of one of these names hides the engine's own, whatever its letter case: with a
// column RowID the answer is _rowid_. None is left when all three are taken. The column names
// alone do not show whether the table has a rowid at all.
std::optional<QString> RowLocator::rowidName(const QStringList &tableColumns)
{
    for (const QString &candidate : {QStringLiteral("rowid"), QStringLiteral("_rowid_"), QStringLiteral("oid")}) {
        const bool shadowed = std::any_of(tableColumns.cbegin(), tableColumns.cend(), [&candidate](const QString &c) {
            return c.compare(candidate, Qt::CaseInsensitive) == 0;
        });
        if (!shadowed)
            return candidate;
    }
    return std::nullopt;
}
