/*
 * Owns the workspace tabs, their order and the selected id, and reports changes to them by
 * signals. makeTab builds each tab with its own view model and forwards the tab's title and
 * connection signals as tabStateChanged. The selection is stored as an id, not a pointer, and
 * selectedTab looks it up on each call. Closing takes two steps: the list and selection change at
 * once, while the disconnect is queued and, for a removed tab, deletion waits for it to finish.
 */
#include "app/WorkspaceManager.h"

#include "viewmodel/AppViewModel.h"

#include <QFutureWatcher>

#include <algorithm>
#include <limits>

namespace {

const QString fallbackPrefix = QStringLiteral("New File");

// The result is a view into the caller's characters, so the string behind it must outlive it.
QStringView trimSpacesAndTabs(QStringView text)
{
    auto isBlank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

// An optional sign and decimal digits only; none on anything else or on overflow.
std::optional<qint64> parseInteger(QStringView text)
{
    bool negative = false;
    if (!text.isEmpty() && (text.front() == QLatin1Char('+') || text.front() == QLatin1Char('-'))) {
        negative = text.front() == QLatin1Char('-');
        text = text.mid(1);
    }
    if (text.isEmpty())
        return std::nullopt;
    // Accumulated as a negative number so the most negative value still fits.
    qint64 value = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        const int digit = c.unicode() - '0';
        // Checks before multiplying, since signed overflow is undefined. With the value at
        // -922337203685477580, a digit 8 passes and gives exactly the minimum; a digit 9 moves the
        // limit to -922337203685477579 and is refused.
        if (value < (std::numeric_limits<qint64>::min() + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (negative)
        return value;
    // The minimum has no positive counterpart in qint64, so 9223372036854775808 is accepted only
    // with a minus sign.
    if (value == std::numeric_limits<qint64>::min())
        return std::nullopt;
    return -value;
}

} // namespace

WorkspaceManager::WorkspaceManager(QObject *parent) : QObject(parent)
{
    WorkspaceTab *first = makeTab(fallbackPrefix);
    m_tabs = {first};
    m_selectedTabID = first->id();
}

WorkspaceManager::~WorkspaceManager() = default;

WorkspaceTab *WorkspaceManager::makeTab(const QString &fallbackTitle)
{
    auto *tab = new WorkspaceTab(QUuid::createUuid(), fallbackTitle, new AppViewModel(), this);
    connect(tab, &WorkspaceTab::titleChanged, this, &WorkspaceManager::tabStateChanged);
    connect(tab, &WorkspaceTab::connectedChanged, this, &WorkspaceManager::tabStateChanged);
    return tab;
}

void WorkspaceManager::setSelectedTabID(std::optional<QUuid> id)
{
    if (id == m_selectedTabID)
        return;
    m_selectedTabID = id;
    emit selectedTabIDChanged();
}

WorkspaceTab *WorkspaceManager::selectedTab() const
{
    if (m_selectedTabID) {
        for (WorkspaceTab *tab : m_tabs) {
            if (tab->id() == *m_selectedTabID)
                return tab;
        }
    }
    return m_tabs.isEmpty() ? nullptr : m_tabs.first();
}

bool WorkspaceManager::canCloseCurrentTab() const
{
    // A connected tab can be closed even when it is the only one, because closing then means
    // disconnecting it.
    if (const WorkspaceTab *tab = selectedTab(); tab && tab->vm()->isConnected())
        return true;
    return m_tabs.size() > 1;
}

void WorkspaceManager::addTab()
{
    WorkspaceTab *tab = makeTab(nextFallbackTitle());
    m_tabs.append(tab);
    // Announced before the selection moves, so listeners already know the tab when its id becomes
    // the selected one.
    emit tabsChanged();
    setSelectedTabID(tab->id());
}

QString WorkspaceManager::nextFallbackTitle() const
{
    QStringList titles;
    titles.reserve(m_tabs.size());
    for (const WorkspaceTab *tab : m_tabs)
        titles.append(tab->fallbackTitle());
    return nextFallbackTitle(titles);
}

QString WorkspaceManager::nextFallbackTitle(const QStringList &fallbackTitles)
{
    std::optional<qint64> largest;
    for (const QString &title : fallbackTitles) {
        if (!title.startsWith(fallbackPrefix))
            continue;
        const QStringView rest = trimSpacesAndTabs(QStringView(title).mid(fallbackPrefix.size()));
        // "New File" counts as 1, "New File 7" as 7, and "New File notes" is skipped because its
        // rest is no number.
        const std::optional<qint64> number = rest.isEmpty() ? std::optional<qint64>(1) : parseInteger(rest);
        if (number && (!largest || *number > *largest))
            largest = number;
    }
    const qint64 m = largest.value_or(1);
    // Largest 7 gives 8, while a largest of -5 gives 2 through the lower bound. The maximum stays
    // as it is, since adding one would overflow.
    const qint64 next = m == std::numeric_limits<qint64>::max() ? m : std::max<qint64>(m + 1, 2);
    return fallbackPrefix + QLatin1Char(' ') + QString::number(next);
}

void WorkspaceManager::closeTab(const QUuid &id)
{
    const auto found = std::find_if(m_tabs.cbegin(), m_tabs.cend(), [&](const WorkspaceTab *tab) { return tab->id() == id; });
    if (found == m_tabs.cend())
        return;
    const qsizetype index = found - m_tabs.cbegin();
    WorkspaceTab *tab = *found;
    // Taken now because the queued call runs after the list may have changed.
    const bool onlyTab = m_tabs.size() == 1;

    // The disconnect runs once closeTab has returned. A closed tab is kept (out of the list)
    // until it has finished, so its view model lives as long as the close it awaits.
    QMetaObject::invokeMethod(
        tab,
        [tab, onlyTab] {
            const QFuture<void> disconnecting = tab->vm()->disconnect().future();
            if (onlyTab)
                return;
            auto *watcher = new QFutureWatcher<void>(tab);
            // Connected before setFuture, so that a disconnect that has already finished is still
            // noticed and the tab gets deleted.
            connect(watcher, &QFutureWatcherBase::finished, tab, &QObject::deleteLater);
            watcher->setFuture(disconnecting);
        },
        Qt::QueuedConnection);

    if (onlyTab) {
        setSelectedTabID(id);
        return;
    }

    // A closed tab's later changes are no longer part of the workspace.
    disconnect(tab, nullptr, this, nullptr);
    m_tabs.removeAt(index);
    emit tabsChanged();
    // The index now points at the tab that followed. Closing B of A, B, C selects C at index 1;
    // closing C clamps index 2 to 1 and selects B.
    if (m_selectedTabID == id)
        setSelectedTabID(m_tabs.at(std::min(index, m_tabs.size() - 1))->id());
}

bool WorkspaceManager::anyTabConnected() const
{
    return std::any_of(m_tabs.cbegin(), m_tabs.cend(), [](const WorkspaceTab *tab) { return tab->vm()->isConnected(); });
}
