#include "viewmodel/QueryResultEdits.h"

#include "viewmodel/AppViewModel.h"

#include <QSet>

Task<std::optional<ResultSource>> QueryResultEdits::proveAndRemember(QueryResult result, quint64 epoch)
{
    const QUuid refreshID = result.refreshID;
    const ResultSourceAttempt attempt = co_await proveResultSource(std::move(result));
    // Asked again next time: the service could not answer, or the answer is of another file.
    if (attempt.failure || m_context.connectionEpoch() != epoch) {
        const auto entry = m_provenResultSources.constFind(refreshID);
        if (entry != m_provenResultSources.cend() && entry->epoch == epoch)
            m_provenResultSources.erase(entry);
    }
    co_return attempt.source;
}

QFuture<std::optional<ResultSource>> QueryResultEdits::provenQueryResultSource(const QueryResult &result)
{
    // Only results a tab still shows are worth keeping.
    QSet<QUuid> shown;
    const QList<QueryTab> tabs = m_workspace.query().queryTabs();
    for (const QueryTab &tab : tabs) {
        if (tab.result)
            shown.insert(tab.result->refreshID);
    }
    m_provenResultSources.removeIf([&](const auto &entry) {
        return !shown.contains(entry.key()) || entry.value().epoch != m_context.connectionEpoch();
    });

    const auto known = m_provenResultSources.constFind(result.refreshID);
    if (known != m_provenResultSources.cend())
        return known->source;
    const quint64 epoch = m_context.connectionEpoch();
    QFuture<std::optional<ResultSource>> source = proveAndRemember(result, epoch).future();
    // A proof that ended at once and failed has nothing worth keeping; one that succeeded is kept.
    if (!source.isFinished() || shown.contains(result.refreshID))
        m_provenResultSources.insert(result.refreshID, ProvenResultSource{epoch, source});
    return source;
}

std::optional<std::optional<ResultSource>> QueryResultEdits::knownQueryResultSource(const QUuid &refreshID) const
{
    const auto known = m_provenResultSources.constFind(refreshID);
    if (known == m_provenResultSources.cend() || known->epoch != m_context.connectionEpoch() || !known->source.isFinished())
        return std::nullopt;
    try {
        return known->source.result();
    } catch (...) {
        return std::nullopt;
    }
}
