/*
 * Runs the connection screen: a list of saved records beside a form that edits one of them or a
 * new one. The form works on m_draft, a copy, while m_selectedSaved remembers which stored record
 * it came from; edits reach the store only through saveDraft() or a successful creation. Actions
 * change the store or the draft and then call updateForm(), going through
 * refreshSelectionFromStore() where the store may have changed the selected record. Tests and
 * creations are coroutines that set a busy flag, await m_probe and put their outcome in
 * m_testResult.
 */
#include "views/connection/ConnectionView.h"

#include "models/SettingsService.h"
#include "viewmodel/AppViewModel.h"
#include "viewmodel/ConnectionProbe.h"
#include "views/common/ErrorAlert.h"
#include "views/common/MenuTitle.h"
#include "views/common/Prompter.h"
#include "views/connection/ConnectionRules.h"
#include "views/connection/NewGroupSheet.h"
#include "views/connection/SavedConnectionList.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>

namespace {

// In seconds and shared by all instances. It is read when a test starts, so a change does not
// affect one already running.
double s_testTimeLimit = 12;

const QString createdText = QStringLiteral("\u2713 Created SQLite database");
const QString creationFailedText = QStringLiteral("\u2717 Could not create that SQLite database.");
const QString pathOpenText =
    QStringLiteral("\u2717 That SQLite file is open in a workspace tab. Close it there before replacing it.");

} // namespace

