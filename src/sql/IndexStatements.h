#pragma once

#include <QString>
#include <QStringList>

// Creating and dropping an index. The index is named in its schema (an empty schema means main);
// the table it is on is not, because the engine puts an index in its table's schema.
struct IndexStatements {
    static QString create(const QString &database, const QString &table, const QString &index, bool unique,
                          const QStringList &columns);
    static QString drop(const QString &database, const QString &index);
};
