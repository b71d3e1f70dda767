#pragma once

#include <QString>

#include <optional>

// What the production safeguards' preflight knows about one statement that deletes or rewrites
// rows before it runs: the statements that count and show the rows it would touch.
struct ProductionQueryPlan {
    // dropColumn: ALTER TABLE … DROP [COLUMN]. replace: REPLACE INTO and INSERT OR REPLACE.
    // upsert: INSERT … ON CONFLICT … DO UPDATE. UPDATE OR REPLACE is an update.
    enum class Kind { update, delete_, dropTable, dropView, dropColumn, replace, upsert };

    Kind kind = Kind::update;
    bool hasWhereClause = false; // read for UPDATE and DELETE only
    // Counts the rows the statement would touch. None when the statement could not be read
    // with confidence: such a statement is never taken as small enough to run unasked.
    std::optional<QString> countSQL;
    std::optional<QString> previewSQL; // shows up to 100 of them
    std::optional<qint64> statementLimit;

    friend bool operator==(const ProductionQueryPlan &, const ProductionQueryPlan &) = default;

    // Reads the statement with the engine's tokens, so quoted text and comments never count
    // as syntax, and looks past a leading WITH clause, which the count and the preview keep.
    // Only UPDATE and DELETE are ever counted: which existing rows a REPLACE or an upsert
    // overwrites depends on every unique index of the table and its collation, which the text
    // does not show. Nothing for statements of other kinds.
    static std::optional<ProductionQueryPlan> forStatement(const QString &statement);
};
