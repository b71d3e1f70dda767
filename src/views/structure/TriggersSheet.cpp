/*
 * Lists the triggers of a database beside the definition of the selected one, and carries out the
 * copy, export, create, replace and drop actions. Requests go through m_vm->structure() and are
 * awaited in coroutines, which store the replies in members; showObjects and updateDetail then
 * redraw both panes from those members. reloadObjects fills m_objects and settles the selection,
 * and selectObject drops the old text and starts loadDefinition. The counters m_objectsRun and
 * m_definitionRun let a late reply see that a newer request has replaced it. Writes to the
 * database run between setHeld(true) and setHeld(false), which disables the controls meanwhile.
 */
#include "views/structure/TriggersSheet.h"

#include "viewmodel/AppViewModel.h"
#include "views/common/BusyIndicator.h"
#include "views/common/DumpFileChoice.h"
#include "views/common/ErrorAlert.h"
#include "views/common/ExportTargetCheck.h"
#include "views/common/Prompter.h"
#include "views/common/SheetParts.h"
#include "views/common/Icons.h"
#include "views/common/PlainTexts.h"
#include "views/structure/ReadOnlyCodeView.h"
#include "views/structure/TrashRowDelegate.h"

#include <QAction>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSaveFile>
#include <QSplitter>
#include <QStackedLayout>
#include <QStandardItemModel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kindWord = QStringLiteral("trigger");

// With timing "AFTER" and detail "orders" this gives "AFTER on orders", and without a timing just
// "orders". An empty detail counts as missing, which leaves the timing alone or an empty string.
QString rowSubtitle(const DatabaseObjectInfo &object)
{
    if (object.detail && !object.detail->isEmpty())
        return object.timing ? *object.timing + QStringLiteral(" on ") + *object.detail : *object.detail;
    return object.timing.value_or(QString());
}

// The two stretches share the spare height equally. Adding inner to the layout makes holder its
// parent, so whoever shows the holder shows inner too.
QWidget *centred(QWidget *inner, QWidget *parent)
{
    auto *holder = new QWidget(parent);
    auto *column = new QVBoxLayout(holder);
    column->addStretch();
    column->addWidget(inner, 0, Qt::AlignCenter);
    column->addStretch();
    return holder;
}

QLabel *secondaryText(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

} // namespace

