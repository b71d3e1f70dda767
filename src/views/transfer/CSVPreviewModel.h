#pragma once

#include <QAbstractTableModel>
#include <QStringList>

// The few rows the CSV sheet previews, each CSV column headed by its name over the table
// column it fills (or "Skipped").
class CSVPreviewModel : public QAbstractTableModel {
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;

    void setContent(QStringList headings, QList<QStringList> rows);
    // Only the headings changed (a new target): the rows stay.

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QStringList m_headings;
    QList<QStringList> m_rows;
};
