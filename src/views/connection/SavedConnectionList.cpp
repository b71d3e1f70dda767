/*
 * Turns the stored connections and groups into a column of row widgets and translates row signals
 * and drops into signals of the list. setContent compares and, on a difference, calls rebuild,
 * which discards the old rows and creates new ones through addRow. The selected id and the hovered
 * drop id are kept in the list and not just in the rows, so new rows can take them up. Drag events
 * reach the content widget and are handled in eventFilter, which finds the row under the pointer
 * and hands a drop to drop().
 */
#include "views/connection/SavedConnectionList.h"

#include "views/common/AccessibleRole.h"
#include "views/connection/SavedConnectionRow.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QVBoxLayout>

SavedConnectionList::SavedConnectionList(QWidget *parent) : QScrollArea(parent)
{
    // The rows are the items of a list, so screen readers count and walk them as one.
    AccessibleRole::install(QString::fromLatin1(staticMetaObject.className()), QAccessible::List);
    setObjectName(QStringLiteral("savedConnectionsList"));
    setAccessibleName(QStringLiteral("Saved SQLite files"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setBackgroundRole(QPalette::Window);

    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("savedConnectionsContent"));
    m_content->setBackgroundRole(QPalette::Window);
    m_content->setAcceptDrops(true);
    // Drags arrive at the content widget, not at the scroll area, so the list watches it through
    // an event filter.
    m_content->installEventFilter(this);
    m_layout = new QVBoxLayout(m_content);
    m_layout->setContentsMargins(0, 8, 0, 8);
    m_layout->setSpacing(0);
    // This stretch stays the last layout item and pushes the rows to the top; addRow counts on it
    // being there.
    m_layout->addStretch(1);
    setWidget(m_content);
}

void SavedConnectionList::setContent(const QList<SavedConnection> &connections, const QStringList &groups)
{
    // Equal content keeps the existing rows, and with them the focus. The flag lets the first call
    // through even when both lists are empty and so equal to the initial members.
    if (m_hasContent && connections == m_connections && groups == m_groups)
        return;
    m_hasContent = true;
    m_connections = connections;
    m_groups = groups;
    rebuild();
}

// Names a row by what it stands for, so it can be found again after its widget has been replaced.
// The prefixes keep the kinds apart: a group called "ungrouped" gives "header:ungrouped", not
// "ungrouped".
QString SavedConnectionList::rowKey(const SavedConnectionRow *row) const
{
    switch (row->kind()) {
    case SavedConnectionRow::Kind::groupHeader: return QStringLiteral("header:") + row->group();
    case SavedConnectionRow::Kind::ungroupedHeader: return QStringLiteral("ungrouped");
    case SavedConnectionRow::Kind::placeholder: return QStringLiteral("placeholder:") + row->group();
    case SavedConnectionRow::Kind::connection: return QStringLiteral("row:") + row->connection()->id.toString();
    }
    return {};
}

// With group A holding two connections, group B empty and one connection ungrouped, this makes
// seven rows: header A, its two connections, header B, its placeholder, the ungrouped header and
// the last connection.
void SavedConnectionList::rebuild()
{
    // Keyboard users keep their place across a rebuild.
    QString focusedKey;
    for (SavedConnectionRow *row : std::as_const(m_rows)) {
        // Focus is read before the row is hidden, because hiding a widget takes its focus away.
        if (row->hasFocus())
            focusedKey = rowKey(row);
        m_layout->removeWidget(row);
        row->hide();
        // A rebuild can be caused by the very row whose signal is being handled (a menu
        // action, a drop): it goes once that handler has returned.
        row->deleteLater();
    }
    m_rows.clear();

    for (const QString &group : std::as_const(m_groups)) {
        QList<SavedConnection> members;
        for (const SavedConnection &connection : std::as_const(m_connections)) {
            // Groups match by exact text. A connection gets a row when its group is listed in
            // m_groups or is empty.
            if (connection.group == group)
                members.append(connection);
        }
        addRow(SavedConnectionRow::makeGroupHeader(group, int(members.size())));
        if (members.isEmpty())
            addRow(SavedConnectionRow::makePlaceholder(group));
        for (const SavedConnection &connection : std::as_const(members))
            addRow(SavedConnectionRow::makeConnection(connection));
    }
    QList<SavedConnection> ungrouped;
    for (const SavedConnection &connection : std::as_const(m_connections)) {
        if (connection.group.isEmpty())
            ungrouped.append(connection);
    }
    if (!m_groups.isEmpty() && !ungrouped.isEmpty())
        addRow(SavedConnectionRow::makeUngroupedHeader(int(ungrouped.size())));
    for (const SavedConnection &connection : std::as_const(ungrouped))
        addRow(SavedConnectionRow::makeConnection(connection));

    for (SavedConnectionRow *row : std::as_const(m_rows)) {
        // If the focused row's subject is gone, no key matches and focus is not restored.
        if (!focusedKey.isEmpty() && rowKey(row) == focusedKey) {
            row->setFocus(Qt::OtherFocusReason);
            break;
        }
    }
}

void SavedConnectionList::addRow(SavedConnectionRow *row)
{
    // The last layout item is the stretch, so count() - 1 is the place just before it: index 0 for
    // the first row, when the stretch is alone, then 1, and so on.
    m_layout->insertWidget(m_layout->count() - 1, row);
    m_rows.append(row);
    if (row->kind() == SavedConnectionRow::Kind::connection) {
        // The handlers capture this copy, so they report the record as it was when the row was
        // built. A changed record makes setContent see a difference and build new rows with new
        // copies.
        const SavedConnection connection = *row->connection();
        row->setSelected(m_selectedID && *m_selectedID == connection.id);
        connect(row, &SavedConnectionRow::clicked, this, [this, connection] { emit connectionClicked(connection); });
        connect(row, &SavedConnectionRow::activated, this, [this, connection] { emit connectionActivated(connection); });
        connect(row, &SavedConnectionRow::menuRequested, this,
                [this, connection](const QPoint &at) { emit connectionMenuRequested(connection, at); });
        connect(row, &SavedConnectionRow::deleteRequested, this,
                [this, connection] { emit connectionDeleteRequested(connection); });
    } else if (row->kind() == SavedConnectionRow::Kind::groupHeader) {
        const QString group = row->group();
        connect(row, &SavedConnectionRow::deleteRequested, this, [this, group] { emit groupDeleteRequested(group); });
    }
    if (row->kind() != SavedConnectionRow::Kind::connection)
        row->setDropHighlighted(m_hoveredDropTarget && *m_hoveredDropTarget == row->dropID());
}

// The id is stored as well as applied, so addRow can select a row that is built later. An id
// without a row selects nothing, and no id clears the selection.
void SavedConnectionList::setSelectedConnection(const std::optional<QUuid> &id)
{
    m_selectedID = id;
    for (SavedConnectionRow *row : std::as_const(m_rows)) {
        if (row->kind() == SavedConnectionRow::Kind::connection)
            row->setSelected(id && *id == row->connection()->id);
    }
}

// The pointer returned, like those of the lookups below, is good until the next rebuild, which
// schedules the rows for deletion.
SavedConnectionRow *SavedConnectionList::connectionRow(const QUuid &id) const
{
    for (SavedConnectionRow *row : m_rows) {
        if (row->kind() == SavedConnectionRow::Kind::connection && row->connection()->id == id)
            return row;
    }
    return nullptr;
}

SavedConnectionRow *SavedConnectionList::groupHeader(const QString &group) const
{
    for (SavedConnectionRow *row : m_rows) {
        if (row->kind() == SavedConnectionRow::Kind::groupHeader && row->group() == group)
            return row;
    }
    return nullptr;
}

// Null unless there is at least one group and at least one ungrouped connection.
SavedConnectionRow *SavedConnectionList::ungroupedHeader() const
{
    for (SavedConnectionRow *row : m_rows) {
        if (row->kind() == SavedConnectionRow::Kind::ungroupedHeader)
            return row;
    }
    return nullptr;
}

// Null for a group that has members, since rebuild makes a placeholder for empty groups only.
SavedConnectionRow *SavedConnectionList::placeholder(const QString &group) const
{
    for (SavedConnectionRow *row : m_rows) {
        if (row->kind() == SavedConnectionRow::Kind::placeholder && row->group() == group)
            return row;
    }
    return nullptr;
}

void SavedConnectionList::setHoveredDropTarget(const std::optional<QString> &dropID)
{
    // Drag moves arrive in quick succession over the same row, so an unchanged target ends here.
    if (m_hoveredDropTarget == dropID)
        return;
    m_hoveredDropTarget = dropID;
    // Rows share their section's drop id, so hovering a row lights up its section's header.
    for (SavedConnectionRow *row : std::as_const(m_rows)) {
        if (row->kind() != SavedConnectionRow::Kind::connection)
            row->setDropHighlighted(dropID && *dropID == row->dropID());
    }
}

bool SavedConnectionList::acceptsDrag(const QMimeData *data, const QObject *source) const
{
    if (!ConnectionDrag::hasPayloadType(data))
        return false;
    // Climbs from the drag's source to its parents until it meets this list. A drag from another
    // application has a null source and is refused.
    for (const QObject *object = source; object; object = object->parent()) {
        if (object == this)
            return true;
    }
    return false;
}

bool SavedConnectionList::drop(const QMimeData *data, const QObject *source, const SavedConnectionRow *target)
{
    if (!target || !acceptsDrag(data, source))
        return false;
    const std::optional<ConnectionDrag::Payload> payload = ConnectionDrag::readPayload(data);
    // The group is read and the highlight cleared before the signal, because its handler may cause
    // a rebuild that replaces the target row and would carry a stale highlight over.
    const std::optional<QString> targetGroup = target->targetGroup();
    setHoveredDropTarget(std::nullopt);
    // Data of the right type can still fail to be read as a payload, and then nothing is reported.
    if (!payload)
        return false;
    emit payloadDropped(*payload, targetGroup);
    return true;
}

// childAt gives the deepest widget, such as a label inside a row, so the search climbs to the row
// around it. Rows no longer in m_rows, which may await deletion, do not count. Blank space gives
// null.
SavedConnectionRow *SavedConnectionList::rowAt(const QPoint &contentPosition) const
{
    for (QWidget *widget = m_content->childAt(contentPosition); widget && widget != m_content;
         widget = widget->parentWidget()) {
        if (auto *row = qobject_cast<SavedConnectionRow *>(widget); row && m_rows.contains(row))
            return row;
    }
    return nullptr;
}

// Returning true consumes the drag events, so the content widget's own handlers do not see them.
// Other events take the normal path.
bool SavedConnectionList::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_content)
        return QScrollArea::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter: {
        auto *enter = static_cast<QDragEnterEvent *>(event);
        // Entry is accepted anywhere over the content; whether a row lies under the pointer is
        // settled by the moves that follow.
        if (acceptsDrag(enter->mimeData(), enter->source()))
            enter->acceptProposedAction();
        else
            enter->ignore();
        return true;
    }
    case QEvent::DragMove: {
        auto *move = static_cast<QDragMoveEvent *>(event);
        const SavedConnectionRow *row = rowAt(move->position().toPoint());
        if (!row || !acceptsDrag(move->mimeData(), move->source())) {
            setHoveredDropTarget(std::nullopt);
            move->ignore();
            return true;
        }
        setHoveredDropTarget(row->dropID());
        move->acceptProposedAction();
        return true;
    }
    case QEvent::DragLeave:
        setHoveredDropTarget(std::nullopt);
        return true;
    case QEvent::Drop: {
        auto *dropEvent = static_cast<QDropEvent *>(event);
        if (drop(dropEvent->mimeData(), dropEvent->source(), rowAt(dropEvent->position().toPoint())))
            dropEvent->acceptProposedAction();
        else
            dropEvent->ignore();
        // drop() returns before clearing the highlight when there is no target or the drag is
        // refused, so it is cleared here for those cases.
        setHoveredDropTarget(std::nullopt);
        return true;
    }
    default:
        break;
    }
    return QScrollArea::eventFilter(watched, event);
}
