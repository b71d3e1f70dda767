#include "viewmodel/DeleteReach.h"

#include "sql/SqlText.h"

#include <QSet>

#include <algorithm>

namespace {

using Action = DeleteReach::Effect::Action;

// "a", "a and b", "a, b and c".
QString spokenList(const QStringList &items)
{
    if (items.size() < 2)
        return items.join(QString());
    return QStringList(items.cbegin(), items.cend() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ")
           + items.last();
}

QStringList qualifiedColumns(const DeleteReach::Effect &effect)
{
    QStringList names;
    for (const QString &column : effect.columns)
        names.append(effect.table + QLatin1Char('.') + column);
    return names;
}

QString newValue(Action action, bool plural)
{
    if (action == Action::setNull)
        return QStringLiteral("NULL");
    return plural ? QStringLiteral("their defaults") : QStringLiteral("its default");
}

// The steps to a table's rows and one more, through `reference`.
DeleteReach::Chain extended(DeleteReach::Chain chain, const ForeignKeyReference &reference)
{
    chain.append({reference.table, reference.columns, reference.referencedColumns});
    return chain;
}

} // namespace

DeleteReach::DeleteReach(const QList<ForeignKeyReference> &references, const QString &table, Rows rows)
{
    const QString target = SqlText::asciiLower(table);
    // The tables whose rows go, in the order the cascades reach them, with the steps from the
    // table itself, which comes first.
    QStringList deleting{table};
    QList<Chain> deletingChains{Chain()};
    QSet<QString> deletingKeys{target};
    bool targetReachedAgain = false;
    // Of the rows one table's deletion reaches, the deleted ones are told first.
    QList<std::pair<Effect, Chain>> deletedRows;
    QList<std::pair<Effect, Chain>> changedRows;
    const auto note = [this, &deletedRows, &changedRows](const Effect &effect, const Chain &chain) {
        QList<std::pair<Effect, Chain>> &list = effect.action == Action::deleted ? deletedRows : changedRows;
        const bool listed
            = std::any_of(list.cbegin(), list.cend(), [&](const auto &noted) { return noted.first == effect; });
        if (!m_effects.contains(effect) && !listed)
            list.append({effect, chain});
    };
    for (qsizetype next = 0; next < deleting.size(); ++next) {
        const QString parent = SqlText::asciiLower(deleting.at(next));
        const QString through = next == 0 ? QString() : deleting.at(next);
        const Chain parentChain = deletingChains.at(next);
        for (const ForeignKeyReference &reference : references) {
            if (SqlText::asciiLower(reference.referencedTable) != parent)
                continue;
            const QString child = SqlText::asciiLower(reference.table);
            const bool intoTarget = child == target;
            if (intoTarget && rows == Rows::all)
                continue;
            const Chain chain = extended(parentChain, reference);
            const QString rule = reference.deleteRule.toUpper();
            if (rule == QLatin1String("CASCADE")) {
                if (!deletingKeys.contains(child)) {
                    deletingKeys.insert(child);
                    deleting.append(reference.table);
                    deletingChains.append(chain);
                    note({Action::deleted, reference.table, {}, through}, chain);
                } else if (intoTarget && !targetReachedAgain) {
                    // Other rows of the table than the ones the user picked.
                    targetReachedAgain = true;
                    note({Action::deleted, reference.table, {}, through}, chain);
                }
            } else if (rule == QLatin1String("SET NULL")) {
                note({Action::setNull, reference.table, reference.columns, through}, chain);
            } else if (rule == QLatin1String("SET DEFAULT")) {
                note({Action::setDefault, reference.table, reference.columns, through}, chain);
            }
            // NO ACTION and RESTRICT change nothing: they refuse the delete while rows refer.
        }
        for (const auto &[effect, chain] : std::as_const(deletedRows) + changedRows) {
            m_effects.append(effect);
            m_chains.append(chain);
        }
        deletedRows.clear();
        changedRows.clear();
    }
}

DeleteReach DeleteReach::ofUpdate(const QList<ForeignKeyReference> &references, const QString &table,
                                  const QStringList &columns, const QStringList &primaryKey)
{
    DeleteReach reach;
    reach.m_update = true;
    const auto lowered = [](const QStringList &names) {
        QStringList keys;
        for (const QString &name : names)
            keys.append(SqlText::asciiLower(name));
        return keys;
    };
    struct Changing {
        QString table;
        QStringList columns; // lowered
        QStringList primaryKey; // lowered; empty where not known
        Chain chain; // the steps from the edited rows
    };
    // The tables whose columns change, in the order the actions reach them; the first is the
    // table itself. A column reached twice is followed once, so a cycle of keys ends.
    QList<Changing> changing{{table, lowered(columns), lowered(primaryKey), {}}};
    QSet<QString> followed;
    for (const QString &column : changing.first().columns)
        followed.insert(SqlText::asciiLower(table) + QLatin1Char('\n') + column);
    QList<std::pair<Effect, Chain>> changedRows;
    QList<std::pair<Effect, Chain>> setRows;
    for (qsizetype next = 0; next < changing.size(); ++next) {
        const Changing parent = changing.at(next);
        const QString parentKey = SqlText::asciiLower(parent.table);
        const QString through = next == 0 ? QString() : parent.table;
        for (const ForeignKeyReference &reference : references) {
            if (SqlText::asciiLower(reference.referencedTable) != parentKey)
                continue;
            // A key naming no columns refers to the primary key; where that is not known, the
            // key is taken as reached.
            const QStringList referred
                = reference.referencedColumns.isEmpty() ? parent.primaryKey : lowered(reference.referencedColumns);
            bool hit = referred.isEmpty();
            for (const QString &column : referred)
                hit = hit || parent.columns.contains(column);
            if (!hit)
                continue;
            const QString rule = reference.updateRule.toUpper();
            Effect effect;
            if (rule == QLatin1String("CASCADE"))
                effect = {Action::changed, reference.table, {}, through};
            else if (rule == QLatin1String("SET NULL"))
                effect = {Action::setNull, reference.table, reference.columns, through};
            else if (rule == QLatin1String("SET DEFAULT"))
                effect = {Action::setDefault, reference.table, reference.columns, through};
            else
                continue; // NO ACTION and RESTRICT refuse the change while rows refer
            const Chain chain = extended(parent.chain, reference);
            QList<std::pair<Effect, Chain>> &list = effect.action == Action::changed ? changedRows : setRows;
            const bool listed
                = std::any_of(list.cbegin(), list.cend(), [&](const auto &noted) { return noted.first == effect; });
            if (!reach.m_effects.contains(effect) && !listed)
                list.append({effect, chain});
            // The referring columns change in turn, and so reach the keys that refer to them.
            QStringList newlyChanged;
            for (const QString &column : lowered(reference.columns)) {
                const QString key = SqlText::asciiLower(reference.table) + QLatin1Char('\n') + column;
                if (!followed.contains(key)) {
                    followed.insert(key);
                    newlyChanged.append(column);
                }
            }
            // Of the tables reached, only the edited one's primary key is known here.
            const bool intoTable = SqlText::asciiLower(reference.table) == SqlText::asciiLower(table);
            if (!newlyChanged.isEmpty())
                changing.append({reference.table, newlyChanged, intoTable ? lowered(primaryKey) : QStringList(), chain});
        }
        for (const auto &[effect, chain] : std::as_const(changedRows) + setRows) {
            reach.m_effects.append(effect);
            reach.m_chains.append(chain);
        }
        changedRows.clear();
        setRows.clear();
    }
    return reach;
}

DeleteReach DeleteReach::reachedOnly(const QList<bool> &found) const
{
    DeleteReach kept;
    kept.m_update = m_update;
    for (qsizetype i = 0; i < m_effects.size(); ++i) {
        // An effect no check answered for is kept: better named than missed.
        if (i >= found.size() || found.at(i)) {
            kept.m_effects.append(m_effects.at(i));
            kept.m_chains.append(m_chains.value(i));
        }
    }
    return kept;
}

QString DeleteReach::sentence() const
{
    QStringList clauses;
    // Deleted rows reached the same way share one clause: "rows of a and b that refer to it".
    QList<std::pair<QString, QStringList>> deletedByThrough;
    QList<qsizetype> deletedClause;
    const QString rowsGo = m_update ? QStringLiteral(" are changed to match") : QStringLiteral(" are deleted");
    for (const Effect &effect : m_effects) {
        const QString referred = effect.through.isEmpty()
            ? QStringLiteral("it")
            : (m_update ? QStringLiteral("changed rows of ") : QStringLiteral("deleted rows of ")) + effect.through;
        if (effect.action == Action::deleted || effect.action == Action::changed) {
            qsizetype at = 0;
            while (at < deletedByThrough.size() && deletedByThrough.at(at).first != effect.through)
                ++at;
            if (at == deletedByThrough.size()) {
                deletedByThrough.append({effect.through, {}});
                deletedClause.append(clauses.size());
                clauses.append(QString());
            }
            deletedByThrough[at].second.append(effect.table);
            clauses[deletedClause.at(at)] = QStringLiteral("rows of ") + spokenList(deletedByThrough.at(at).second)
                                            + QStringLiteral(" that refer to ") + referred + rowsGo;
            continue;
        }
        const bool plural = effect.columns.size() > 1;
        QString clause = spokenList(qualifiedColumns(effect)) + (plural ? QStringLiteral(" are set to ")
                                                                        : QStringLiteral(" is set to "))
                         + newValue(effect.action, plural);
        if (!effect.through.isEmpty())
            clause += (plural ? QStringLiteral(" where they refer to ") : QStringLiteral(" where it refers to "))
                      + referred;
        clauses.append(clause);
    }
    if (clauses.isEmpty())
        return {};
    QString text = clauses.join(QStringLiteral("; ")) + QLatin1Char('.');
    // Only the sentence's own first word is capitalised, never a name.
    if (text.startsWith(QLatin1String("rows of ")))
        text[0] = QLatin1Char('R');
    return text;
}

QString DeleteReach::statusNote() const
{
    QStringList parts;
    QStringList deletedTables;
    qsizetype deletedPart = -1;
    for (const Effect &effect : m_effects) {
        if (effect.action == Action::deleted || effect.action == Action::changed) {
            if (deletedPart < 0) {
                deletedPart = parts.size();
                parts.append(QString());
            }
            if (!deletedTables.contains(effect.table))
                deletedTables.append(effect.table);
            parts[deletedPart] = QStringLiteral("referring rows of ") + spokenList(deletedTables)
                                 + (m_update ? QStringLiteral(" changed") : QStringLiteral(" deleted"));
            continue;
        }
        const QString part = spokenList(qualifiedColumns(effect)) + QStringLiteral(" set to ")
                             + newValue(effect.action, effect.columns.size() > 1);
        if (!parts.contains(part))
            parts.append(part);
    }
    return parts.isEmpty() ? QString() : QStringLiteral(" (") + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

bool DeleteReach::reaches(const QString &table) const
{
    const QString key = SqlText::asciiLower(table);
    for (const Effect &effect : m_effects)
        if (SqlText::asciiLower(effect.table) == key)
            return true;
    return false;
}
