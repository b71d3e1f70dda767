#include "views/transfer/DumpObjectListModel.h"

#include <QFont>
#include <QFontDatabase>

DumpObjectListModel::DumpObjectListModel(const QSet<QString> &selectedIDs, QObject *parent)
    : QAbstractListModel(parent), m_selectedIDs(selectedIDs)
{
}

void DumpObjectListModel::setObjects(QList<DatabaseDumpObject> objects)
{
    beginResetModel();
    m_objects = std::move(objects);
    endResetModel();
}

void DumpObjectListModel::selectionChanged()
{
    if (!m_objects.isEmpty())
        emit dataChanged(index(0), index(int(m_objects.size()) - 1), {Qt::CheckStateRole});
}

int DumpObjectListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_objects.size());
}

QVariant DumpObjectListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_objects.size())
        return {};
    const DatabaseDumpObject &object = m_objects.at(index.row());
    const QString kindTitle = object.kind == DatabaseDumpObject::Kind::table ? QStringLiteral("Table")
                                                                            : QStringLiteral("View");
    switch (role) {
    case Qt::DisplayRole:
        return object.name;
    case Qt::CheckStateRole:
        return m_selectedIDs.contains(object.id()) ? Qt::Checked : Qt::Unchecked;
    case Qt::FontRole: {
        QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPixelSize(12);
        font.setWeight(QFont::Medium);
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
    if (role != Qt::CheckStateRole || !index.isValid() || index.row() >= m_objects.size())
        return false;
    emit objectToggled(m_objects.at(index.row()), value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags DumpObjectListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
}