// The widgets are built first because showObjects and updateDetail use them without null checks.
// The signal handlers connected here rely on model row i standing for m_objects[i], an order that
// showObjects keeps.
TriggersSheet::TriggersSheet(AppViewModel *vm, const QString &database, QWidget *parent)
    : StructureSheet(parent), m_vm(vm), m_database(database)
{
    QVBoxLayout *column = buildFrame(QStringLiteral("Triggers"), database);
    m_new = addHeaderButton(QStringLiteral("New"));
    m_done = addHeaderButton(QStringLiteral("Done"));
    connect(m_new, &QPushButton::clicked, this, [this] { showEditor(false); });
    connect(m_done, &QPushButton::clicked, this, &QDialog::reject);

    auto *split = new QSplitter(Qt::Horizontal, this);
    split->setChildrenCollapsible(false);

    auto *listPane = new QWidget(split);
    listPane->setMinimumWidth(280);
    m_listStack = new QStackedLayout(listPane);
    auto *spinner = new BusyIndicator(24, listPane);
    spinner->setAccessibleName(QStringLiteral("Loading triggers"));
    m_emptyList = secondaryText(QStringLiteral("No triggers found."), listPane);
    m_model = new QStandardItemModel(this);
    m_list = new QListView(listPane);
    m_list->setModel(m_model);
    m_list->setAccessibleName(QStringLiteral("Triggers"));
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    // The view measures one row and uses that size for the rest, so the delegate's rows must all
    // have the same height.
    m_list->setUniformItemSizes(true);
    m_delegate = new TrashRowDelegate(m_list);
    m_list->setItemDelegate(m_delegate);
    connect(m_delegate, &TrashRowDelegate::trashClicked, this, [this](const QModelIndex &index) {
        if (index.row() >= 0 && index.row() < m_objects.size())
            confirmDrop(m_objects.at(index.row()));
    });
    // Reacts to the user moving through the list. showObjects and selectObject block the selection
    // model's signals while they set the row themselves, so their changes do not come back through
    // here.
    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) {
                if (current.isValid() && current.row() < m_objects.size())
                    selectObject(m_objects.at(current.row()));
            });
    // The trash button is drawn, not a widget: the Delete key reaches it from the keyboard.
    auto *deleteKey = new QAction(m_list);
    deleteKey->setShortcut(QKeySequence::Delete);
    // Limits the shortcut to the time the list itself has the focus, so Delete pressed elsewhere
    // in the sheet does not ask to drop a trigger.
    deleteKey->setShortcutContext(Qt::WidgetShortcut);
    m_list->addAction(deleteKey);
    m_list->setAccessibleDescription(QStringLiteral("Press Delete to delete the selected trigger."));
    connect(deleteKey, &QAction::triggered, this, [this] {
        if (m_selected)
            confirmDrop(*m_selected);
    });
    // The order of these pages is fixed: showObjects picks 0 for the spinner, 1 for the empty text
    // and 2 for the list.
    m_listStack->addWidget(centred(spinner, listPane));
    m_listStack->addWidget(centred(m_emptyList, listPane));
    m_listStack->addWidget(m_list);

    auto *detailPane = new QWidget(split);
    detailPane->setMinimumWidth(380);
    detailPane->setBackgroundRole(QPalette::Window);
    detailPane->setAutoFillBackground(true);
    auto *detailColumn = new QVBoxLayout(detailPane);
    detailColumn->setContentsMargins(0, 0, 0, 0);
    detailColumn->setSpacing(0);
    auto *actionBar = new QHBoxLayout;
    actionBar->setContentsMargins(16, 16, 16, 16);
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    m_selectedTitle = new QLabel(detailPane);
    m_selectedTitle->setTextFormat(Qt::PlainText);
    QFont headline = m_selectedTitle->font();
    headline.setBold(true);
    m_selectedTitle->setFont(headline);
    m_selectedKind = SheetParts::caption(QString(), detailPane);
    names->addWidget(m_selectedTitle);
    names->addWidget(m_selectedKind);
    actionBar->addLayout(names, 1);
    m_copy = SheetParts::button(QStringLiteral("Copy"), detailPane);
    m_export = SheetParts::button(QStringLiteral("Export"), detailPane);
    m_openAsSQL = SheetParts::button(QStringLiteral("Open as SQL"), detailPane);
    m_edit = SheetParts::button(QStringLiteral("Edit"), detailPane);
    for (QPushButton *button : {m_copy, m_export, m_openAsSQL, m_edit})
        actionBar->addWidget(button);
    m_refresh = new QToolButton(detailPane);
    m_refresh->setAutoRaise(true);
    m_refresh->setIcon(themeIcon(QStringLiteral("arrow.clockwise")));
    m_refresh->setToolTip(QStringLiteral("Refresh objects"));
    m_refresh->setAccessibleName(QStringLiteral("Refresh objects"));
    m_refresh->setFixedSize(28, 28);
    actionBar->addWidget(m_refresh);
    connect(m_copy, &QPushButton::clicked, this, &TriggersSheet::copyDefinition);
    connect(m_export, &QPushButton::clicked, this, &TriggersSheet::exportDefinition);
    connect(m_openAsSQL, &QPushButton::clicked, this, &TriggersSheet::openDefinitionAsSQL);
    connect(m_edit, &QPushButton::clicked, this, [this] { showEditor(true); });
    connect(m_refresh, &QToolButton::clicked, this, [this] { reloadObjects(); });
    detailColumn->addLayout(actionBar);
    detailColumn->addWidget(SheetParts::divider(detailPane));

    auto *detailBody = new QWidget(detailPane);
    m_detailStack = new QStackedLayout(detailBody);
    m_code = new ReadOnlyCodeView(detailBody);
    m_code->setAccessibleName(QStringLiteral("Definition"));
    // A failure of this sheet shows here, in place of the definition.
    ErrorAlert::markPlace(m_code);
    auto *loading = new QWidget(detailBody);
    {
        auto *loadingColumn = new QVBoxLayout(loading);
        auto *bar = new BusyIndicator(24, loading);
        bar->setAccessibleName(QStringLiteral("Loading definition…"));
        loadingColumn->addStretch();
        loadingColumn->addWidget(bar, 0, Qt::AlignCenter);
        loadingColumn->addWidget(secondaryText(QStringLiteral("Loading definition…"), loading), 0, Qt::AlignCenter);
        loadingColumn->addStretch();
    }
    m_emptyDetail = secondaryText(QStringLiteral("Select an object to inspect its definition."), detailBody);
    // updateDetail picks these pages by number: 0 for the code view, which also shows errors, 1
    // for loading and 2 for the placeholder.
    m_detailStack->addWidget(m_code);
    m_detailStack->addWidget(loading);
    m_detailStack->addWidget(centred(m_emptyDetail, detailBody));
    detailColumn->addWidget(detailBody, 1);

    split->addWidget(listPane);
    split->addWidget(detailPane);
    // The widths add up to the fixed 920 of the sheet and lie above the panes' minimums of 280 and
    // 380.
    split->setSizes({320, 600});
    column->addWidget(split, 1);
    setFixedSize(920, 540);

    // Without a view model reloadObjects returns before it draws anything, so these two calls are
    // what gives the sheet its empty state in that case.
    showObjects();
    updateDetail();
    reloadObjects();
}

