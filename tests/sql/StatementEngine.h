#pragma once

#include <QString>
#include <QStringList>

#include <sqlite3.h>

// An in-memory connection with a second schema whose name needs quoting, `side ``b`, so a
// built statement is run by the engine itself and not only compared as text.
class StatementEngine {
public:
    static inline const QString sideSchema = QStringLiteral("side `b");

    StatementEngine()
    {
        sqlite3_open(":memory:", &m_db);
        run(QStringLiteral("ATTACH ':memory:' AS `side ``b`"));
    }
    ~StatementEngine() { sqlite3_close(m_db); }
    StatementEngine(const StatementEngine &) = delete;
    StatementEngine &operator=(const StatementEngine &) = delete;

    // Empty when every statement of the text ran, else the engine's message.
    QString run(const QString &sql)
    {
        char *error = nullptr;
        sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &error);
        const QString message = error ? QString::fromUtf8(error) : QString();
        sqlite3_free(error);
        return message;
    }

    // The first column of every row, NULL as "<null>"; "<error>" when the text does not prepare.
    QStringList column(const QString &sql)
    {
        QStringList values;
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK)
            return {QStringLiteral("<error>")};
        while (sqlite3_step(statement) == SQLITE_ROW) {
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, 0));
            values.append(text ? QString::fromUtf8(text) : QStringLiteral("<null>"));
        }
        sqlite3_finalize(statement);
        return values;
    }

    // The names of the columns the text reads; "<error>" when it does not prepare.
    QStringList columnNames(const QString &sql)
    {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK)
            return {QStringLiteral("<error>")};
        QStringList names;
        for (int i = 0; i < sqlite3_column_count(statement); ++i)
            names.append(QString::fromUtf8(sqlite3_column_name(statement, i)));
        sqlite3_finalize(statement);
        return names;
    }

    // The named column of every row, as column() reads the first; "<no column>" when the text
    // reads no column of that name.
    QStringList columnNamed(const QString &sql, const QString &name)
    {
        const qsizetype at = columnNames(sql).indexOf(name);
        if (at < 0)
            return {QStringLiteral("<no column>")};
        QStringList values;
        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &statement, nullptr);
        while (sqlite3_step(statement) == SQLITE_ROW) {
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, int(at)));
            values.append(text ? QString::fromUtf8(text) : QStringLiteral("<null>"));
        }
        sqlite3_finalize(statement);
        return values;
    }

    // Whether the connection is outside any transaction.
    bool isAutocommit() const { return sqlite3_get_autocommit(m_db) != 0; }

private:
    sqlite3 *m_db = nullptr;
};
