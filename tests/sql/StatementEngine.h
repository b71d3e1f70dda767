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

private:
    sqlite3 *m_db = nullptr;
};
