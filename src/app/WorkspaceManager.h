#pragma once

#include "app/WorkspaceTab.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QUuid>

#include <optional>

// The ordered workspace tabs of the main window and which one is selected. Never empty: it
// starts with one "New File" tab, and closing the only tab merely disconnects it.
class WorkspaceManager : public QObject {
    Q_OBJECT

public:
    explicit WorkspaceManager(QObject *parent = nullptr);
    ~WorkspaceManager() override;

    const QList<WorkspaceTab *> &tabs() const { return m_tabs; }

    std::optional<QUuid> selectedTabID() const { return m_selectedTabID; }
    // Stores the value; emits selectedTabIDChanged only when it differs from the old one.
    void setSelectedTabID(std::optional<QUuid> id);

    // The tab the selected id names, else the first tab; null only with no tabs.
    WorkspaceTab *selectedTab() const;
    // True for a connected selected tab; otherwise only with more than one tab.
    bool canCloseCurrentTab() const;

    // Appends a tab titled by nextFallbackTitle() with a fresh view model and selects it.
    void addTab();
    // "New File <n>": one above the largest number among the fallback titles ("New File"
    // alone counts as 1), and at least 2.
    QString nextFallbackTitle() const;
    // The same rule over a list of fallback titles in tab order.
    static QString nextFallbackTitle(const QStringList &fallbackTitles);
    // Disconnects the tab's view model in the background. The only tab stays (and is
    // selected); any other tab leaves tabs() at once and is deleted once its disconnect has
    // finished. A closed selected tab passes the selection to the tab that took its place, or
    // to the new last tab. An unknown id changes nothing.
    void closeTab(const QUuid &id);

    bool anyTabConnected() const;

signals:
    void tabsChanged();
    void selectedTabIDChanged();
    // Some tab's title or connection state changed.
    void tabStateChanged();

private:
    WorkspaceTab *makeTab(const QString &fallbackTitle);

    QList<WorkspaceTab *> m_tabs;
    std::optional<QUuid> m_selectedTabID;
};
