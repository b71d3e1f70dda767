#include "viewmodel/DeleteReach.h"

#include "sql/SqlText.h"

#include <QSet>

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

} // namespace

DeleteReach::DeleteReach(const QList<ForeignKeyReference> &references, const QString &table, Rows rows)
{
    const QString target = SqlText::asciiLower(table);
    // The tables whose rows go, in the order the cascades reach them; the first is the table
    // itself.
    QStringList deleting{table};
    QSet<QString> deletingKeys{target};
    bool targetReachedAgain = false;
    // Of the rows one table's deletion reaches, the deleted ones are told first.
    QList<Effect> deletedRows;
    QList<Effect> changedRows;
    const auto note = [this, &deletedRows, &changedRows](const Effect &effect) {
        QList<Effect> &list = effect.action == Action::deleted ? deletedRows : changedRows;
        if (!m_effects.contains(effect) && !list.contains(effect))
            list.append(effect);
    };
    for (qsizetype next = 0; next < deleting.size(); ++next) {
        const QString parent = SqlText::asciiLower(deleting.at(next));
        const QString through = next == 0 ? QString() : deleting.at(next);
        for (const ForeignKeyReference &reference : references) {
            if (SqlText::asciiLower(reference.referencedTable) != parent)
                continue;
            const QString child = SqlText::asciiLower(reference.table);
            const bool intoTarget = child == target;
            if (intoTarget && rows == Rows::all)
                continue;
            const QString rule = reference.deleteRule.toUpper();
            if (rule == QLatin1String("CASCADE")) {
                if (!deletingKeys.contains(child)) {
                    deletingKeys.insert(child);
                    deleting.append(reference.table);
                    note({Action::deleted, reference.table, {}, through});
                } else if (intoTarget && !targetReachedAgain) {
                    // Other rows of the table than the ones the user picked.
                    targetReachedAgain = true;
                    note({Action::deleted, reference.table, {}, through});
                }
            } else if (rule == QLatin1String("SET NULL")) {
                note({Action::setNull, reference.table, reference.columns, through});
            } else if (rule == QLatin1String("SET DEFAULT")) {
                note({Action::setDefault, reference.table, reference.columns, through});
            }
            // NO ACTION and RESTRICT change nothing: they refuse the delete while rows refer.
        }
        m_effects += deletedRows;
        m_effects += changedRows;
        deletedRows.clear();
        changedRows.clear();
    }
}

QString DeleteReach::sentence() const
{
    QStringList clauses;
    // Deleted rows reached the same way share one clause: "rows of a and b that refer to it".
    QList<std::pair<QString, QStringList>> deletedByThrough;
    QList<qsizetype> deletedClause;
    for (const Effect &effect : m_effects) {
        const QString referred = effect.through.isEmpty() ? QStringLiteral("it")
                                                          : QStringLiteral("deleted rows of ") + effect.through;
        if (effect.action == Action::deleted) {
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
                                            + QStringLiteral(" that refer to ") + referred
                                            + QStringLiteral(" are deleted");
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
        if (effect.action == Action::deleted) {
            if (deletedPart < 0) {
                deletedPart = parts.size();
                parts.append(QString());
            }
            if (!deletedTables.contains(effect.table))
                deletedTables.append(effect.table);
            parts[deletedPart] = QStringLiteral("referring rows of ") + spokenList(deletedTables)
                                 + QStringLiteral(" deleted");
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
