#pragma once

#include "app/MenuCommand.h"
#include "models/DatabaseDumpObject.h"
#include "models/DatabaseDumpProgress.h"
#include "models/SettingsService.h"
#include "models/SidebarItem.h"
#include "views/sidebar/SidebarSelection.h"
#include "viewmodel/Outcome.h"
#include "viewmodel/Task.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class AppViewModel;
class CreateTableSheet;
class QDialog;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QProgressBar;
class QStackedWidget;
class QToolButton;
class SidebarHeader;
class SidebarMessagePanel;
class SidebarObjectModel;
class StructureModel;

// The left pane of a connected workspace tab: the open file's header, a filter field, and the
// tables and views of the selected schema, with the table utilities (new table, rename,
// duplicate, copy schema, copy data, clear rows, drop) and SQL dumps of one or several tables.
//
// Two selections are kept apart: the open item, which is the view model's selectedItem and is
// changed only through AppViewModel::selectItem, and the multi-selection, which lives here and
// serves the dump of several tables. A plain click selects one row, Shift extends a range from
// the anchor, Ctrl adds or removes a row; a click opens its row, except a Ctrl-click that
// takes the row out of the multi-selection.
//
// Every alert, confirmation and file panel goes through Prompter; the sheets are window-modal
// dialogs presented through it. The workspace scene forwards the commands of its tab to
// handleCommand; the sidebar answers New Table, Dump Table and Clear Table Rows.
class SidebarView : public QWidget {
    Q_OBJECT

public:
    // The duplicate, copy-schema and copy-data sheets, with the table each acts on.
    struct TableUtilitySheet {
        enum class Kind { duplicate, copySchema, copyData };
        Kind kind = Kind::duplicate;
        SidebarItem item;

        // "duplicate-", "copy-schema-" or "copy-data-" and the item's identity.
        QString id() const;

        friend bool operator==(const TableUtilitySheet &, const TableUtilitySheet &) = default;
    };

    // What the pane shows below the header and the filter row.
    enum class ContentState { noDatabase, loading, list, empty };

    static constexpr double minimumPaneWidth = SettingsService::sidebarWidthSetting.minimum;
    static constexpr double maximumPaneWidth = SettingsService::sidebarWidthSetting.maximum;

    explicit SidebarView(AppViewModel *vm, QWidget *parent = nullptr);
    ~SidebarView() override;

    // ---- Derived lists, computed from the view model and the filter text when read ----
    // The names stored for the selected schema in `names` (tablesForDatabase or
    // viewsForDatabase), narrowed by the filter, in stored order.
    QStringList filteredNames(const QHash<QString, QStringList> &names) const;
    // The filtered tables, then the filtered views, of the selected schema.
    QList<SidebarItem> listedItems() const;
    // The listed items in the multi-selection, in display order; selected items that the filter
    // hides are kept in the selection but not returned.
    QList<SidebarItem> selectedItems() const;
    // Of those, the tables.
    QList<SidebarItem> selectedTableItems() const;
    QSet<QString> selectedItemIDs() const { return m_selection.ids(); }
    std::optional<QString> selectionAnchorID() const { return m_selection.anchor(); }
    ContentState contentState() const;
    QString searchText() const;

    // ---- Clicks, menus and presentations ----
    // A click on a row: Shift (with anything else) extends the selection from the anchor, Ctrl
    // toggles the row, otherwise the row alone is selected; then the row is opened, except when
    // a Ctrl-click took it out of the selection.
    void handleRowClick(const SidebarItem &item, Qt::KeyboardModifiers modifiers);
    // The row's context menu, or none for a view. With several tables selected and the row
    // among them, the menu offers only "Dump Selected Tables…".
    std::unique_ptr<QMenu> contextMenu(const SidebarItem &item);

    void showCreateTableSheet();
    void showRenameSheet(const SidebarItem &item);
    void showTableUtilitySheet(const TableUtilitySheet &sheet);
    // Each reads first what the change reaches in other tables, so the question can say it.
    Task<> confirmDropTable(const SidebarItem &item);
    Task<> confirmClearTableRows(const SidebarItem &item);
    // Ask for a file (never the open database or its companion files), then dump.
    void dumpTable(const SidebarItem &item);
    void dumpSelectedTables(const QList<SidebarItem> &items);
    // True while at least one dump runs.
    bool isDumping() const { return m_runningDumps > 0; }

