#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// The names of the commands that menu items post for the views of the selected workspace.
namespace CommandNames {
inline const QString newQueryTab = QStringLiteral("sqliteTindleNewQueryTab");
inline const QString runQuery = QStringLiteral("sqliteTindleRunQuery");
inline const QString findInQuery = QStringLiteral("sqliteTindleFindInQuery");
inline const QString replaceInQuery = QStringLiteral("sqliteTindleReplaceInQuery");
inline const QString saveQuery = QStringLiteral("sqliteTindleSaveQuery");
inline const QString showSavedQueries = QStringLiteral("sqliteTindleShowSavedQueries");
inline const QString showQueryHistory = QStringLiteral("sqliteTindleShowQueryHistory");
inline const QString dumpDatabase = QStringLiteral("sqliteTindleDumpDatabase");
inline const QString importDatabase = QStringLiteral("sqliteTindleImportDatabase");
inline const QString refreshCurrent = QStringLiteral("sqliteTindleRefreshCurrent");
inline const QString createTable = QStringLiteral("sqliteTindleCreateTable");
inline const QString addRow = QStringLiteral("sqliteTindleAddRow");
inline const QString editSelectedRow = QStringLiteral("sqliteTindleEditSelectedRow");
inline const QString deleteSelectedRow = QStringLiteral("sqliteTindleDeleteSelectedRow");
inline const QString showTableFilters = QStringLiteral("sqliteTindleShowTableFilters");
inline const QString dumpSelectedTable = QStringLiteral("sqliteTindleDumpSelectedTable");
inline const QString clearSelectedTableRows = QStringLiteral("sqliteTindleClearSelectedTableRows");

// All seventeen names, in the order above.
QStringList all();
} // namespace CommandNames

// The process-wide channel for menu commands. Only the window's content view listens to it and
// forwards each name to the selected workspace, so a command never reaches another tab's views.
class CommandCenter : public QObject {
    Q_OBJECT

public:
    static CommandCenter &shared();

    explicit CommandCenter(QObject *parent = nullptr);

    // Emits commandPosted at once, on the calling (GUI) thread.
    void post(const QString &name);

signals:
    void commandPosted(const QString &name);
};