QString TriggersSheet::dropMessage(const DatabaseObjectInfo &object)
{
    return QStringLiteral("Delete ") + kindWord + QLatin1Char(' ') + object.name + QLatin1Char('?');
}

// Reads the list again and settles the selection: the selected trigger if its id is still listed,
// otherwise the first one, otherwise none. The old rows stay in m_objects until the reply is in,
// hidden behind the spinner.
Task<> TriggersSheet::reloadObjects()
{
    if (!m_vm)
        co_return;
    // Each call takes a new number, which outdates the calls still waiting. If run 1 answers after
    // run 2 has started, 1 no longer equals m_objectsRun and its list is dropped; the spinner then
    // stays until run 2 answers.
    const quint64 run = ++m_objectsRun;
    m_loadingObjects = true;
    m_loadError.reset();
    showObjects();
    updateDetail();
    Task<Outcome<QList<DatabaseObjectInfo>>> listing = m_vm->structure().loadTriggers(m_database);
    const Outcome<QList<DatabaseObjectInfo>> listed = co_await listing;
    // Only the newest list counts; an older one coming back late would undo it.
    if (run != m_objectsRun)
        co_return;
    m_loadingObjects = false;
    if (!listed.ok()) {
        // The error can be set before the selection is cleared, because selectObject without an
        // object leaves m_loadError as it is.
        m_loadError = listed.error;
        m_objects.clear();
        selectObject(std::nullopt);
        showObjects();
        updateDetail();
        co_return;
    }
    m_objects = listed.value;
    std::optional<DatabaseObjectInfo> keep;
    for (const DatabaseObjectInfo &object : std::as_const(m_objects)) {
        if (m_selected && object.id() == m_selected->id()) {
            // With the id unchanged, selectObject below returns early, so the definition already
            // loaded stays and is not read a second time.
            keep = m_selected;
            break;
        }
    }
    if (!keep && !m_objects.isEmpty())
        keep = m_objects.first();
    // The rows must exist before selectObject runs, since it looks up the row of the trigger in
    // the model to make it current.
    showObjects();
    selectObject(keep);
    updateDetail();
}

// Rebuilds the rows from m_objects and marks the one whose id matches m_selected. The blocker
// keeps the rebuild from looking like a choice by the user, so a redraw does not start a selection
// of its own.
void TriggersSheet::showObjects()
{
    const QSignalBlocker blocker(m_list->selectionModel());
    m_model->clear();
    int selectedRow = -1;
    for (int i = 0; i < m_objects.size(); ++i) {
        const DatabaseObjectInfo &object = m_objects.at(i);
        auto *row = new QStandardItem(object.name);
        TrashRowDelegate::setSubtitle(row, rowSubtitle(object));
        m_model->appendRow(row);
        if (m_selected && m_selected->id() == object.id())
            selectedRow = i;
    }
    if (selectedRow >= 0)
        m_list->setCurrentIndex(m_model->index(selectedRow, 0));
    // Loading comes before the row count, so a reload shows the spinner even while rows from the
    // last list are present.
    m_listStack->setCurrentIndex(m_loadingObjects ? 0 : (m_objects.isEmpty() ? 1 : 2));
}

