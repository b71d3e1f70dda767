/*
 * Exports table rows as CSV or INSERT statements and shows the progress in a sheet. The menu pairs
 * a format with a scope and hands both to exportRows, which copies the page and selection, gathers
 * the rows, asks for a file, refuses one that is an open database, and only then writes through
 * the view model's transfer(). A single flag, m_isExporting, spans that whole run and keeps a
 * second one from starting. The sheet is driven separately, by the progress transfer() reports,
 * and follows this view as it is shown, hidden or disabled.
 */
#include "views/content/TableContentView.h"

#include "views/common/AccessibleValue.h"
#include "views/common/BusyIndicator.h"
#include "views/common/CellEditorChoice.h"
#include "views/common/CellRectangleText.h"
#include "views/common/WrappedLabel.h"
#include "views/common/PlainTexts.h"
#include "views/common/ExportTargetCheck.h"
#include "views/common/ErrorAlert.h"
#include "views/common/Icons.h"
#include "views/common/ProgressPacer.h"
#include "views/common/Prompter.h"
#include "views/common/SharedPrompts.h"
#include "views/common/FocusedCellEditorSheet.h"
#include "views/common/RowEditorSheet.h"
#include "views/content/TableExportProgressSheet.h"
#include "views/content/TableFilterSheet.h"
#include "views/grid/NativeDataGrid.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>
#include <QSet>
#include <QStackedLayout>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Gives the rows in page order, each once and each a valid index below count. With count 5, {4, 1,
// 4, 9, -1} becomes {1, 4}.
QList<int> sortedInside(QList<int> rows, qsizetype count)
{
    rows.removeIf([count](int row) { return row < 0 || row >= count; });
    std::sort(rows.begin(), rows.end());
    // std::unique only drops neighbouring duplicates, so the sort has to come first.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

// What the "Export Failed" alert says about an export that did not get done: a failure says
// why; an export the file's close stopped is no failure of the user's and says nothing.
template <typename T>
std::optional<QString> failureToShow(const Outcome<T> &outcome)
{
    if (outcome.kind != OutcomeKind::failed)
        return std::nullopt;
    return outcome.error;
}

} // namespace

// ---- Exports ----

std::unique_ptr<QMenu> TableContentView::exportMenu()
{
    auto menu = std::make_unique<QMenu>();
    // These states are worked out once, as the menu is built. INSERT statements also need a table
    // to be selected, while CSV needs only a loaded page.
    const bool hasPage = m_vm && m_vm->content().tableData().has_value();
    const bool insertAllowed = hasPage && tableSelected();
    const auto add = [this, &menu](const QString &text, bool enabled, QueryExportFormat format, TableExportScope scope) {
        QAction *action = menu->addAction(text);
        action->setEnabled(enabled);
        // Format and scope are captured by value because the action fires after this function has
        // returned.
        connect(action, &QAction::triggered, this, [this, format, scope] { exportRows(format, scope); });
    };
    add(QStringLiteral("Export All Rows as CSV"), hasPage, QueryExportFormat::csv, TableExportScope::allRows);
    add(QStringLiteral("Export All Rows as INSERT Statements"), insertAllowed, QueryExportFormat::insertStatements,
        TableExportScope::allRows);
    menu->addSeparator();
    add(QStringLiteral("Export Current Page as CSV"), hasPage, QueryExportFormat::csv, TableExportScope::currentPage);
    add(QStringLiteral("Export Current Page as INSERT Statements"), insertAllowed, QueryExportFormat::insertStatements,
        TableExportScope::currentPage);
    // Without a selection these entries are left out, not greyed.
    if (!m_selectedRowIndexes.isEmpty()) {
        menu->addSeparator();
        add(QStringLiteral("Export Selected Rows as CSV"), hasPage, QueryExportFormat::csv,
            TableExportScope::selectedRows);
        add(QStringLiteral("Export Selected Rows as INSERT Statements"), insertAllowed,
            QueryExportFormat::insertStatements, TableExportScope::selectedRows);
    }
    return menu;
}

// Returns nothing when the panel is cancelled or gives an empty path, which the caller takes as a
// quiet stop. A suffix of "csv" suggests "table-results.csv".
std::optional<QString> TableContentView::chooseExportFile(QueryExportFormat format)
{
    const SharedPrompts::SaveFileType type = SharedPrompts::contentTypeForExportFormat(format);
    Prompter::FilePanel panel;
    panel.title = QStringLiteral("Export");
    panel.directory = QDir::homePath();
    panel.suggestedName = QStringLiteral("table-results.") + type.defaultSuffix;
    panel.nameFilters = {type.nameFilter};
    panel.defaultSuffix = type.defaultSuffix;
    const std::optional<QString> path = Prompter::current().chooseFileToSave(this, panel);
    if (!path || path->isEmpty())
        return std::nullopt;
    return path;
}

