/*
 * Maps list rows to positions in the caller's object list and answers views from the caller's two
 * containers, which are held by reference and so must outlive the model. A tick travels outward as
 * objectToggled and shows once the owner has changed its flag and called selectionChanged.
 * Positions given to setVisiblePositions must index both containers.
 */
#include "views/transfer/DumpObjectListModel.h"

#include <QFont>
#include <QFontDatabase>

DumpObjectListModel::DumpObjectListModel(const QList<DatabaseDumpObject> &objects, const std::vector<char> &chosen,
                                         QObject *parent)
    : QAbstractListModel(parent), m_objects(objects), m_chosen(chosen)
{
}

void DumpObjectListModel::setVisiblePositions(QList<int> positions)
{
    beginResetModel();
    m_visible = std::move(positions);
    endResetModel();
}

void DumpObjectListModel::selectionChanged()
{
    // With no rows the last index would be row -1, so nothing is emitted. With 3 rows the range is
    // 0 to 2, and naming the check role alone tells views that text and font are unchanged.
    if (!m_visible.isEmpty())
        emit dataChanged(index(0), index(int(m_visible.size()) - 1), {Qt::CheckStateRole});
}

int DumpObjectListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_visible.size());
}

QVariant DumpObjectListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_visible.size())
        return {};
    const int position = m_visible.at(index.row());
    const DatabaseDumpObject &object = m_objects.at(position);
    const QString kindTitle = object.kind == DatabaseDumpObject::Kind::table ? QStringLiteral("Table")
                                                                            : QStringLiteral("View");
    switch (role) {
    case Qt::DisplayRole:
        return object.name;
    case Qt::CheckStateRole:
        return m_chosen.at(std::size_t(position)) ? Qt::Checked : Qt::Unchecked;
    case Qt::FontRole: {
        static const QFont font = [] {
            QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
            fixed.setPixelSize(12);
            fixed.setWeight(QFont::Medium);
            return fixed;
        }();
        return font;
    }
    case Qt::AccessibleTextRole:
        return object.name + QStringLiteral(", ") + kindTitle;
    case kindTitleRole:
        return kindTitle;
    default:
        return {};
    }
}

bool DumpObjectListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::CheckStateRole || !index.isValid() || index.row() >= m_visible.size())
        return false;
    // The position is sent, not the row: with visible positions 2, 5 and 7, ticking row 1 reports
    // 5. True means the request was passed on; the flag itself is not written here.
    emit objectToggled(m_visible.at(index.row()), value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags DumpObjectListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
}
