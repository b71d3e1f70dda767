#pragma once

#include "viewmodel/Outcome.h"
#include "viewmodel/Task.h"
#include "views/structure/IndexKind.h"
#include "views/structure/StructureSheet.h"

#include <QStringList>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Names a new index, picks its kind and ticks its columns. The columns keep the order in
// which they were ticked (an index on (b, a) is another index than one on (a, b)); each tick
// shows its position.
class AddIndexSheet : public StructureSheet {
    Q_OBJECT

public:
    using CreateAction = std::function<Task<ChangeOutcome>(QString name, IndexKind kind, QStringList columns)>;

    AddIndexSheet(const QStringList &columns, CreateAction onCreate, QWidget *parent = nullptr);

    QLineEdit *nameField() const { return m_name; }
    QPushButton *uniqueKindButton() const { return m_unique; }
    QPushButton *createButton() const { return m_create; }
    QPushButton *cancelButton() const { return m_cancel; }
    QCheckBox *columnBox(const QString &column) const;
    // The position shown beside a column's tick: "1", "2", …, empty while unticked.
    QLabel *positionLabel(const QString &column) const;
    QString positionText(const QString &column) const;
    QStringList tickedColumns() const { return m_ticked; }

    bool canCreate() const;
    Task<> create();

protected:
    void heldChanged() override;

private:
    void updateState();

    CreateAction m_onCreate;
    QStringList m_columns;
    QStringList m_ticked;
    QLineEdit *m_name = nullptr;
    QPushButton *m_normal = nullptr;
    QPushButton *m_unique = nullptr;
    QPushButton *m_create = nullptr;
    QPushButton *m_cancel = nullptr;
    QList<QCheckBox *> m_boxes;
    QList<QLabel *> m_positions;
};
