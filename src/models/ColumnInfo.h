#pragma once

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

// One column as the structure views show it. Identified by a fresh id per value; no equality.
struct ColumnInfo {
    QUuid id = QUuid::createUuid();
    QString field;
    QString type; // declared type, "TEXT" when the declaration has none
    QString null; // "YES" or "NO"
    QString key; // "PRI", "UNI" or empty
    std::optional<QString> defaultValue;
    QString extra;
    int hiddenCode = 0; // SQLite's code: 0 ordinary, 1 hidden, 2 generated virtual, 3 generated stored
    // The column is the table's rowid under another name (the single INTEGER PRIMARY KEY of a
    // table with a rowid), so a new row may leave it to the engine to number.
    bool isRowidAlias = false;

    // Whether an INSERT may give the column a value: the engine computes a generated column's
    // value itself and refuses one, and a hidden column of a virtual table is its module's.
    bool isInsertable() const { return isInsertableCode(hiddenCode); }
    static bool isInsertableCode(int hiddenCode) { return hiddenCode == 0; }

    // `extra` and the hidden/generated note, joined with ", ".
    QString displayExtra() const;
    // Whether the declared type names a binary type ("blob", "binary" or "bytea" anywhere).
    bool isBinaryType() const;
    // Whether the engine computes the column's value (generated, virtual or stored).
    bool isGenerated() const { return hiddenCode == 2 || hiddenCode == 3; }
};

// The entry of `structure` for a column of a page or result: the exact name first, then the name
// with letter case ignored (a page header may be spelt differently from the declaration).
std::optional<ColumnInfo> columnNamed(const QList<ColumnInfo> &structure, const QString &name);
