#pragma once

#include "models/ForeignKeyReference.h"
#include "sql/ForeignKeyListing.h"

#include <QList>
#include <QString>
#include <QStringList>

// What deleting rows of one table does to rows that refer to them, through the ON DELETE
// actions of the schema's foreign keys: which tables lose rows and which columns are set to
// NULL or to their defaults. A cascade reaches on: the rows it deletes have their own referring
// rows. The questions before a drop, a clear or a row deletion and their status lines say it.
// The same for an edit of columns other keys refer to, through their ON UPDATE actions
// (ofUpdate): which tables' rows are changed to match, and which columns are set.
class DeleteReach {
public:
    // Which rows of the table go. All of them (a drop or a clear): its rows that refer to its
    // own rows go anyway and are not named. Some (a row deletion): the table's other rows that
    // refer to the deleted one are reached as well.
    enum class Rows { all, some };

    struct Effect {
        // `changed`: the referring columns take the new key (ON UPDATE CASCADE).
        enum class Action { deleted, changed, setNull, setDefault };
        Action action = Action::deleted;
        QString table;
        // The columns set to NULL or to their defaults; empty for deleted or changed rows.
        QStringList columns;
        // The table whose deleted (or changed) rows the reached rows refer to, when an action
        // reached those; empty for the rows the change itself deletes or changes.
        QString through;

        friend bool operator==(const Effect &, const Effect &) = default;
    };

    DeleteReach() = default;
    // The reach of deleting rows of `table` under the schema's `references`. Names are matched
    // as the engine matches them, with ASCII letters' case ignored.
    DeleteReach(const QList<ForeignKeyReference> &references, const QString &table, Rows rows);

    // The reach of changing `columns` of some rows of `table` under the schema's
    // `references`, through the keys' ON UPDATE actions: the keys that refer to one of those
    // columns, `primaryKey` being what a key that names no columns refers to. The columns an
    // action changes reach on to the keys that refer to them.
    static DeleteReach ofUpdate(const QList<ForeignKeyReference> &references, const QString &table,
                                const QStringList &columns, const QStringList &primaryKey);

    // The steps from the changed rows to the rows each effect reaches, in the order of the
    // effects: what the checks before the change follow (ForeignKeyListing::referringRowsExist).
    // A step whose key names no columns refers to the primary key of the step before.
    using Chain = QList<ForeignKeyListing::Link>;
    const QList<Chain> &chains() const { return m_chains; }
    // The reach with only the effects whose check found rows to act on, `found` in the order of
    // chains(); an effect without an answer is kept.
    DeleteReach reachedOnly(const QList<bool> &found) const;

    const QList<Effect> &effects() const { return m_effects; }
    bool isEmpty() const { return m_effects.isEmpty(); }
    // Whether rows of `table` are deleted or changed, its name matched as the engine matches it.
    bool reaches(const QString &table) const;

    // The sentence a question adds, "it" being what the question deletes: "Rows of kid that
    // refer to it are deleted; ward.pid is set to NULL." (for an update: "Rows of kid that
    // refer to it are changed to match; …"). Empty when nothing else is reached.
    QString sentence() const;
    // What the status line adds after the change's own words, before the backup suffix:
    // " (referring rows of kid deleted, ward.pid set to NULL)", or "… of kid changed, …" for an
    // update. Empty when nothing else is reached.
    QString statusNote() const;

private:
    QList<Effect> m_effects;
    QList<Chain> m_chains;
    // Rows reached through an update are changed, never deleted.
    bool m_update = false;
};