ConnectionView::ConnectionView(AppViewModel *vm, QWidget *parent)
    : QWidget(parent), m_vm(vm), m_probe(std::make_unique<ConnectionProbe>()),
      m_draft(ConnectionRules::freshConnection())
{
    setObjectName(QStringLiteral("connectionView"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildColumn());
    // The stretch of 1 gives spare width to the form, and the column keeps its own.
    layout->addWidget(buildFormArea(), 1);

    connect(&m_vm->connections(), &ConnectionModel::savedConnectionsChanged, this, &ConnectionView::updateList);
    connect(m_vm, &AppViewModel::activityChanged, this, &ConnectionView::updateEnabledStates);
    // The tab's failures while it is not connected: the connected workspace has its own alert.
    new ErrorAlert(m_vm, this);
    connect(&SettingsService::shared(), &SettingsService::changed, this, [this](const QString &key) {
        if (key == SettingsKeys::sidebarWidth)
            updateColumnWidth();
    });
    // m_list must exist before these connections are made, so they come after the column and the
    // form are built.
    connect(m_list, &SavedConnectionList::connectionClicked, this, &ConnectionView::selectConnection);
    connect(m_list, &SavedConnectionList::connectionActivated, this, &ConnectionView::openSavedConnection);
    connect(m_list, &SavedConnectionList::connectionMenuRequested, this, &ConnectionView::showRowMenu);
    connect(m_list, &SavedConnectionList::connectionDeleteRequested, this, &ConnectionView::requestConnectionDelete);
    connect(m_list, &SavedConnectionList::groupDeleteRequested, this, &ConnectionView::requestGroupDelete);
    connect(m_list, &SavedConnectionList::payloadDropped, this, &ConnectionView::applyDroppedPayload);

    // The signals above report later changes only, so the first state is filled in by hand.
    updateColumnWidth();
    updateList();
    refreshColors();
    updateForm();
}

ConnectionView::~ConnectionView()
{
    // Nothing may reach this screen's state while its widgets are taken down. (Awaiting
    // coroutines are left alone: their watchers' destruction is what drops them.)
    if (m_vm)
        m_vm->disconnect(this);
    SettingsService::shared().disconnect(this);
    // The search is recursive, so nested widgets are silenced as well. They are deleted later, by
    // the base class's destructor, when this class's members are already gone and a slot would
    // read destroyed state.
    for (QWidget *child : findChildren<QWidget *>())
        child->blockSignals(true);

    // A test or creation still running finishes on its own; cut its remote wait short.
    m_probe->abortRunning();
}

void ConnectionView::setIsPathOpen(std::function<bool(const QString &)> isPathOpen)
{
    // Used for the check before a creation and also handed to the creation itself, which may
    // outlive this screen, so what it captures must not depend on the screen's lifetime.
    m_isPathOpen = std::move(isPathOpen);
}

std::optional<QString> ConnectionView::hoveredDropTarget() const
{
    return m_list->hoveredDropTarget();
}

void ConnectionView::setTestTimeLimitForTesting(double seconds)
{
    s_testTimeLimit = seconds;
}

QStringList ConnectionView::databaseNameFilters()
{
    return {QStringLiteral("SQLite Database (*.sqlite *.sqlite3 *.db)"), QStringLiteral("All Files (*)")};
}

bool ConnectionView::isPathOpen(const QString &path) const
{
    return ConnectionProbe::isOpenSomewhere(m_isPathOpen, path);
}

// ---- Shared operations ----

void ConnectionView::resetToNewConnection()
{
    // Clearing the selection separates the form from the stored record, and the fresh draft brings
    // an id of its own.
    m_selectedSaved.reset();
    m_draft = ConnectionRules::freshConnection();
    m_testResult.reset();
    updateForm();
}

void ConnectionView::refreshSelectionFromStore()
{
    // With nothing selected, the draft is an unsaved one and is left as it is.
    if (!m_selectedSaved)
        return;
    const QList<SavedConnection> stored = m_vm->connections().savedConnections();
    for (const SavedConnection &connection : stored) {
        // Records are matched by id, as the name and the path can be edited. The stored version
        // replaces the draft as well as the selection.
        if (connection.id == m_selectedSaved->id) {
            m_selectedSaved = connection;
            m_draft = connection;
            updateForm();
            return;
        }
    }
    // The selected record is no longer stored, so the form goes back to a blank one.
    m_selectedSaved.reset();
    resetToNewConnection();
}

void ConnectionView::deleteSavedConnection(const SavedConnection &connection)
{
    m_vm->connections().deleteConnection(connection.id);
    if (m_selectedSaved && m_selectedSaved->id == connection.id) {
        m_selectedSaved.reset();
        resetToNewConnection();
    } else {
        // Another record was deleted; the selected one is read again and stays in the form.
        refreshSelectionFromStore();
    }
}

void ConnectionView::beginNewGroup(NewGroupTarget target)
{
    // Set before the check for an open sheet, so the latest request decides where the name goes
    // even when the sheet is reused.
    m_newGroupTarget = target;
    if (m_newGroupSheet) {
        m_newGroupSheet->raise();
        return;
    }
    auto *sheet = new NewGroupSheet(this);
    m_newGroupSheet = sheet;
    connect(sheet, &NewGroupSheet::addRequested, this, &ConnectionView::addNewGroup);
    Prompter::current().presentSheet(sheet);
}

void ConnectionView::addNewGroup(const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return;
    m_vm->connections().addConnectionGroup(trimmed);
    // Only the draft takes the group here; the record in the store gets it when the draft is
    // saved.
    if (m_newGroupTarget == NewGroupTarget::draft) {
        m_draft.group = trimmed;
        updateForm();
    }
}

// ---- The list's actions ----

void ConnectionView::selectConnection(const SavedConnection &connection)
{
    m_selectedSaved = connection;
    m_draft = connection;
    m_testResult.reset();
    updateForm();
}

void ConnectionView::openSavedConnection(const SavedConnection &connection)
{
    // A double click must not start a second connection while one is loading or a test is running.
    if (m_vm->isLoading() || m_isTestingConnection)
        return;
    // Selecting first makes the form show the record being opened and clears the previous outcome
    // line.
    selectConnection(connection);
    m_vm->connectTo(connection);
}

void ConnectionView::duplicateConnection(const SavedConnection &connection)
{
    SavedConnection copy = connection;
    // The copy needs its own id, since selection, deletion and group changes find records by id.
    copy.id = QUuid::createUuid();
    copy.name = ConnectionRules::duplicateName(connection, m_vm->connections().savedConnections());
    m_vm->connections().saveConnection(copy);
    m_selectedSaved = copy;
    m_draft = copy;
    m_testResult.reset();
    updateForm();
}

void ConnectionView::removeFromGroup(const SavedConnection &connection)
{
    m_vm->connections().setGroup(std::nullopt, connection.id);
    refreshSelectionFromStore();
}

void ConnectionView::requestConnectionDelete(const SavedConnection &connection)
{
    // A pending record also means that a confirmation is already queued or open. Later requests
    // then replace the record without queueing a second dialog. The queued call lets the signal
    // that asked for the deletion return before the dialog opens.
    const bool scheduled = m_pendingConnectionDelete.has_value();
    m_pendingConnectionDelete = connection;
    if (!scheduled)
        QMetaObject::invokeMethod(this, &ConnectionView::showConnectionDeleteConfirmation, Qt::QueuedConnection);
}

void ConnectionView::requestGroupDelete(const QString &group)
{
    const bool scheduled = m_pendingGroupDelete.has_value();
    m_pendingGroupDelete = group;
    if (!scheduled)
        QMetaObject::invokeMethod(this, &ConnectionView::showGroupDeleteConfirmation, Qt::QueuedConnection);
}

void ConnectionView::showConnectionDeleteConfirmation()
{
    if (!m_pendingConnectionDelete)
        return;
    Prompter::Question question;
    question.title = QStringLiteral("Delete this saved file?");
    question.message = QStringLiteral("Remove ") + ConnectionRules::displayName(*m_pendingConnectionDelete)
                       + QStringLiteral(" from saved files?");
    question.buttons = {{QStringLiteral("Delete"), Prompter::Button::Role::destructive},
                        {QStringLiteral("Cancel"), Prompter::Button::Role::cancel}};
    // The question is answered before ask() returns, and the screen may be destroyed in the
    // meantime. The guarded pointer tells, and no member may be touched once it is null.
    QPointer<ConnectionView> self(this);
    const std::optional<QString> answer = Prompter::current().ask(this, question);
    if (!self)
        return;
    if (answer == QStringLiteral("Delete") && m_pendingConnectionDelete)
        deleteSavedConnection(*m_pendingConnectionDelete);
    // Reset after any answer, including Cancel, because a leftover value would keep the next
    // request from queueing its dialog. It comes after the deletion, which still refers to the
    // pending record.
    m_pendingConnectionDelete.reset();
}

void ConnectionView::showGroupDeleteConfirmation()
{
    if (!m_pendingGroupDelete)
        return;
    Prompter::Question question;
    question.title = QStringLiteral("Delete this group?");
    question.message = QStringLiteral("Delete ") + *m_pendingGroupDelete
                       + QStringLiteral("? Saved files in that group will be moved to Ungrouped.");
    question.buttons = {{QStringLiteral("Delete Group"), Prompter::Button::Role::destructive},
                        {QStringLiteral("Cancel"), Prompter::Button::Role::cancel}};
    QPointer<ConnectionView> self(this);
    const std::optional<QString> answer = Prompter::current().ask(this, question);
    if (!self)
        return;
    if (answer == QStringLiteral("Delete Group") && m_pendingGroupDelete) {
        const QString group = *m_pendingGroupDelete;
        m_vm->connections().deleteConnectionGroup(group);
        // refreshSelectionFromStore() does not touch a draft without a selection, so a new record
        // naming the deleted group has to be cleared here.
        if (m_draft.group == group) {
            m_draft.group.clear();
            updateForm();
        }
        refreshSelectionFromStore();
    }
    m_pendingGroupDelete.reset();
}

void ConnectionView::showRowMenu(const SavedConnection &connection, const QPoint &globalPosition)
{
    // Heap-made: the screen may go away while the menu is open, and takes the menu with it.
    QPointer<QMenu> menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("savedConnectionMenu"));
    MenuTitle::set(menu, connection.name);
    QAction *duplicate = menu->addAction(QStringLiteral("Duplicate File Shortcut"));
    // Stays null for an ungrouped record, which has no group to leave.
    QAction *remove = connection.group.isEmpty() ? nullptr : menu->addAction(QStringLiteral("Remove from Group"));
    QAction *erase = menu->addAction(QStringLiteral("Delete File Shortcut"));
    QPointer<ConnectionView> self(this);
    QAction *chosen = menu->exec(globalPosition);
    if (!self)
        return;
    // exec() returns null when the menu is dismissed, and `remove` is null for an ungrouped
    // record. Without the test of `chosen`, the two would compare equal and a dismissal would run
    // removeFromGroup().
    if (chosen && chosen == duplicate)
        duplicateConnection(connection);
    else if (chosen && chosen == remove)
        removeFromGroup(connection);
    else if (chosen && chosen == erase)
        requestConnectionDelete(connection);
    if (menu)
        menu->deleteLater();
}