// knownRowCount counts only for allRows together with skipConfirmation; without the skip, the
// count made here replaces it. The other two scopes ignore both parameters.
Task<> TableContentView::exportRows(QueryExportFormat format, TableExportScope scope, std::optional<qint64> knownRowCount,
                                    bool skipConfirmation)
{
    const QPointer<AppViewModel> vm = m_vm;
    if (!vm || !vm->content().tableData() || m_isExporting)
        co_return;
    // The page and the selection are taken together now: a reload while the save panel is open
    // must not change what is written.
    const TableData page = *vm->content().tableData();
    // Indexes are checked against the copied page, so the lookups into its rows further down stay
    // in range.
    const QList<int> selection = sortedInside(m_selectedRowIndexes, page.rows.size());
    const std::optional<SidebarItem> target = vm->selectedItem();
    // Set before the first co_await, so a second export asked for during a wait is turned away.
    // From here on no branch returns early: each one falls through to the reset at the end, and a
    // new branch must do the same.
    m_isExporting = true;
    updateFooter();
    std::optional<QString> failure;
    QList<QStringList> rows;
    QList<int> wanted; // the page's rows that `rows` hold, in order
    QList<QHash<int, InexactCell>> inexact; // parallel to rows
    bool proceed = true;
    if (scope == TableExportScope::allRows && !skipConfirmation) {
        const Outcome<qint64> counted = co_await vm->transfer().countTableRowsForExport();
        const qint64 count = counted.value;
        if (!counted.ok()) {
            // A count stopped by the file's close leaves failure empty, so the export ends without
            // an alert.
            failure = failureToShow(counted);
            proceed = false;
        } else if (count >= largeExportWarningRowThreshold) {
            Prompter::Question question;
            question.title = QStringLiteral("Export ") + QLocale().toString(count) + QStringLiteral(" rows?");
            question.message = SharedPrompts::largeExportConfirmationMessage();
            question.buttons = {{QStringLiteral("Export"), Prompter::Button::Role::normal},
                                {QStringLiteral("Cancel"), Prompter::Button::Role::cancel}};
            // Any answer other than "Export", including none at all, ends the export without an
            // alert.
            proceed = Prompter::current().ask(this, question) == QLatin1String("Export");
        }
        // Kept so that the rows are not counted a second time before the write.
        knownRowCount = count;
    } else if (scope != TableExportScope::allRows) {
        wanted = selection;
        if (scope == TableExportScope::currentPage) {
            // The current page takes every row whatever is selected: a page of three gives 0, 1,
            // 2. An empty page is not refused, unlike an empty selection.
            wanted.clear();
            for (int row = 0; row < page.rows.size(); ++row)
                wanted.append(row);
        }
        if (scope == TableExportScope::selectedRows && wanted.isEmpty()) {
            failure = QStringLiteral("No rows are selected, so there is nothing to export.");
            proceed = false;
        } else {
            bool anyCut = false;
            for (int row : std::as_const(wanted)) {
                // A BLOB counts as shortened too, since the page holds a label in its place. One
                // such cell is enough to have all wanted rows read whole.
                for (int column = 0; column < page.columns.size() && !anyCut; ++column)
                    anyCut = page.isCut(row, column) || page.isBlob(row, column);
            }
            if (anyCut) {
                // Shortened cells are read whole, from this same page, before anything is asked.
                const Outcome<ContentModel::WholeRows> whole = co_await vm->content().wholePageRows(wanted);
                if (!whole.ok()) {
                    // The read put its reason into the workspace's error, which the workspace
                    // alert shows; an "Export Failed" alert would say it a second time.
                    proceed = false;
                } else {
                    rows = whole.value.rows;
                    inexact = whole.value.inexact;
                }
            } else {
                for (int row : std::as_const(wanted))
                    rows.append(page.rows.at(row));
                inexact = page.inexactCellsOf(wanted);
            }
        }
    }
    // The view model may have gone during the waits above; then no file is asked for and only the
    // flag and footer are put back.
    if (proceed && vm) {
        const std::optional<QString> path = chooseExportFile(format);
        if (path) {
            const std::optional<SavedConnection> config = vm->currentConnectionConfig();
            // The connection's own file is compared by path, and the second test covers the
            // databases m_isPathOpen knows of. Both must stay ahead of the export calls, which
            // write to the path.
            const bool ownFile = config && config->location == SavedConnection::Location::local
                                 && ExportTargetCheck::overwritesDatabaseFile(*path, config->filePath);
            if (ownFile || ExportTargetCheck::overwritesOpenDatabase(*path, m_isPathOpen)) {
                failure = QStringLiteral("Choose another file: ") + QFileInfo(*path).fileName()
                          + QStringLiteral(" is an open database or one of its -wal, -shm or -journal files, "
                                           "and an export written there would destroy it.");
            } else if (scope == TableExportScope::allRows) {
                Outcome<> exported;
                // Reached without a count only when the confirmation was skipped and the caller
                // gave none. A failed count is passed on as the export's own outcome, so one call
                // to failureToShow handles both.
                if (!knownRowCount) {
                    const Outcome<qint64> counted = co_await vm->transfer().countTableRowsForExport();
                    if (counted.ok())
                        knownRowCount = counted.value;
                    else
                        exported = counted.relayedAs<std::monostate>();
                }
                if (knownRowCount)
                    exported = co_await vm->transfer().exportTableContent(*path, format, knownRowCount);
                failure = failureToShow(exported);
            } else {
                // rows, the cell kinds and inexact must line up index by index, so all three
                // follow the order of wanted.
                const Outcome<> exported = co_await vm->transfer().exportQueryRows(
                    page.columns, rows, format, target, *path, page.cellKindsOf(wanted), inexact);
                failure = failureToShow(exported);
            }
        }
    }
    // Cleared before the alert, so the footer no longer shows a running export while the alert is
    // open.
    m_isExporting = false;
    updateFooter();
    if (failure && !failure->isEmpty())
        showAlert(QStringLiteral("Export Failed"), *failure);
}

