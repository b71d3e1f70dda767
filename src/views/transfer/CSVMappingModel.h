#pragma once

#include <QAbstractTableModel>
#include <QStringList>

#include <optional>

// The CSV sheet's column mapping: one row per CSV column, its name, sample value and target
// badges beside the table column it fills. A table of rows drawn by delegates, so a file of a
// thousand columns costs no widget per column; choosing a target asks the sheet through
// targetChosen.
class CSVMappingModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { sourceColumn = 0, targetColumn = 1 };
    enum Role {
        nameRole = Qt::UserRole + 1,
        sampleRole,
        badgesRole,    // empty when the target names no column of the table
        targetRole,    // the mapped name, empty when skipped
        duplicateRole, // whether another CSV column maps to the same target
    };

    struct Row {
        QString name;
        QString sample;
        std::optional<QString> badges;
        QString target;
        bool duplicate = false;
    };

    using QAbstractTableModel::QAbstractTableModel;

    // Same number of rows: their texts change in place; another number: the rows are made anew.
    void setRows(QList<Row> rows);
    void setEnabled(bool enabled);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

signals:
    void targetChosen(int row, const QString &target);

private:
    QList<Row> m_rows;
    bool m_enabled = true;
};
