#pragma once

#include "models/CellKind.h"
#include "models/ColumnInfo.h"
#include "models/InexactCell.h"
#include "models/IndexInfo.h"
#include "models/QueryResult.h"
#include "models/SidebarItem.h"
#include "sql/ForeignKeyListing.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// How one row the user sees is written to: the SQL literals of cell texts, the WHERE
// conditions that address the row, and the statements of a guarded single-row UPDATE or DELETE
// (the view model runs them on the worker).
//
// Cell texts follow the cell-text convention: the exact text "NULL" stands for SQL NULL. Every
// value is written as a text literal, never as a bound parameter, and a backslash is an
// ordinary character.
struct RowLocator {
    // ---- Names and literals ----

    // `name` with every backtick doubled.
    static QString quotedIdentifier(const QString &name);
    // `schema`.`name` of the item's own schema.
    static QString tableReference(const SidebarItem &item);
    // NULL for the exact text "NULL", else the text in single quotes (inner quotes doubled).
    static QString sqlValueLiteral(const QString &text);
    // As above, except that a text without any characters is NULL on a nullable column.
    static QString sqlValueLiteral(const QString &text, const ColumnInfo &column);

    // The number a cell text shows, as an SQL literal, when the grid shows that number exactly
    // so: an integer in its plain digits, or a real as CellText writes it ("1.5", "1e+16").
    // None for any other text ("01", "1.50", " 1").
    static std::optional<QString> numericLiteral(const QString &text);

    static bool isNullable(const ColumnInfo &column);
    static bool isAutoincrement(const ColumnInfo &column);
    // Whether the declared type stores text, so a typed word "null" is data rather than NULL.
    static bool isTextColumn(const ColumnInfo &column);

    // Whether an edited value is written as NULL by an UPDATE: blank on a nullable column, the
    // exact text "NULL", or a null the validator accepted on a nullable column that does not
    // hold text (typed in any letter case).
    static bool updateWritesNull(const QString &value, const ColumnInfo &column);
    // The SET value of an edited value: NULL as above, else the untrimmed text as a literal.
    static QString updateLiteral(const QString &value, const ColumnInfo &column);
    // As above for a cell whose stored value was of `oldKind`: a number stays a number when the
    // new text is one (numberLiteral), so a column without type affinity does not turn it
    // into text; anything else is written as above.
    static QString updateLiteral(const QString &value, const ColumnInfo &column, std::optional<CellKind> oldKind);
    // A typed text as an unquoted number literal, when the number stored reads back as exactly
    // that text (numericLiteral, finite values only): "12", "2.5", "1e+16". None for any other
    // text, so "007", "+7", "1e3", 2^64 or "0.10000000000000000001" stay the text typed.
    static std::optional<QString> numberLiteral(const QString &text);
    // What an UPDATE with the literal of updateLiteral leaves stored in the column, when that
    // follows from the literal and the column's declared type alone (a number literal being
    // written only over a number).
    static std::optional<CellKind> writtenKind(const QString &literal, const ColumnInfo &column);
    // The VALUES entry of a new row: sqlValueLiteral(value, column), and NULL also for an
    // accepted null on a nullable column that does not hold text.
    static QString insertLiteral(const QString &value, const ColumnInfo &column);

    // ---- Conditions ----

    // From the first usable primary key or unique index (primary first, then fewer columns,
    // then by name): one "`column` = 'value'" per index column. An index is unusable when one
    // of its columns is not shown or the row shows NULL there. None when no index is usable.
    //
    // A cell showing a number is compared with the text and the number both,
    // "`column` IN ('1', 1)": the grid shows the integer 1 and the text '1' alike, and a column
    // without type affinity keeps them apart, so a text literal alone would miss a stored
    // number. Where the column has affinity, both forms name the same value. The page holds
    // only texts, so the stored type is not known here; when both kinds are present, the count
    // before the write sees two rows and refuses.
    static std::optional<QStringList> rowLocatorConditions(const QStringList &columns, const QStringList &row,
                                                           const QList<IndexInfo> &indexes);
    // For a row known by its texts alone (a query result): the conditions of
    // rowLocatorConditions widened to every stored value the grid shows alike, so the guard can
    // tell when another row reads the same: a text the shown one is the start of up to a NUL, a
    // BLOB of the size a placeholder names. None when no key is usable, or when a key cell holds
    // U+FFFD, which stands for bytes no condition can name.
    static std::optional<QStringList> lookalikeKeyConditions(const QStringList &columns, const QStringList &row,
                                                             const QList<IndexInfo> &indexes);
    // From every shown column that is not of a binary type: "= 'value'" (or the IN form of a
    // number, as above), or "IS NULL" for a NULL cell. None when no column is left.
    static std::optional<QStringList> rowLocatorConditionsUsingAllColumns(const QStringList &columns,
                                                                          const QStringList &row,
                                                                          const QList<ColumnInfo> &structure);

