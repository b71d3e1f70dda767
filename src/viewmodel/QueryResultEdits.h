#pragma once

#include "models/ColumnInfo.h"
#include "models/QueryResult.h"
#include "sql/ResultSource.h"
#include "sql/RowLocator.h"
#include "viewmodel/Outcome.h"
#include "viewmodel/Task.h"
#include "viewmodel/WorkspaceContext.h"

#include <QFuture>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QStringList>
#include <QUuid>

#include <optional>

class AppViewModel;

// The edits of query results, written back to their source tables, with the proven sources they
// rest on (QueryResultEdits.cpp, QueryResultEditsSourceCache.cpp). Owned by the workspace's
// QueryModel, which hands it out as resultEdits(); the tabs showing the results are the query
// model's, the connection and the status line the workspace's.
//
// A result row is written back only where its source is proven (sql/ResultSource.h): every key
// column and every written column holds, unchanged and under its own name, a column of one listed
// table. An edit is bound to the result it started on (its refreshID) and to the query tab
// showing it, and touches exactly that row of the table or nothing.
class QueryResultEdits : public QObject {
public:
    explicit QueryResultEdits(WorkspaceContext context);

    // Remembers the statement a result came from, so its source is proven from what ran rather
    // than from the tab's text, which the user may have changed since.
    void noteResultStatement(const QUuid &refreshID, const QString &statement);
    // The proven source of a result that a query tab shows, with the source table's columns and
    // indexes made known; none when no tab shows it or nothing can be proven.
    Task<std::optional<ResultSource>> queryResultSource(QueryResult result);
    // The source table's columns the result shows proven, except autoincrement columns.
    QList<ColumnInfo> editableResultColumns(const QStringList &columns, const ResultSource &source) const;
    // Whether the row can be written: an editable column, and a primary key or unique index of
    // the source shown proven with no NULL in the row.
    bool canEditQueryResult(const QStringList &row, const QStringList &columns, const ResultSource &source) const;
    // Writes the changed values of the result row to its source table, then shows the change:
    // patched into the result while the tab still shows it, else by running again the tab's
    // statement when that only reads. Done when written or nothing changed; a refusal is failed
    // with the error it also sets in errorMessage.
    Task<Outcome<>> updateQueryResultRow(QueryResult result, QStringList columns, QStringList original,
                                         QMap<QString, QString> values);
    // Patches the row into the tab's result while that is still the result `refreshID` names and
    // holds the row; the patched result gets a new refreshID.
    bool applyEditToQueryResult(const QUuid &tabID, const QUuid &refreshID, const QMap<QString, QString> &values,
                                const QStringList &row, const QStringList &columns, const ResultSource &source);
    // Runs again the one statement the tab's result came from, only when it just reads, with the
    // tab's row limit, keeping the page as far as the new result has it; true when it ran.
    Task<bool> refreshQueryTabResult(QUuid tabID);

    // The proven source of a result (queryResultSource), proven once per refreshID and
    // connection and then answered from memory, so the grid's actions ask the worker only for
    // a result they have not seen. A proof that could not ask the service is not remembered.
    QFuture<std::optional<ResultSource>> provenQueryResultSource(const QueryResult &result);
    // What the proof found for the result, when it has ended; none while it runs or was never
    // asked (the grid's synchronous rules read this).
    std::optional<std::optional<ResultSource>> knownQueryResultSource(const QUuid &refreshID) const;

    // Proves every result by the text rule, as for a remote file or an engine without column
    // metadata; tests set it to prove a local file so.
    void setResultSourceByTextOnly(bool value) { m_resultSourceByTextOnly = value; }

protected:
    struct ResultSourceAttempt {
        std::optional<ResultSource> source;
        std::optional<QString> failure; // the service's error, when it could not be asked
    };
    struct ResultRowWrite {
        bool sourceChanged = false;
        bool notShownText = false; // a written cell's stored text is not the text shown
        RowLocator::SingleRowOutcome outcome;
    };
    Task<ResultSourceAttempt> proveResultSource(QueryResult result);
    // Proves the source again, checks that the stored texts of `shownTexts` (column, shown
    // text) are those texts exactly, and writes, in one worker job.
    QFuture<ResultRowWrite> runResultRowWrite(RowLocator::SingleRowWrite write, ResultSource source,
                                              QStringList columns, QList<std::pair<QString, QString>> shownTexts);
    std::optional<QUuid> queryTabShowing(const QUuid &refreshID) const;
    bool hasUsableKey(const ResultSource &source, const QStringList &columns) const;
    QHash<QUuid, QString> m_resultStatements;
    bool m_resultSourceByTextOnly = false;

    struct ProvenResultSource {
        quint64 epoch = 0;
        QFuture<std::optional<ResultSource>> source;
    };
    QHash<QUuid, ProvenResultSource> m_provenResultSources;
    Task<std::optional<ResultSource>> proveAndRemember(QueryResult result, quint64 epoch);

private:
    AppViewModel &m_workspace;
    WorkspaceContext m_context;
};