void ConnectionView::applyDroppedPayload(const ConnectionDrag::Payload &payload,
                                         const std::optional<QString> &targetGroup)
{
    if (payload.kind == ConnectionDrag::Payload::Kind::group) {
        // Groups are ordered among themselves; the ungrouped section is not a place for one.
        if (targetGroup)
            m_vm->connections().moveGroup(payload.group, *targetGroup);
    } else {
        // No target group means the ungrouped section, so dropping a record there takes it out of
        // its group. The selection is then read again, as the moved record may be the one in the
        // form.
        m_vm->connections().setGroup(targetGroup, payload.connectionID);
        refreshSelectionFromStore();
    }
    // The drop is over whichever branch ran, so the highlight goes in both cases.
    m_list->setHoveredDropTarget(std::nullopt);
}

// ---- The form's actions ----

Task<> ConnectionView::testConnection()
{
    if (m_vm->isLoading() || m_isTestingConnection)
        co_return;
    // Set before the coroutine suspends, so a second call during the wait returns at the check
    // above.
    m_isTestingConnection = true;
    m_testResult.reset();
    updateForm();

    // The test works on the record as it is now; later edits do not reach it.
    const SavedConnection tested = m_draft;
    Task<QString> probe = m_probe->test(tested, s_testTimeLimit);
    const QString outcome = co_await probe;

    m_testResult = outcome;
    m_isTestingConnection = false;
    updateForm();
}