    // A row located for a write, with what the guard needs to know about the conditions.
    struct Location {
        QStringList conditions;
        // The same conditions with each "IS NULL" widened to also match the text 'NULL', which
        // the grid shows the same way: when they match more rows than `conditions`, the user
        // cannot have told the rows apart; when they alone match, and just one row, that row is
        // the one the user saw. Empty when no cell reads NULL.
        QStringList looseConditions;
        // Every column of the table took part, so rows matching all of them read alike in
        // everything the table holds; when they are also stored alike (checked before the
        // write), writing to any one of them is what the user meant.
        bool coversWholeRow = false;
        friend bool operator==(const Location &, const Location &) = default;
    };
    // The key locator, or, when `allColumnsFallback` is given and no key is usable, the locator
    // over all shown columns checked against that structure.
    static std::optional<Location> locateRow(const QStringList &columns, const QStringList &row,
                                             const QList<IndexInfo> &indexes,
                                             const std::optional<QList<ColumnInfo>> &allColumnsFallback);

    // What a page read knows of one row beyond its cell texts (TableData).
    struct ExactCells {
        QHash<int, InexactCell> inexact; // by position in the row
        std::optional<qint64> rowid;
        QString rowidName; // the name the rowid was read as
        friend bool operator==(const ExactCells &, const ExactCells &) = default;
    };
    // The same for a row read with a page, comparing only values known exactly: a cell whose
    // text does not name its value is compared by its exact literal, or not at all when the
    // page could not keep one. The key first (when every key cell is known exactly), then the
    // rowid read with the page (when `allowRowid`) together with the shown columns known
    // exactly, then those columns alone.
    // `lackedExactValue`, when given, tells whether a value not known exactly stood in the way.
    static std::optional<Location> locateRow(const QStringList &columns, const QStringList &row,
                                             const QList<IndexInfo> &indexes,
                                             const std::optional<QList<ColumnInfo>> &allColumnsFallback,
                                             const ExactCells &exact, bool allowRowid,
                                             bool *lackedExactValue = nullptr);
    // A single condition naming the row by its rowid, when the page read one.
    static std::optional<QStringList> rowidConditions(const ExactCells &exact);

    // ---- The guarded single-row write ----

    // How the statement is kept to one row.
    enum class LimitForm {
        limitClause,   // "… WHERE … LIMIT 1", on engines built with UPDATE/DELETE LIMIT
        rowidSubquery, // "… WHERE rowid IN (SELECT rowid FROM … WHERE … LIMIT 1)"
        none,          // "… WHERE …": only when exactly one row matches
    };

    struct SingleRowWrite {
        SidebarItem item;
        QString statement; // "UPDATE <table> SET …" or "DELETE FROM <table>", without WHERE
        Location location;
        // The table's column names, so a column called rowid is not taken for the row id;
        // read from the table when empty.
        QStringList tableColumns;
        // Whether the engine accepts UPDATE/DELETE … LIMIT, when already known for the open
        // connection; asked with PRAGMA compile_options otherwise.
        std::optional<bool> limitSupported;
        // The ways the keys' actions reach other rows from the row written, each checked just
        // before the statement for rows to reach (ForeignKeyListing::referringRowsExist).
        QList<QList<ForeignKeyListing::Link>> reachChains;
    };

    struct SingleRowOutcome {
        enum class Status {
            ran,        // the statement ran; `result` holds its outcome (an SQL error included)
            notFound,   // no row matched, or the statement changed none
            ambiguous,  // several rows matched that the user could not tell apart
        };
        Status status = Status::ran;
        QueryResult result;
        qint64 matchingRows = 0; // what the count found (the wider count for `ambiguous`)
        std::optional<bool> limitSupported; // when the engine was asked, or told
        QString sql; // the statement as run (empty when none ran)
        // For each of the write's reach chains, whether rows were there to reach when the
        // statement ran; empty when it did not run.
        QList<bool> reached;
    };

    // "SELECT COUNT(*) FROM <table> WHERE <conditions>"
    static QString countStatement(const SidebarItem &item, const QStringList &conditions);
    // How many distinct rows the conditions match when every column's storage class and bytes
    // count, so rows that only read alike are told apart.
    static QString distinctValuesCountStatement(const SidebarItem &item, const QStringList &tableColumns,
                                                const QStringList &conditions);
    // The statement with its WHERE and the limit form; `rowidName` names the row id for the
    // subquery form.
    static QString singleRowStatement(const QString &statement, const SidebarItem &item,
                                      const QStringList &conditions, LimitForm form,
                                      const QString &rowidName = QStringLiteral("rowid"));
    // The first of rowid, _rowid_ and oid that no column of the table is called (letter case
    // ignored), or none when the table shadows all three.
    static std::optional<QString> rowidName(const QStringList &tableColumns);
};
