#pragma once

#include "models/CSVImportDuplicateHandling.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The INSERT statements a CSV import writes its rows with, for one target table and the chosen
// duplicate handling. "Skip" inserts with ON CONFLICT DO NOTHING rather than OR IGNORE, so NOT
// NULL and CHECK failures still fail the import. "Replace" updates the imported columns of the
// row a new row collides with (ON CONFLICT DO UPDATE, SQLite 3.35 or later) rather than OR
// REPLACE's delete and insert, which would empty the columns the file does not carry, delete the
// row's children through ON DELETE CASCADE and run its delete triggers.
class CSVInsertStatement {
public:
    using Rows = QList<QList<std::optional<QString>>>;

    CSVInsertStatement(const QString &database, const QString &table, const QStringList &columns,
                       CSVImportDuplicateHandling handling);

    // One row of "?" parameters: what a local connection prepares once and steps per row.
    QString parameterized() const;
    // The rows as one multi-row statement of text literals (a none value is NULL): what a remote
    // connection receives per batch.
    QString literals(const Rows &rows) const;

    // "SELECT count(*) FROM <table>": what the import compares before and after to tell inserted
    // rows from replaced ones.
    static QString rowCount(const QString &database, const QString &table);

private:
    QString m_head; // "INSERT … INTO <table> (<columns>) VALUES "
    QString m_tail; // the duplicate clause, if any
    qsizetype m_columnCount = 0;
};