SavedConnection ConnectionView::saveDraft()
{
    // Defaults are filled in on a copy, which then becomes draft, stored record and selection
    // alike, so the three agree. With an empty name, "/data/shop.db" is saved as "shop.db".
    SavedConnection record = m_draft;
    if (record.name.isEmpty())
        record.name = lastPathComponent(record.filePath);
    if (record.database.isEmpty())
        record.database = QStringLiteral("main");
    m_draft = record;
    m_vm->connections().saveConnection(record);
    m_selectedSaved = record;
    updateForm();
    return record;
}

void ConnectionView::openDraft()
{
    // Connects with the record as saved, including the defaults, not with the draft as it was
    // typed.
    const SavedConnection record = saveDraft();
    m_vm->connectTo(record);
}

void ConnectionView::chooseDatabaseFile()
{
    Prompter::FilePanel panel;
    panel.title = QStringLiteral("Choose SQLite File");
    panel.message = QStringLiteral("Choose an existing SQLite file.");
    const std::optional<QString> chosen = Prompter::current().chooseFileToOpen(this, panel);
    if (!chosen || chosen->isEmpty())
        return;
    m_draft.filePath = *chosen;
    // A name the user has typed is kept; only a blank one is taken from the file, extension
    // included.
    if (m_draft.name.trimmed().isEmpty())
        m_draft.name = QFileInfo(*chosen).fileName();
    updateForm();
}

