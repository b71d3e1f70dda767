#pragma once

#include "models/ForeignKeyReference.h"

#include <QList>
#include <QString>
#include <QStringList>

// What deleting rows of one table does to rows that refer to them, through the ON DELETE
// actions of the schema's foreign keys: which tables lose rows and which columns are set to
// NULL or to their defaults. A cascade reaches on: the rows it deletes have their own referring
// rows. The questions before a drop, a clear or a row deletion and their status lines say it.
class DeleteReach {
public:
    // Which rows of the table go. All of them (a drop or a clear): its rows that refer to its
    // own rows go anyway and are not named. Some (a row deletion): the table's other rows that
    // refer to the deleted one are reached as well.
    enum class Rows { all, some };

    struct Effect {
        enum class Action { deleted, setNull, setDefault };
        Action action = Action::deleted;
        QString table;
        // The columns set to NULL or to their defaults; empty for deleted rows.
        QStringList columns;
        // The table whose deleted rows the reached rows refer to, when a cascade deleted them;
        // empty for the rows the change itself deletes.
        QString through;

        friend bool operator==(const Effect &, const Effect &) = default;
    };

    DeleteReach() = default;
    // The reach of deleting rows of `table` under the schema's `references`. Names are matched
    // as the engine matches them, with ASCII letters' case ignored.
    DeleteReach(const QList<ForeignKeyReference> &references, const QString &table, Rows rows);

    const QList<Effect> &effects() const { return m_effects; }
    bool isEmpty() const { return m_effects.isEmpty(); }
    // Whether rows of `table` are deleted or changed, its name matched as the engine matches it.
    bool reaches(const QString &table) const;

    // The sentence a question adds, "it" being what the question deletes: "Rows of kid that
    // refer to it are deleted; ward.pid is set to NULL." Empty when nothing else is reached.
    QString sentence() const;
    // What the status line adds after the change's own words, before the backup suffix:
    // " (referring rows of kid deleted, ward.pid set to NULL)". Empty when nothing else is
    // reached.
    QString statusNote() const;

private:
    QList<Effect> m_effects;
};
