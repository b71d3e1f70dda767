/*
 * Collects table, view and column names of the selected database, plus the columns of the selected
 * item, into one set. A name found in several places therefore appears once, and the returned list
 * has no particular order.
 */
#include "views/query/QueryCompletionWords.h"

#include "viewmodel/AppViewModel.h"

#include <QSet>

QStringList queryCompletionWords(const AppViewModel &vm)
{
    QSet<QString> words;
    const auto add = [&words](const QStringList &names) {
        for (const QString &name : names)
            words.insert(name);
    };
    if (const std::optional<QString> database = vm.selectedDatabase()) {
        add(vm.tablesForDatabase().value(*database));
        add(vm.viewsForDatabase().value(*database));
        // The dot keeps databases with a common prefix apart: "main." matches "main.users" but not
        // "main2.users".
        const QString itemsOfDatabase = *database + QLatin1Char('.');
        const QHash<QString, QStringList> columns = vm.structure().queryAutocompleteColumnsByItemID();
        for (auto it = columns.cbegin(); it != columns.cend(); ++it) {
            if (it.key().startsWith(itemsOfDatabase))
                add(it.value());
        }
    }
    if (vm.selectedItem())
        add(vm.structure().autocompleteColumns(vm.selectedItem()));
    return QStringList(words.cbegin(), words.cend());
}
