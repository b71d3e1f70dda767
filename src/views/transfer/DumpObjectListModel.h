#pragma once

#include "models/DatabaseDumpObject.h"

#include <QAbstractListModel>
#include <QSet>

// The dump sheet's object rows: each visible table or view with a check box that tells
// whether its identity is among the chosen ones. The sheet owns the chosen set; ticking a row
// asks the sheet through objectToggled.
class DumpObjectListModel : public QAbstractListModel {
    Q_OBJECT

public:
    static constexpr int kindTitleRole = Qt::UserRole + 1;

    explicit DumpObjectListModel(const QSet<QString> &selectedIDs, QObject *parent = nullptr);

    void setObjects(QList<DatabaseDumpObject> objects);
    const QList<DatabaseDumpObject> &objects() const { return m_objects; }
    // The chosen set changed: every check box is read again.
    void selectionChanged();

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    void objectToggled(const DatabaseDumpObject &object, bool selected);

private:
    const QSet<QString> &m_selectedIDs;
    QList<DatabaseDumpObject> m_objects;
};
