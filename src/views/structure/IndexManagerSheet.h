#pragma once

#include "models/IndexInfo.h"
#include "views/structure/AddIndexSheet.h"

#include <QPointer>

class QLabel;
class QListView;
class QStackedLayout;
class QStandardItemModel;
class TrashRowDelegate;

// Lists a table's indexes, deletes one after a confirmation and opens the add index sheet.
// Its list follows what the presenter passes in; while a create or a delete it started runs,
// "Add Index", the delete buttons and "Done" wait for it.
class IndexManagerSheet : public StructureSheet {
    Q_OBJECT

public:
    using DropAction = std::function<Task<ChangeOutcome>(IndexInfo index)>;

    IndexManagerSheet(const QString &tableName, const QStringList &columns, const QList<IndexInfo> &indexes,
                      AddIndexSheet::CreateAction onCreate, DropAction onDrop, QWidget *parent = nullptr);

    void setIndexes(const QList<IndexInfo> &indexes);
    void setColumns(const QStringList &columns) { m_columns = columns; }

    QListView *indexList() const { return m_list; }
    QStandardItemModel *indexModel() const { return m_model; }
    TrashRowDelegate *rowDelegate() const { return m_delegate; }
    QPushButton *addIndexButton() const { return m_addIndex; }
    QPushButton *doneButton() const { return m_done; }
    QLabel *emptyLabel() const { return m_empty; }

    // "Delete <title> on <columns>?"
    static QString dropMessage(const IndexInfo &index);
    static QString badgeText(const IndexInfo &index);

    void showAddIndex();
    // Asks "Delete this index?" and, on "Delete Index", drops it.
    void confirmDrop(const IndexInfo &index);

protected:
    void heldChanged() override;

private:
    Task<> drop(IndexInfo index);
    Task<ChangeOutcome> createFromSheet(QString name, IndexKind kind, QStringList columns);
    void updateState();

    QStringList m_columns;
    QList<IndexInfo> m_indexes;
    AddIndexSheet::CreateAction m_onCreate;
    DropAction m_onDrop;
    QListView *m_list = nullptr;
    QStandardItemModel *m_model = nullptr;
    TrashRowDelegate *m_delegate = nullptr;
    QStackedLayout *m_body = nullptr;
    QLabel *m_empty = nullptr;
    QPushButton *m_addIndex = nullptr;
    QPushButton *m_done = nullptr;
    QPointer<AddIndexSheet> m_addSheet;
    // Creates started from the add index sheet and not yet answered.
    int m_creating = 0;
};