// Changes the selection and starts reading its definition. Triggers are compared by id, and
// choosing the current one again does nothing, which spares a second read. To force a fresh read,
// the caller first resets m_selected, as saveFromEditor does.
void TriggersSheet::selectObject(const std::optional<DatabaseObjectInfo> &object)
{
    const bool same = (object && m_selected && object->id() == m_selected->id()) || (!object && !m_selected);
    if (same)
        return;
    m_selected = object;
    // The text of the trigger selected before must not stay on show, or be copied, exported
    // or edited as this one's.
    m_definition.clear();
    m_hasDefinition = false;
    // The number moves on even when nothing is selected, so a read still running for the previous
    // trigger cannot store its text here. Such a read returns before it clears the loading flag,
    // which is why the flag is cleared here.
    const quint64 run = ++m_definitionRun;
    m_loadingDefinition = false;
    {
        const QSignalBlocker blocker(m_list->selectionModel());
        // For a trigger that is not in the list, find_if gives the end, so row equals the size,
        // for example 3 in a list of three. The range check below then clears the selection
        // instead of setting a row.
        const qsizetype row = object ? std::find_if(m_objects.cbegin(), m_objects.cend(),
                                                    [&](const DatabaseObjectInfo &o) { return o.id() == object->id(); })
                                           - m_objects.cbegin()
                                     : -1;
        if (row >= 0 && row < m_objects.size())
            m_list->setCurrentIndex(m_model->index(int(row), 0));
        else
            m_list->selectionModel()->clear();
    }
    if (object)
        loadDefinition(run, *object);
    updateDetail();
}

// Reads one definition and stores it if run is still the newest number. The object is taken by
// value because the coroutine goes on after its caller has returned, when m_objects may already
// have been replaced.
Task<> TriggersSheet::loadDefinition(quint64 run, DatabaseObjectInfo object)
{
    if (!m_vm)
        co_return;
    m_loadingDefinition = true;
    m_loadError.reset();
    updateDetail();
    Task<Outcome<QString>> reading = m_vm->structure().loadTriggerDefinition(object, m_database);
    const Outcome<QString> read = co_await reading;
    if (run != m_definitionRun)
        co_return;
    m_loadingDefinition = false;
    // A definition can arrive and still be empty. m_hasDefinition records the arrival, so
    // updateDetail can offer Edit for an empty text while Copy, Export and Open as SQL stay
    // disabled.
    if (read.ok()) {
        m_definition = read.value;
        m_hasDefinition = true;
    } else {
        m_loadError = read.error;
    }
    updateDetail();
}

// Derives the titles, the buttons and the visible page from the members, so it has to be called
// after any of them changes. An error takes precedence over loading, and loading over the
// definition: after a failed drop the reason is on show although a trigger is selected.
void TriggersSheet::updateDetail()
{
    const bool selected = m_selected.has_value();
    m_selectedTitle->setText(selected ? m_selected->name : QStringLiteral("Definition"));
    m_selectedKind->setText(selected ? QStringLiteral("Trigger") : QStringLiteral("Select an object"));
    // While the pane shows an error, its buttons would act on a definition that is not on show.
    const bool shown = selected && m_hasDefinition && !m_loadError && !isHeld();
    const bool ready = shown && !m_definition.isEmpty();
    for (QPushButton *button : {m_copy, m_export, m_openAsSQL}) {
        button->setVisible(selected);
        button->setEnabled(ready);
    }
    m_edit->setVisible(selected);
    m_edit->setEnabled(shown);
    m_new->setEnabled(!isHeld());
    m_done->setEnabled(!isHeld());
    m_list->setEnabled(!isHeld());

    if (m_loadError) {
        m_code->setCode(*m_loadError);
        m_code->setCodeColor(QColor(255, 59, 48));
        m_detailStack->setCurrentIndex(0);
    } else if (m_loadingDefinition) {
        m_detailStack->setCurrentIndex(1);
    } else if (selected) {
        m_code->setCode(m_definition.isEmpty() ? QStringLiteral("No definition available.") : m_definition);
        // The same view shows errors in red, so the colour has to be set back whenever a
        // definition takes their place.
        m_code->setCodeColor(QColor());
        m_detailStack->setCurrentIndex(0);
    } else {
        m_detailStack->setCurrentIndex(2);
    }
    emit shownFailureChanged();
}

