#pragma once

#include "models/ColumnInfo.h"

#include <QAbstractTableModel>

// The columns grid of the Structure mode: one row per column of the selected item, in table
// order, with Field, Type, Null, Key, Default, Extra and an empty trailing column.
class StructureColumnsModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { field, type, null, key, defaultValue, extra, spacer, columnCount_ };
    // The upper-cased key class ("PRI", "UNI", "MUL" or empty) of a row.
    static constexpr int KeyClassRole = Qt::UserRole + 1;

    explicit StructureColumnsModel(QObject *parent = nullptr);

    void setColumns(const QList<ColumnInfo> &columns);
    const QList<ColumnInfo> &columns() const { return m_columns; }
    int rowOf(const QUuid &id) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    static QString keyClass(const ColumnInfo &column);
    // The width a grid gives `column`, padding included; the header asks for the same.
    static int columnWidth(int column);

private:
    QList<ColumnInfo> m_columns;
};
