/*
 * Feeds a view from rows of strings, with data columns shifted one to the right so that table
 * column 0 can hold computed row numbers. Setters store new content and announce it: new rows or
 * columns through a full model reset, kinds, titles and the row offset through narrower change
 * signals, and only when the value differs. The view then pulls through data(), headerData() and
 * flags(), where cell lookups subtract the shift and go through cellText(), which does the bounds
 * checks. The cell selection is a set shared by pointer and read on each query, so changing it
 * sends no signal from here.
 */
#include "views/grid/DataGridTableModel.h"

#include "views/grid/DataGridColors.h"

#include "models/CellKind.h"

#include <QApplication>
#include <QWidget>

DataGridTableModel::DataGridTableModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

// Kinds and the row-number offset survive this call, so a caller with new ones sets them
// separately. The reset also makes attached views drop their row selection, which has to be
// applied again afterwards.
void DataGridTableModel::reset(const QStringList &columns, const QList<QStringList> &rows)
{
    beginResetModel();
    m_columns = columns;
    m_titles = columns;
    m_rows = rows;
    endResetModel();
}

void DataGridTableModel::setRows(const QList<QStringList> &rows)
{
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

void DataGridTableModel::setCellKinds(const QList<QByteArray> &kinds)
{
    if (kinds == m_kinds)
        return;
    m_kinds = kinds;
    // With 10 rows and 3 columns the range runs from (0, 1) to (9, 3), leaving out the row
    // numbers. An empty table has no valid corner indexes to send.
    if (!m_rows.isEmpty() && !m_columns.isEmpty())
        emit dataChanged(index(0, 1), index(int(m_rows.size()) - 1, int(m_columns.size())),
                         {Qt::ForegroundRole, Qt::AccessibleDescriptionRole});
}

void DataGridTableModel::setTitles(const QStringList &titles)
{
    if (titles == m_titles)
        return;
    m_titles = titles;
    if (!m_columns.isEmpty())
        emit headerDataChanged(Qt::Horizontal, 1, int(m_columns.size()));
}

void DataGridTableModel::setRowNumberOffset(int offset)
{
    if (offset == m_rowNumberOffset)
        return;
    m_rowNumberOffset = offset;
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, 0), index(int(m_rows.size()) - 1, 0), {Qt::DisplayRole});
}

void DataGridTableModel::setEditable(bool editable)
{
    m_editable = editable;
}

std::optional<int> DataGridTableModel::dataColumn(int tableColumn) const
{
    // The upper bound is inclusive because of the shift: with 3 columns, 1 to 3 give 0 to 2, while
    // 0 and 4 give none.
    if (tableColumn < 1 || tableColumn > m_columns.size())
        return std::nullopt;
    return tableColumn - 1;
}

// The pointer leads into m_rows and is good only until the rows are next replaced. Null means a
// missing cell, as in a short row, which differs from an empty text.
const QString *DataGridTableModel::cellText(int row, int dataColumn) const
{
    if (row < 0 || row >= m_rows.size() || dataColumn < 0)
        return nullptr;
    const QStringList &cells = m_rows.at(row);
    if (dataColumn >= cells.size())
        return nullptr;
    return &cells.at(dataColumn);
}

bool DataGridTableModel::isNullCell(int row, int dataColumn) const
{
    const QString *text = cellText(row, dataColumn);
    if (!text || *text != QLatin1String("NULL"))
        return false;
    // A kind known to be anything but NULL makes the text ordinary, the text 'NULL' included.
    const std::optional<CellKind> kind = CellKinds::at(m_kinds, row, dataColumn);
    // The text was checked first, so a kind of null alone does not make a cell NULL; without a
    // kind the text decides.
    return !kind || *kind == CellKind::null;
}

bool DataGridTableModel::isCellSelected(int row, int dataColumn) const
{
    return m_selectedCells && !m_selectedCells->isEmpty() && m_selectedCells->contains({row, dataColumn});
}

std::optional<QColor> DataGridTableModel::textColor(const QModelIndex &index, const QPalette &palette) const
{
    if (index.column() == 0)
        return DataGridColors::secondaryText(palette);
    if (isNullCell(index.row(), index.column() - 1))
        return DataGridColors::tertiaryText(palette);
    return std::nullopt;
}

int DataGridTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int DataGridTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size()) + 1;
}

QVariant DataGridTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case Qt::AccessibleTextRole:
        if (index.column() == 0)
            return rowNumberText(index.row());
        if (const QString *text = cellText(index.row(), index.column() - 1))
            return *text;
        return {};
    case Qt::ForegroundRole:
        // m_paletteSource becomes null by itself when its widget is destroyed, and the application
        // palette steps in.
        if (auto color = textColor(index, m_paletteSource ? m_paletteSource->palette() : QApplication::palette()))
            return *color;
        return {};
    case Qt::AccessibleDescriptionRole:
        // A screen reader hears the NULL marker told apart from a text that reads "NULL".
        if (index.column() > 0 && isNullCell(index.row(), index.column() - 1))
            return QStringLiteral("SQL NULL");
        return {};
    case CellSelectedRole:
        return index.column() > 0 && isCellSelected(index.row(), index.column() - 1);
    default:
        return {};
    }
}

QVariant DataGridTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // A section equal to the column count is still valid, being the last data column.
    if (orientation != Qt::Horizontal || section < 0 || section > m_columns.size())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return section == 0 ? QString() : m_titles.value(section - 1);
    case Qt::AccessibleTextRole:
        // The row numbers' header shows nothing, but a screen reader names the column it heads.
        return section == 0 ? rowNumberHeaderName() : m_titles.value(section - 1);
    case ColumnIdentifierRole:
        // Built from the position, not the name, so columns with equal names keep distinct
        // identifiers; section 3 gives "2".
        return section == 0 ? QStringLiteral("_sqlitetindle_row_header") : QString::number(section - 1);
    default:
        return {};
    }
}

Qt::ItemFlags DataGridTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    // A cell absent from a short row stays read-only, since there is no stored text to edit.
    if (m_editable && index.column() > 0 && cellText(index.row(), index.column() - 1))
        result |= Qt::ItemIsEditable;
    return result;
}