// The enabled state of the buttons and the list depends on isHeld(), and updateDetail is where it
// is applied.
void TriggersSheet::heldChanged() { updateDetail(); }

void TriggersSheet::copyDefinition()
{
    if (!m_hasDefinition || m_definition.isEmpty() || !m_vm)
        return;
    if (m_vm->clipboard())
        m_vm->clipboard()->setText(m_definition);
    m_vm->setStatusMessage(QStringLiteral("Copied ") + kindWord + QStringLiteral(" definition"));
    flashCopied(m_copy);
}

// An empty message is replaced, so the prompt is not shown without a reason.
void TriggersSheet::showExportError(const QString &message)
{
    const Prompter::Question question{QStringLiteral("Could Not Export Definition"),
                                      message.isEmpty() ? QStringLiteral("Unknown error") : message,
                                      {{QStringLiteral("OK"), Prompter::Button::Role::cancel}}};
    Prompter::current().ask(this, question);
}

void TriggersSheet::exportDefinition()
{
    if (!m_selected || !m_hasDefinition || m_definition.isEmpty() || !m_vm)
        return;
    // Copies made before the file panel opens. Should the selection change while the panel is up,
    // the text written still belongs to the trigger whose name was suggested.
    const DatabaseObjectInfo object = *m_selected;
    const QString text = m_definition;
    Prompter::FilePanel panel;
    panel.title = QStringLiteral("Export Definition");
    panel.suggestedName = DumpFileChoice::safeFileNamePart(object.name) + QStringLiteral(".sql");
    panel.nameFilters = {QStringLiteral("SQL files (*.sql)"), QStringLiteral("All files (*)")};
    panel.defaultSuffix = QStringLiteral("sql");
    // A remote file lives on another computer; the export is written on this one.
    const std::optional<QString> database = DumpFileChoice::localDatabasePath(
        m_vm->isConnected() ? m_vm->currentConnectionConfig() : std::nullopt);
    if (database)
        panel.directory = QFileInfo(*database).absolutePath();
    // Export is disabled while the panel is open. Afterwards updateDetail works the state out anew
    // instead of simply enabling the button, as the definition may no longer be ready.
    m_export->setEnabled(false);
    const std::optional<QString> path = Prompter::current().chooseFileToSave(this, panel);
    updateDetail();
    if (!path || path->isEmpty())
        return;
    // This check has to come before the file is written, since the commit would put the SQL text
    // in place of the database.
    if (database && ExportTargetCheck::overwritesDatabaseFile(*path, *database)) {
        showExportError(QStringLiteral("Choose another file: ") + QFileInfo(*path).fileName()
                        + QStringLiteral(" is the open database or one of its -wal, -shm or -journal files, "
                                         "and writing the definition there would destroy it."));
        return;
    }
    // Written beside the target and moved over it, so a failed write leaves any old file whole.
    QSaveFile file(*path);
    const QByteArray bytes = text.toUtf8();
    // The steps run in this order and stop at the first failure. The count is compared in bytes,
    // not characters, as "é" is one character but two bytes in UTF-8. Without a commit, QSaveFile
    // discards what was written.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        showExportError(file.errorString());
        return;
    }
    // m_vm is a QPointer and is tested again because the view model may have gone while the panel
    // was open.
    if (m_vm)
        m_vm->setStatusMessage(QStringLiteral("Exported ") + kindWord + QStringLiteral(" definition"));
}

// Hands the text to a new query tab and then closes the sheet. The query area is made active
// first, unless it already is.
void TriggersSheet::openDefinitionAsSQL()
{
    if (!m_hasDefinition || m_definition.isEmpty() || !m_vm)
        return;
    if (m_vm->activeTab() != ContentTab::query)
        m_vm->setActiveTab(ContentTab::query);
    m_vm->query().addQueryTab(m_definition);
    m_vm->setStatusMessage(QStringLiteral("Opened definition in query tab"));
    accept();
}

