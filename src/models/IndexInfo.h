#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// One index of a table.
struct IndexInfo {
    QString id;
    QString name;
    QStringList columns; // in index order
    bool isUnique = false;
    QString type; // label of the index kind, shown as a badge
    bool isPrimary = false;

    friend bool operator==(const IndexInfo &, const IndexInfo &) = default;
};

inline size_t qHash(const IndexInfo &index, size_t seed = 0)
{
    seed = qHashMulti(seed, index.id, index.name, index.columns.size());
    for (const QString &column : index.columns)
        seed = qHashMulti(seed, column);
    return qHashMulti(seed, index.isUnique, index.type, index.isPrimary);
}
