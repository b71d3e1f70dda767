/*
 * Derives a tab's title from its view model and splits the broad connectionChanged signal into two
 * narrower ones. The last seen title and connection state are kept, and each signal is emitted
 * only when a fresh reading differs from them.
 */
#include "app/WorkspaceTab.h"

#include "viewmodel/AppViewModel.h"

WorkspaceTab::WorkspaceTab(const QUuid &id, const QString &fallbackTitle, AppViewModel *vm, QObject *parent)
    : QObject(parent), m_id(id), m_fallbackTitle(fallbackTitle), m_vm(vm)
{
    m_vm->setParent(this);
    // Both starting values are recorded so that the first notification has something to compare
    // with.
    m_lastTitle = title();
    m_lastConnected = m_vm->isConnected();
    // Everything the title reads is published under connectionChanged.
    connect(m_vm, &AppViewModel::connectionChanged, this, &WorkspaceTab::onConnectionChanged);
}

QString WorkspaceTab::title() const
{
    const std::optional<QString> database = m_vm->selectedDatabase();
    if (database && !database->isEmpty())
        return *database;
    if (const std::optional<SavedConnection> connection = m_vm->currentConnectionConfig()) {
        // A name made only of whitespace counts as missing, and the file name is tried next.
        const QString name = connection->name.trimmed();
        if (!name.isEmpty())
            return name;
    }
    const QString fileName = m_vm->connectedFileName();
    if (!fileName.isEmpty())
        return fileName;
    return m_fallbackTitle;
}

void WorkspaceTab::onConnectionChanged()
{
    const bool connected = m_vm->isConnected();
    if (connected != m_lastConnected) {
        // Stored before the signal, so a slot that triggers another notification doesn't cause the
        // same change to be reported twice.
        m_lastConnected = connected;
        emit connectedChanged();
    }
    const QString current = title();
    if (current != m_lastTitle) {
        m_lastTitle = current;
        emit titleChanged();
    }
}