// Null while no progress is being shown. The sheet deletes itself after finishing, so callers
// should not keep the pointer.
TableExportProgressSheet *TableContentView::exportProgressSheet() const
{
    return m_progressSheet;
}

// Brings the sheet in line with the reported progress: creates it on the first report, updates it
// on later ones, and finishes it once there is none.
void TableContentView::updateExportProgress()
{
    const std::optional<TableExportProgress> progress = m_vm ? m_vm->transfer().tableExportProgress() : std::nullopt;
    if (progress) {
        if (m_progressSheet) {
            // Counts within a phase are paced; a new phase shows at once.
            const auto show = [this] {
                // Progress is read again when the step runs, and the sheet checked again, because
                // a paced step may run after newer counts or after the end.
                const std::optional<TableExportProgress> latest =
                    m_vm ? m_vm->transfer().tableExportProgress() : std::nullopt;
                if (m_progressSheet && latest)
                    m_progressSheet->setProgress(*latest);
            };
            // The comparison is with the phase the sheet displays, so once a new phase has been
            // shown, its further counts are paced again.
            if (progress->phase == m_progressSheet->progress().phase)
                m_exportPacer->step(show);
            else
                m_exportPacer->now(show);
        } else {
            // The constructor below already takes the current progress, so the pacer has nothing
            // to show here.
            m_exportPacer->now([] {});
            m_progressSheet = new TableExportProgressSheet(*progress, this);
            connect(m_progressSheet, &QDialog::finished, m_progressSheet, &QObject::deleteLater);
            // Modal to this workspace alone, whose scene takes no input while the export runs,
            // not to the window: a window-modal sheet would swallow closing the window, closing
            // the tab and Quit, which stop the export like any other work of the file. The
            // window's commands work from the sheet too; those of the workspace are disabled.
            m_progressSheet->setWindowModality(Qt::NonModal);
            m_progressSheet->setAttribute(Qt::WA_ShowWithoutActivating);
            m_progressSheet->addActions(window()->actions());
            m_progressSheet->setEnabled(true);
            // If the view is hidden when the export starts, the sheet stays hidden until
            // showEvent.
            m_progressSheet->setVisible(isVisible());
        }
    } else if (m_progressSheet) {
        // A step still waiting is dropped first, so that it cannot touch a sheet that is
        // finishing.
        m_exportPacer->drop();
        m_progressSheet->finish();
        m_progressSheet = nullptr; // it deletes itself
    }
}

// The sheet is a separate window, which Qt does not show or hide along with its parent, so this
// and hideEvent do it by hand.
void TableContentView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_progressSheet && !m_progressSheet->isVisible())
        m_progressSheet->show();
}

void TableContentView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Only the sheet is hidden; the export goes on and its progress is still passed to the sheet.
    if (m_progressSheet)
        m_progressSheet->hide();
}

void TableContentView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The sheet is a window of its own: the inert scene around this view does not grey it.
    if (event->type() == QEvent::EnabledChange && m_progressSheet && !m_progressSheet->isEnabled())
        m_progressSheet->setEnabled(true);
}
