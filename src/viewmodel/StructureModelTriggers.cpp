#include "viewmodel/StructureModel.h"

#include "viewmodel/AppViewModel.h"
#include "viewmodel/FailureText.h"

#include "models/DescribedError.h"
#include "database/DatabaseService.h"
#include "database/SavepointScope.h"
#include "sql/Savepoint.h"
#include "sql/SchemaListing.h"
#include "sql/TriggerDefinition.h"

#include <QSet>

#include <algorithm>
#include <exception>
#include <utility>

namespace {

const Savepoint triggerSavepoint(QStringLiteral("tindle_trigger_change"));

QString kindTitle(DatabaseObjectInfo::Kind kind)
{
    switch (kind) {
    case DatabaseObjectInfo::Kind::trigger: return QStringLiteral("Trigger");
    }
    return {};
}

// The texts of one trigger operation.
struct TriggerTexts {
    ChangeTexts change; // its verb phrase: "dropping trigger"
    QString successVerb;              // "Dropped "
};

TriggerTexts triggerTexts(DatabaseObjectInfo::Kind kind, const QString &action, const QString &verb,
                          const QString &statusWord, const QString &successVerb)
{
    return {{action, verb + kindTitle(kind).toLower(), statusWord + QStringLiteral(" skipped"),
             statusWord + QStringLiteral(" failed")},
            successVerb};
}

using TriggerName = std::pair<QString, QString>; // schema, name

// Every trigger of every schema on the connection: a definition may name its own schema or
// make a TEMP trigger, wherever the caller expects it.
QSet<TriggerName> triggerNames(DatabaseJob &job)
{
    RowCollector schemas;
    job.collectRows(SchemaListing::databases(), schemas);
    QSet<TriggerName> names;
    for (const QStringList &schemaRow : std::as_const(schemas.rows)) {
        if (schemaRow.size() < 2)
            continue;
        const QString schema = schemaRow.at(1);
        RowCollector triggers;
        job.collectRows(SchemaListing::triggerNames(schema), triggers);
        for (const QStringList &row : std::as_const(triggers.rows)) {
            if (!row.isEmpty())
                names.insert({schema, row.first()});
        }
    }
    return names;
}

// Runs on the worker: drops `replaced` (when given) and runs the definition as one unit, and
// answers the name of the trigger the definition created.
QString applyTriggerDefinition(DatabaseJob &job, const std::optional<DatabaseObjectInfo> &replaced,
                               const QString &database, const QString &definition)
{
    if (!job.isConnected())
        throw DBError::notConnected();
    if (job.isReadOnly())
        throw DBError::readOnly(DatabaseService::readOnlyWriteMessage);

    // When the engine has already rolled the whole transaction back (a remote helper does so
    // on any failure, the engine on some I/O errors) the savepoint is gone, and so is the work.
    SavepointScope savepoint(job, triggerSavepoint);
    if (replaced)
        job.dropTriggerNow(*replaced, database);
    const QSet<TriggerName> before = triggerNames(job);
    job.execute(definition, false);
    QList<TriggerName> created = (triggerNames(job) - before).values();
    // CREATE TRIGGER IF NOT EXISTS over an existing trigger runs without creating one.
    if (created.isEmpty())
        throw DBError::queryFailed(QStringLiteral("The definition did not create a trigger."));
    std::sort(created.begin(), created.end());
    savepoint.release();
    return created.first().second;
}

// Not a member: a read the sheet still awaits ends with an outcome even when the view model
// goes first, and it touches no state of the view model.
template <typename T>
Task<Outcome<T>> readOutcome(QFuture<T> reading)
{
    Settled<T> read = co_await settled(std::move(reading));
    if (read.failure)
        co_return Outcome<T>::failed(describe(read.failure));
    co_return Outcome<T>::done(std::move(read.value));
}

} // namespace

Task<Outcome<QList<DatabaseObjectInfo>>> StructureModel::loadTriggers(const QString &database)
{
    return readOutcome(m_context.db().listTriggers(database));
}

Task<Outcome<QString>> StructureModel::loadTriggerDefinition(const DatabaseObjectInfo &trigger,
                                                               const QString &database)
{
    return readOutcome(m_context.db().triggerDefinition(trigger, database));
}

Task<ChangeOutcome> StructureModel::dropTrigger(DatabaseObjectInfo trigger, QString database)
{
    const TriggerTexts texts = triggerTexts(trigger.kind, QStringLiteral("drop-trigger"), QStringLiteral("dropping "),
                                            QStringLiteral("Drop"), QStringLiteral("Dropped "));
    m_workspace.setErrorMessage(std::nullopt);
    Task<ChangeRun> changing = m_context.runChange(texts.change, [trigger, database](DatabaseJob &job) {
        job.dropTriggerNow(trigger, database);
        return QString();
    });
    ChangeRun run = co_await changing;
    if (!run.outcome.ok())
        co_return run.outcome;
    co_return m_context.finishChange(run, texts.successVerb + kindTitle(trigger.kind).toLower() + QLatin1Char(' ')
                                    + trigger.name);
}

Task<ChangeOutcome> StructureModel::replaceTrigger(DatabaseObjectInfo trigger, QString sql, QString database)
{
    co_return co_await runTriggerDefinition(trigger, std::move(database), std::move(sql), trigger.kind);
}

Task<ChangeOutcome> StructureModel::createTrigger(DatabaseObjectInfo::Kind kind, QString name, QString definition)
{
    Q_UNUSED(name);
    co_return co_await runTriggerDefinition(std::nullopt, QString(), std::move(definition), kind);
}

Task<ChangeOutcome> StructureModel::runTriggerDefinition(std::optional<DatabaseObjectInfo> replaced, QString database,
                                                       QString definition, DatabaseObjectInfo::Kind kind)
{
    const TriggerTexts texts = replaced
        ? triggerTexts(kind, QStringLiteral("update-trigger"), QStringLiteral("updating "), QStringLiteral("Update"),
                       QStringLiteral("Updated "))
        : triggerTexts(kind, QStringLiteral("create-trigger"), QStringLiteral("creating "), QStringLiteral("Create"),
                       QStringLiteral("Created "));
    m_workspace.setErrorMessage(std::nullopt);

    // Anything besides the one trigger would run unseen by the editor, and a second statement
    // would be outside what the savepoint is meant to hold.
    if (!TriggerDefinition::isSingleCreateTrigger(definition)) {
        const QString refusal = QStringLiteral("A trigger definition must be exactly one CREATE TRIGGER statement.");
        m_workspace.setErrorMessage(refusal);
        m_workspace.setStatusMessage(texts.change.failedStatus);
        co_return ChangeOutcome::failed(refusal);
    }

    Task<ChangeRun> changing = m_context.runChange(texts.change, [replaced, database, definition](DatabaseJob &job) {
            return applyTriggerDefinition(job, replaced, database, definition);
        });
    ChangeRun run = co_await changing;
    if (!run.outcome.ok())
        co_return run.outcome;
    co_return m_context.finishChange(run, texts.successVerb + kindTitle(kind).toLower() + QLatin1Char(' ')
                                    + run.outcome.value);
}