// Opens the editor, for a new trigger or for the selected one. Editing waits for the definition,
// as the editor starts from that text and would otherwise start from nothing. m_editor clears
// itself when the editor is destroyed; until then a second one is refused.
void TriggersSheet::showEditor(bool edit)
{
    if (isHeld() || m_editor)
        return;
    if (edit && (!m_selected || !m_hasDefinition))
        return;
    TriggerEditorSheet::Mode mode;
    if (edit) {
        mode.object = m_selected;
        mode.definition = m_definition;
    }
    // Captured by value, so the save replaces the trigger the editor was opened for, whatever is
    // selected by then. No value means that a new trigger is created.
    const std::optional<DatabaseObjectInfo> replaced = mode.object;
    auto *sheet = new TriggerEditorSheet(
        m_vm, mode,
        [this, replaced](QString name, QString definition) {
            return saveFromEditor(replaced, std::move(name), std::move(definition));
        },
        this);
    m_editor = sheet;
    present(sheet);
}

// Runs the editor's save and returns the outcome to it. With replaced set, the name is not used
// and the definition alone goes to replaceTrigger; otherwise both go to createTrigger.
Task<ChangeOutcome> TriggersSheet::saveFromEditor(std::optional<DatabaseObjectInfo> replaced, QString name,
                                                  QString definition)
{
    if (!m_vm)
        co_return ChangeOutcome::sessionClosed();
    setHeld(true);
    Task<ChangeOutcome> saving = replaced
        ? m_vm->structure().replaceTrigger(*replaced, definition, m_database)
        : m_vm->structure().createTrigger(DatabaseObjectInfo::Kind::trigger, name, definition);
    const ChangeOutcome outcome = co_await saving;
    // Released before the outcome is looked at, so a failed save gives the controls back as well.
    setHeld(false);
    if (!outcome.ok())
        co_return outcome;
    // The definition may name another trigger than the editor's name field: select the one
    // it really created, and read its stored text afresh even when the name is unchanged.
    m_selected.reset();
    Task<> reloading = reloadObjects();
    co_await reloading;
    for (const DatabaseObjectInfo &object : std::as_const(m_objects)) {
        if (object.name == outcome.value) {
            // Starting without a selection, reloadObjects has picked the first trigger. The reset
            // makes selectObject run in full even if that is the saved one, and the newer read
            // then outdates the one just started. If no name matches, the first trigger stays
            // selected.
            m_selected.reset();
            selectObject(object);
            break;
        }
    }
    co_return outcome;
}

void TriggersSheet::confirmDrop(const DatabaseObjectInfo &object)
{
    if (isHeld())
        return;
    const Prompter::Question question{QStringLiteral("Delete this object?"),
                                      dropMessage(object),
                                      {{QStringLiteral("Delete"), Prompter::Button::Role::destructive},
                                       {QStringLiteral("Cancel"), Prompter::Button::Role::cancel}}};
    // The answer is compared with the button's label, so this text and the label above must stay
    // the same. Any other answer leaves the trigger alone.
    if (Prompter::current().ask(this, question) == QLatin1String("Delete"))
        drop(object);
}

// Takes a copy because the Delete key passes on *m_selected, which is reset below while the object
// is still needed. Clearing the selection also outdates a definition read that is still running.
// The list is read again whether or not the drop worked.
Task<> TriggersSheet::drop(DatabaseObjectInfo object)
{
    if (!m_vm)
        co_return;
    setHeld(true);
    selectObject(std::nullopt);
    Task<ChangeOutcome> dropping = m_vm->structure().dropTrigger(object, m_database);
    const ChangeOutcome outcome = co_await dropping;
    setHeld(false);
    Task<> reloading = reloadObjects();
    co_await reloading;
    // A drop that did not happen says why where this sheet shows its failures, until another
    // trigger is selected; a list that could not be read says that instead.
    if (!outcome.error.isEmpty() && !m_loadError) {
        // Set after the reload because reloadObjects begins by clearing m_loadError and would wipe
        // out the reason.
        m_loadError = outcome.error;
        updateDetail();
    }
}
