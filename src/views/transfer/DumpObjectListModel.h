#pragma once

#include "models/DatabaseDumpObject.h"

#include <QAbstractListModel>

#include <vector>

// The dump sheet's object rows: each visible table or view with a check box that tells
// whether it is chosen. The sheet owns the objects and one chosen flag per object (hidden
// objects keep theirs); the model shows the visible ones by their positions. Ticking a row asks
// the sheet through objectToggled.
class DumpObjectListModel : public QAbstractListModel {
    Q_OBJECT

public:
    static constexpr int kindTitleRole = Qt::UserRole + 1;

    DumpObjectListModel(const QList<DatabaseDumpObject> &objects, const std::vector<char> &chosen,
                        QObject *parent = nullptr);

    // The positions in the sheet's objects of the rows to show, in order.
    void setVisiblePositions(QList<int> positions);
    const QList<int> &visiblePositions() const { return m_visible; }
    // The chosen flags changed: every check box is read again.
    void selectionChanged();

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    void objectToggled(int position, bool selected);

private:
    const QList<DatabaseDumpObject> &m_objects;
    const std::vector<char> &m_chosen;
    QList<int> m_visible;
};
