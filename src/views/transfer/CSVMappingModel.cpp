/*
 * Presents the mapping from CSV columns to table columns as a flat table with one row per CSV
 * column. Rows come in through setRows, and data derives the texts and colours from them. An edit
 * is not stored: setData emits targetChosen, and the new target shows once setRows delivers it.
 */
#include "views/transfer/CSVMappingModel.h"


#include "views/common/PlainTexts.h"
#include <QColor>

void CSVMappingModel::setRows(QList<Row> rows)
{
    // A different row count needs a full reset, which makes views drop their selection. With an
    // equal count dataChanged is enough and the selection survives.
    if (rows.size() != m_rows.size()) {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
        return;
    }
    m_rows = std::move(rows);
    // With three rows the range ends at row 2, column 1. An empty list has no last row to name, so
    // nothing is emitted.
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, 0), index(int(m_rows.size()) - 1, 1));
}

void CSVMappingModel::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    // flags depends on m_enabled, and this signal makes the views ask again.
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, 0), index(int(m_rows.size()) - 1, 1));
}

int CSVMappingModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int CSVMappingModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant CSVMappingModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case nameRole:
        return row.name;
    case sampleRole:
        return row.sample;
    case badgesRole:
        return row.badges.value_or(QString());
    case targetRole:
        return row.target;
    case duplicateRole:
        return row.duplicate;
    case Qt::BackgroundRole:
        return row.duplicate ? QVariant(QColor(255, 59, 48, 36)) : QVariant();
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        if (index.column() == sourceColumn) {
            QString text = row.name + QLatin1Char('\n') + row.sample;
            if (row.badges)
                text += QLatin1Char('\n') + *row.badges;
            return text;
        }
        // An empty target means the column is skipped. Display gets a readable text for it, while
        // EditRole below returns the empty string itself.
        return row.target.isEmpty() ? QStringLiteral("Skip This Column") : row.target;
    case Qt::EditRole:
        return index.column() == targetColumn ? QVariant(row.target) : QVariant();
    case Qt::ToolTipRole:
        return index.column() == targetColumn ? QVariant() : QVariant(PlainTexts::toolTip(row.name));
    default:
        return {};
    }
}

// Returns true once the choice has been passed on, although m_rows is still unchanged.
bool CSVMappingModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.column() != targetColumn || index.row() >= m_rows.size())
        return false;
    emit targetChosen(index.row(), value.toString());
    return true;
}

Qt::ItemFlags CSVMappingModel::flags(const QModelIndex &index) const
{
    // While disabled, cells can be neither selected nor edited.
    if (!index.isValid() || !m_enabled)
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == targetColumn)
        flags |= Qt::ItemIsEditable;
    return flags;
}

QVariant CSVMappingModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return section == sourceColumn ? QStringLiteral("CSV Column") : QStringLiteral("Table Column");
    return {};
}
