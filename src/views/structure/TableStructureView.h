#pragma once

#include "models/ColumnInfo.h"
#include "viewmodel/Outcome.h"
#include "viewmodel/Task.h"
#include "views/structure/AddColumnSheet.h"
#include "views/structure/CreateStatementSheet.h"
#include "views/structure/IndexManagerSheet.h"
#include "views/structure/TriggersSheet.h"

#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <optional>

class AppViewModel;
class QGridLayout;
class QLabel;
class QPushButton;
class QStackedLayout;
class QTableView;
class QToolButton;
class StructureColumnsModel;

// The Structure mode of a workspace tab: the columns, indexes, keys and details of the item
// selected in the sidebar, and the sheets that change them. It loads an item's structure by
// itself once per item and connection, and only while it is on screen; an item that loads
// without columns then shows its empty structure, and Refresh tries again. Its banner shows the
// workspace's error, except while an open sheet of the mode shows that same text itself.
class TableStructureView : public QWidget {
    Q_OBJECT

public:
    enum class State { loading, loadError, content, placeholder, empty };

    explicit TableStructureView(AppViewModel *vm, QWidget *parent = nullptr);

    State state() const { return m_state; }
    // "5 columns • 2 indexes • 0 foreign keys • 2,000 rows • STRICT"
    QString summaryText() const;
    std::optional<QUuid> selectedColumnID() const { return m_selectedColumnID; }
    std::optional<ColumnInfo> selectedColumn() const;

    QLabel *summaryLabel() const { return m_summary; }
    QLabel *errorText() const { return m_errorText; }
    QLabel *loadErrorText() const { return m_loadErrorText; }
    QWidget *errorBanner() const { return m_banner; }
    QPushButton *triggersButton() const { return m_triggers; }
    QPushButton *createSQLButton() const { return m_createSQL; }
    QPushButton *indexesButton() const { return m_indexes; }
    QToolButton *addColumnButton() const { return m_add; }
    QToolButton *removeColumnButton() const { return m_remove; }
    QToolButton *refreshButton() const { return m_refresh; }
    QLabel *columnCountLabel() const { return m_columnCount; }
    QWidget *infoCards() const { return m_cards; }
    // The value shown on the info card with that title ("Object", "Rows", "SQLite DB", "Name", "Mode").
    QString cardValue(const QString &title) const;
    QTableView *columnsGrid() const { return m_grid; }
    StructureColumnsModel *columnsModel() const { return m_model; }

    void showAddColumn();
    void showIndexManager();
    void showCreateStatement();
    void showTriggers();
    // Asks "Delete this column?" for the selected column and drops it on "Delete Column".
    void confirmDropColumn();
    void reload();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildContent();
    QWidget *buildHeader(QWidget *parent);
    QWidget *buildToolbar(QWidget *parent);
    void refresh();
    void refreshStructure();
    void refreshMessages();
    void refreshControls();
    void startAutomaticLoad();
    void selectRow(int row);
    Task<> dropColumn(ColumnInfo column);

    QPointer<AppViewModel> m_vm;
    State m_state = State::empty;
    // The item whose structure was loaded on its own since it was selected on this connection.
    QString m_autoLoadedFor;
    bool m_loadQueued = false;
    std::optional<QUuid> m_selectedColumnID;
    bool m_droppingColumn = false;

    QStackedLayout *m_pages = nullptr;
    QLabel *m_loadErrorText = nullptr;
    QPushButton *m_tryAgain = nullptr;
    QLabel *m_summary = nullptr;
    QPushButton *m_triggers = nullptr;
    QPushButton *m_createSQL = nullptr;
    QPushButton *m_indexes = nullptr;
    QWidget *m_banner = nullptr;
    QLabel *m_errorText = nullptr;
    QPushButton *m_dismiss = nullptr;
    QWidget *m_cards = nullptr;
    QList<QLabel *> m_cardValues;
    QTableView *m_grid = nullptr;
    StructureColumnsModel *m_model = nullptr;
    QToolButton *m_add = nullptr;
    QToolButton *m_remove = nullptr;
    QToolButton *m_refresh = nullptr;
    QLabel *m_columnCount = nullptr;

    QPointer<AddColumnSheet> m_addColumnSheet;
    QPointer<IndexManagerSheet> m_indexSheet;
    QPointer<CreateStatementSheet> m_createSheet;
    QPointer<TriggersSheet> m_triggersSheet;
};
