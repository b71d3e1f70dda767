/*
 * Turns a list of column descriptions into a flat, read-only table model. setColumns() replaces
 * the whole list under a model reset, and data() then answers from that list by grid column first
 * and role second. The key class worked out by keyClass() decides the mark, weight and colours of
 * a row's key cells. Since a reset drops a view's selection, callers find a column again by its id
 * through rowOf().
 */
#include "views/structure/StructureColumnsModel.h"

#include "sql/RowLocator.h"
#include "views/common/Colors.h"
#include "views/common/Icons.h"

#include "views/common/PlainTexts.h"
#include <QBrush>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>

namespace {

// One width for each entry of the Column enum, in its order, without the padding that
// columnWidth() adds. A new grid column needs an entry here and a title in headerData().
const int widths[] = {360, 200, 70, 82, 190, 170, 78};

QFont monospaced(bool semibold)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (semibold)
        font.setWeight(QFont::DemiBold);
    return font;
}

// Both greys are taken from the application palette at each call, so a changed theme shows the
// next time a view asks for data.
QColor secondary() { return withAlpha(QGuiApplication::palette().color(QPalette::Text), 0.6); }
QColor tertiary() { return withAlpha(QGuiApplication::palette().color(QPalette::Text), 0.35); }

// The mark before a key column's name: a key for the primary key, a diamond for the others.
QPixmap keyMark(bool primary, const QColor &color)
{
    return glyphGridPixmap(12, qApp->devicePixelRatio(), [primary, color](QPainter &p) {
        p.setPen(QPen(color, 1.6));
        p.setBrush(Qt::NoBrush);
        if (primary) {
            // The shaft starts on the ring: centre 5 plus 3.2 times 0.707 is about 7.3 on both
            // axes.
            p.drawEllipse(QPointF(5, 5), 3.2, 3.2);
            p.drawLine(QPointF(7.3, 7.3), QPointF(14, 14));
            p.drawLine(QPointF(11.5, 11.5), QPointF(13.5, 9.5));
        } else {
            const QPointF points[] = {{8, 2}, {14, 8}, {8, 14}, {2, 8}};
            p.drawPolygon(points, 4);
        }
    });
}

} // namespace

StructureColumnsModel::StructureColumnsModel(QObject *parent) : QAbstractTableModel(parent) {}

void StructureColumnsModel::setColumns(const QList<ColumnInfo> &columns)
{
    // The reset invalidates the indexes that views hold, so row numbers kept from before must not
    // be used after it.
    beginResetModel();
    m_columns = columns;
    endResetModel();
}

int StructureColumnsModel::rowOf(const QUuid &id) const
{
    for (int row = 0; row < m_columns.size(); ++row) {
        if (m_columns.at(row).id == id)
            return row;
    }
    // The id is not in the list, for instance because the list was replaced since the caller
    // stored it.
    return -1;
}

int StructureColumnsModel::columnWidth(int column)
{
    // No range check: `column` must lie between 0 and columnCount_ - 1. Field gives 360 + 24 =
    // 384.
    return widths[column] + 24;
}

int StructureColumnsModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a cell, and cells of a flat table have no children.
    return parent.isValid() ? 0 : int(m_columns.size());
}

int StructureColumnsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : columnCount_;
}

QString StructureColumnsModel::keyClass(const ColumnInfo &column)
{
    // Case does not matter, so "pri" gives "PRI". Other values give an empty class, which means no
    // mark and no key text.
    const QString key = column.key.toUpper();
    if (key == QLatin1String("PRI") || key == QLatin1String("UNI") || key == QLatin1String("MUL"))
        return key;
    return {};
}

QVariant StructureColumnsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_columns.size())
        return {};
    const ColumnInfo &column = m_columns.at(index.row());
    const QString keyText = keyClass(column);
    const bool isNullable = RowLocator::isNullable(column);
    // Answered before the switch on the column, so a cell in whichever grid column tells the key
    // class of its row.
    if (role == KeyClassRole)
        return keyText;
    switch (index.column()) {
    case field:
        switch (role) {
        case Qt::DisplayRole: return column.field;
        case Qt::ToolTipRole: return PlainTexts::toolTip(column.field);
        case Qt::FontRole: return monospaced(keyText == QLatin1String("PRI"));
        case Qt::DecorationRole:
            if (keyText == QLatin1String("PRI"))
                return keyMark(true, QColor(255, 204, 0));
            if (keyText == QLatin1String("UNI"))
                return keyMark(false, QColor(0, 122, 255));
            if (keyText == QLatin1String("MUL"))
                return keyMark(false, secondary());
            // Roles without an answer return an invalid QVariant, which leaves the view to its own
            // default.
            return {};
        }
        break;
    case type:
        switch (role) {
        case Qt::DisplayRole: return column.type;
        case Qt::FontRole: return monospaced(false);
        case Qt::ForegroundRole: return QColor(175, 82, 222);
        }
        break;
    case null:
        switch (role) {
        case Qt::DisplayRole: return isNullable ? QStringLiteral("YES") : QStringLiteral("NO");
        case Qt::ForegroundRole:
            if (isNullable)
                return secondary();
            return {};
        }
        break;
    case key:
        switch (role) {
        case Qt::DisplayRole: return keyText;
        case Qt::TextAlignmentRole: return int(Qt::AlignCenter);
        case Qt::ForegroundRole:
            if (keyText == QLatin1String("PRI"))
                return QColor(255, 149, 0);
            if (keyText == QLatin1String("UNI"))
                return QColor(0, 122, 255);
            return secondary();
        case Qt::FontRole: {
            QFont font = QGuiApplication::font();
            font.setPixelSize(10);
            font.setWeight(keyText == QLatin1String("MUL") ? QFont::Normal : QFont::DemiBold);
            return font;
        }
        }
        break;
    case defaultValue:
        switch (role) {
        // A column without a default reads "NULL" too; the fainter colour below tells it from a
        // default whose text is really NULL.
        case Qt::DisplayRole: return column.defaultValue.value_or(QStringLiteral("NULL"));
        case Qt::FontRole: return monospaced(false);
        case Qt::ForegroundRole:
            if (!column.defaultValue)
                return tertiary();
            return {};
        }
        break;
    case extra:
        switch (role) {
        case Qt::DisplayRole: return column.displayExtra();
        case Qt::ForegroundRole: return secondary();
        }
        break;
    default: break;
    }
    return {};
}

QVariant StructureColumnsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount_)
        return {};
    // The last title is empty on purpose: it belongs to the spacer column and keeps the list as
    // long as the enum.
    static const QStringList titles = {QStringLiteral("Field"),   QStringLiteral("Type"),  QStringLiteral("Null"),
                                       QStringLiteral("Key"),     QStringLiteral("Default"), QStringLiteral("Extra"),
                                       QString()};
    switch (role) {
    case Qt::DisplayRole: return titles.at(section);
    case Qt::SizeHintRole: return QSize(columnWidth(section), 30);
    case Qt::TextAlignmentRole:
        return int((section == spacer ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    return {};
}
