/*
 * Serves a read-only text grid to a view: one call replaces headings and rows together, and the
 * number of columns follows the headings, so a row may hold fewer or more fields than there are
 * columns.
 */
#include "views/transfer/CSVPreviewModel.h"

#include <QFont>
#include <QFontDatabase>

void CSVPreviewModel::setContent(QStringList headings, QList<QStringList> rows)
{
    // Both lists change inside one reset, so a view never pairs new headings with old rows.
    beginResetModel();
    m_headings = std::move(headings);
    m_rows = std::move(rows);
    endResetModel();
}

int CSVPreviewModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int CSVPreviewModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_headings.size());
}

QVariant CSVPreviewModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const QStringList &row = m_rows.at(index.row());
    // A short row reads as empty text: with three headings and a row of two fields, column 2 is
    // blank.
    const QString value = index.column() < row.size() ? row.at(index.column()) : QString();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return value;
    case Qt::FontRole:
        return QFontDatabase::systemFont(QFontDatabase::FixedFont);
    default:
        return {};
    }
}

QVariant CSVPreviewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        && section >= 0 && section < m_headings.size())
        return m_headings.at(section);
    if (orientation == Qt::Vertical && role == Qt::DisplayRole)
        return section + 1;
    return {};
}
