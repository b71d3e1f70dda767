#pragma once

#include <QLatin1String>

// Every key of the user settings, exactly as stored. No other file spells one.
namespace SettingsKeys {
inline constexpr QLatin1String tablePageSize{"preferences.tablePageSize"};
inline constexpr QLatin1String tablePageSizeMigrated{"preferences.tablePageSizeMigrated"};
inline constexpr QLatin1String selectSnippetLimit{"preferences.selectSnippetLimit"};
inline constexpr QLatin1String querySafetyLimit{"preferences.querySafetyLimit"};
inline constexpr QLatin1String queryEditorHeight{"preferences.queryEditorHeight"};
inline constexpr QLatin1String showTindleWisdom{"preferences.showTindleWisdom"};
inline constexpr QLatin1String sidebarWidth{"preferences.sidebarWidth"};

// The user's stored lists (JSON texts, or a list of names for the groups); see UserDataStore.
inline constexpr QLatin1String savedConnections{"savedConnections"};
inline constexpr QLatin1String savedConnectionGroups{"savedConnectionGroups"};
inline constexpr QLatin1String savedQueries{"savedQueries"};
inline constexpr QLatin1String savedTableFilters{"savedTableFilters"};
inline constexpr QLatin1String queryHistoryEntries{"queryHistoryEntries"};
} // namespace SettingsKeys
