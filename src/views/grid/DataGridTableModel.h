#pragma once

#include "views/grid/CellCoordinate.h"

#include <QAbstractTableModel>
#include <QByteArray>
#include <QColor>
#include <QList>
#include <QPalette>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <optional>

class QWidget;

// The grid's rows as a virtual table: column 0 numbers the rows, column c + 1 shows data column c.
// Cells are read straight from the stored rows; nothing is copied or formatted per cell.
class DataGridTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    // Answers whether a data cell belongs to the grid's own cell selection (not the row selection).
    static constexpr int CellSelectedRole = Qt::UserRole + 1;
    // The table column's identifier: the row-number column's fixed one, else the data column's
    // index as decimal text.
    static constexpr int ColumnIdentifierRole = Qt::UserRole + 2;

    explicit DataGridTableModel(QObject *parent = nullptr);

    const QStringList &columns() const { return m_columns; }
    const QList<QStringList> &rows() const { return m_rows; }
    int rowNumberOffset() const { return m_rowNumberOffset; }

    // Replaces columns and rows in one reset; titles fall back to the bare names.
    void reset(const QStringList &columns, const QList<QStringList> &rows);
    // Replaces the rows, keeping the columns and their titles.
    void setRows(const QList<QStringList> &rows);
    // The cells' kinds, parallel to the rows (CellKind bytes); a cell without one is NULL when
    // its text is exactly "NULL".
    void setCellKinds(const QList<QByteArray> &kinds);
    void setTitles(const QStringList &titles);
    void setRowNumberOffset(int offset);
    void setEditable(bool editable);
    // The grid's cell selection, read when cells are drawn; the set outlives the model.
    void setSelectedCells(const QSet<CellCoordinate> *cells) { m_selectedCells = cells; }
    // The widget whose palette gives the secondary and tertiary text colours.
    void setPaletteSource(const QWidget *widget) { m_paletteSource = widget; }

    // The data column shown in a table column, none for the row-number column or outside the table.
    std::optional<int> dataColumn(int tableColumn) const;
    static int tableColumnIndex(int dataColumn) { return dataColumn + 1; }

    // The text of a data cell, or null when the row holds no text at that column.
    const QString *cellText(int row, int dataColumn) const;
    // Whether a data cell holds SQL NULL, drawn as the faint "NULL" marker.
    bool isNullCell(int row, int dataColumn) const;
    QString rowNumberText(int row) const { return QString::number(qint64(m_rowNumberOffset) + row + 1); }
    // What a screen reader calls the row-number column, whose header shows no text.
    static QString rowNumberHeaderName() { return QStringLiteral("Row Number"); }
    bool isCellSelected(int row, int dataColumn) const;
    // The colour a cell's text is drawn in when it is not selected; none for the plain text colour.
    std::optional<QColor> textColor(const QModelIndex &index, const QPalette &palette) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QStringList m_columns;
    QStringList m_titles;
    QList<QStringList> m_rows;
    QList<QByteArray> m_kinds;
    int m_rowNumberOffset = 0;
    bool m_editable = false;
    const QSet<CellCoordinate> *m_selectedCells = nullptr;
    QPointer<const QWidget> m_paletteSource;
};