    // The width recorder: a finite, positive width is clamped to 220 … 340 and stored when it
    // differs from the stored width by more than half a point. Called on every resize.
    static void recordWidth(double width);

    QLineEdit *filterField() const { return m_filter; }
    QToolButton *createTableButton() const { return m_createButton; }
    QListView *objectList() const { return m_list; }
    SidebarObjectModel *objectModel() const { return m_model; }
    // The New Table sheet while it is presented.
    CreateTableSheet *createTableSheet() const;

    QSize sizeHint() const override;

public slots:
    void handleCommand(MenuCommand command);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildFilterRow();
    void buildContent();
    void buildDumpProgress();
    void applyPalette();

    void updateHeader();
    void updateConnection();
    void updateObjects();
    void updateContentState();
    void updateSelectedItem();
    void setSelection(const QSet<QString> &ids, const std::optional<QString> &anchor);
    void openItem(const SidebarItem &item);
    void showContextMenu(const SidebarItem &item, const QPoint &globalPosition);
    void activateCurrentRow(Qt::KeyboardModifiers modifiers);

    void presentSheet(QDialog *sheet);
    Task<ChangeOutcome> createTableFromSheet(QString name, QString columnName, QString columnType, bool isPrimaryKey,
                                    bool isAutoIncrement);

    // Asks `title`/`message` about the table, which waits in `pending` while the question is
    // open, and runs `change` on it when the answer is `confirm`. The message ends with what
    // deleting the table's rows reaches in other tables; a failed read of that asks nothing
    // (the workspace shows the failure).
    Task<> confirmTableChange(SidebarItem item, std::optional<SidebarItem> SidebarView::*pending, QString title,
                              QString message, QString confirm, std::function<void(StructureModel &, SidebarItem)> change);

    using DumpProgressReport = std::function<void(const DatabaseDumpProgress &)>;
    using DumpStart = std::function<Task<Outcome<>>(AppViewModel &, const DumpProgressReport &)>;
    std::optional<QString> chooseDumpFile(const QString &title, const QString &suggestedName);
    // Shows the progress of the dump `start` begins under `subject`; a failure is answered with
    // its reason, a dump made with `madeStatus` when there is one.
    Task<> runDump(QString subject, DumpStart start, std::optional<QString> madeStatus = std::nullopt);
    quint64 beginDump(const QString &subject);
    void showDumpProgress(quint64 run, const DatabaseDumpProgress &progress);
    void endDump();
    void showDumpError(const QString &message);

    QPointer<AppViewModel> m_vm;
    SidebarObjectModel *m_model = nullptr;

    SidebarSelection m_selection;
    // The last seen schema and open item, to tell a change from a repeated notification.
    std::optional<QString> m_shownDatabase;
    std::optional<QString> m_shownItemID;

    // Presented sheets and the state they were presented for.
    QPointer<CreateTableSheet> m_createSheet;
    QPointer<QDialog> m_renameSheet;
    std::optional<SidebarItem> m_renamingTable;
    QPointer<QDialog> m_utilitySheet;
    std::optional<TableUtilitySheet> m_tableUtilitySheet;
    std::optional<SidebarItem> m_pendingDropTable;
    std::optional<SidebarItem> m_pendingClearTableRows;

    int m_runningDumps = 0;
    quint64 m_lastDumpRun = 0;

    SidebarHeader *m_header = nullptr;

    // Filter row.
    QWidget *m_filterRow = nullptr;
    QWidget *m_filterDivider = nullptr;
    QLineEdit *m_filter = nullptr;
    QToolButton *m_createButton = nullptr;

    // Content.
    QStackedWidget *m_stack = nullptr;
    SidebarMessagePanel *m_noDatabasePanel = nullptr;
    QWidget *m_loadingPanel = nullptr;
    SidebarMessagePanel *m_emptyPanel = nullptr;
    QListView *m_list = nullptr;

    // Dump progress.
    QWidget *m_dumpRow = nullptr;
    QLabel *m_dumpLabel = nullptr;
    QProgressBar *m_dumpBar = nullptr;
};
