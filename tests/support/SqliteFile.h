#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <sqlite3.h>

#include <stdexcept>

// Direct access to a database file with the engine's C API, independent of the code under
// test, to set up fixtures and to check what a test left behind.
namespace SqliteFile {

inline void run(const QString &path, const QString &sql)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        throw std::runtime_error("cannot open fixture database");
    }
    // Like any other program writing to a file the application has open: a read of the
    // application's in progress is waited for rather than failed.
    sqlite3_busy_timeout(db, 10000);
    char *error = nullptr;
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error);
    std::string message = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    if (rc != SQLITE_OK)
        throw std::runtime_error("fixture SQL failed: " + message);
}

// Rows of `sql`, every value as the text sqlite3_column_text gives (NULL as "<null>").
inline QList<QStringList> rows(const QString &path, const QString &sql)
{
    sqlite3 *db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_stmt *statement = nullptr;
    QList<QStringList> result;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &statement, nullptr) == SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW) {
            QStringList row;
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, i));
                row.append(text ? QString::fromUtf8(text) : QStringLiteral("<null>"));
            }
            result.append(row);
        }
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return result;
}

} // namespace SqliteFile