void ConnectionView::chooseIdentityFile()
{
    Prompter::FilePanel panel;
    panel.title = QStringLiteral("Choose SSH Identity File");
    panel.message = QStringLiteral("Choose a private key used to authenticate with the remote host.");
    // Keys often live in dot folders and under dot names.
    panel.showsHiddenFiles = true;
    panel.directory = QDir::homePath() + QStringLiteral("/.ssh");
    const std::optional<QString> chosen = Prompter::current().chooseFileToOpen(this, panel);
    if (!chosen || chosen->isEmpty())
        return;
    m_draft.sshIdentityFile = *chosen;
    updateForm();
}

void ConnectionView::chooseCreateLocation()
{
    // One creation at a time, and none while a connection is loading.
    if (m_isCreatingDatabase || m_vm->isLoading())
        return;
    Prompter::FilePanel panel;
    panel.title = QStringLiteral("Create SQLite Database");
    panel.message = QStringLiteral("Choose where SQLite Tindle should create the new database file.");
    panel.suggestedName = ConnectionRules::proposedDatabaseFileName(m_draft.name);
    panel.nameFilters = databaseNameFilters();
    panel.defaultSuffix = QStringLiteral("sqlite");
    const std::optional<QString> chosen = Prompter::current().chooseFileToSave(this, panel);
    if (!chosen || chosen->isEmpty())
        return;
    // Made absolute once, so the open check, the creation and the saved record all use the same
    // path. QFileInfo::exists() follows symbolic links and is false for a link whose target is
    // gone, hence the separate link test below.
    const QString path = QFileInfo(*chosen).absoluteFilePath();
    // The save panel asked before returning a file that exists: that answer is the consent
    // to replace it, and only that file, as it is now.
    const bool replaceConfirmed = QFileInfo::exists(path) || QFileInfo(path).isSymLink();
    // Answers at once when a tab already has the file open. The creation gets the same check,
    // because a tab may open the file after this point.
    if (isPathOpen(path)) {
        m_testResult = pathOpenText;
        updateForm();
        return;
    }
    m_isCreatingDatabase = true;
    m_testResult.reset();
    updateForm();
    createDatabase(path, replaceConfirmed);
}

// The path is taken by value because it is used again after co_await, when the caller's own
// variable is gone.
Task<> ConnectionView::createDatabase(QString path, bool replaceConfirmed)
{
    m_isCreatingDatabase = true;
    updateForm();
    // The check goes with the creation, which outlives this screen if the tab moves on.
    Task<ConnectionProbe::CreationOutcome> creating =
        m_probe->createEmptyDatabase(path, replaceConfirmed, m_isPathOpen);
    const ConnectionProbe::CreationOutcome outcome = co_await creating;

    // Cleared before the outcome is looked at, so a failure also lets the user try again.
    m_isCreatingDatabase = false;
    if (outcome != ConnectionProbe::CreationOutcome::created) {
        m_testResult = outcome == ConnectionProbe::CreationOutcome::pathOpen ? pathOpenText : creationFailedText;
        updateForm();
        co_return;
    }

    // Built from the form as it is now; a new file is always a local one.
    SavedConnection record = m_draft;
    // A new id keeps a saved record that was in the form unchanged; the new file gets a record of
    // its own.
    record.id = QUuid::createUuid();
    record.filePath = path;
    record.database = QStringLiteral("main");
    record.isReadOnly = false;
    record.location = SavedConnection::Location::local;
    // Only the last extension is dropped: "shop.v2.sqlite" gives "shop.v2". A name already in the
    // form is kept.
    if (m_draft.name.trimmed().isEmpty())
        record.name = QFileInfo(path).completeBaseName();

    m_draft = record;
    m_vm->connections().saveConnection(record);
    m_selectedSaved = record;
    m_testResult = createdText;
    updateForm();
    // Connecting comes last, when the draft, the store and the selection all hold the new record.
    m_vm->connectTo(record);
}
