#pragma once

#include "app/MenuCommand.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

class AppViewModel;

// What the enabling rules read: the selected tab's view model (null when there is none), the
// workspace manager's canCloseCurrentTab and the updater's canCheckForUpdates.
struct MenuContext {
    const AppViewModel *vm = nullptr;
    bool canCloseCurrentTab = false;
    bool canCheckForUpdates = false;
    // The text the query editor shows now, typed but perhaps not yet committed to the tab;
    // supplied by the view that holds the editor. Without it the tab's committed text counts.
    std::optional<QString> liveQueryText;
};

QList<MenuCommand> allMenuCommands();

bool isMenuCommandEnabled(MenuCommand command, const MenuContext &context);
QString menuTitle(MenuCommand command);
// The page path of a Help item ("/support/…"); empty for every other item.
QString helpPath(MenuCommand command);
// The base address followed by the path, without doubling a "/" between them.
QUrl helpURL(const QString &baseURL, const QString &path);

// The text of the current query tab (empty when no query tab is current).
QString currentQueryText(const AppViewModel &vm);
// Empty after trimming whitespace and line breaks.
bool isBlankText(const QString &text);
