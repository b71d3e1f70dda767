#include "database/DatabaseService.h"

#include "database/RemoteSQLiteSession.h"
#include "database/SavepointScope.h"
#include "database/StatementGuard.h"
#include "sql/DatabaseStatements.h"
#include "sql/DumpStatements.h"
#include "sql/PragmaStatements.h"
#include "sql/SqlLiteral.h"
#include "sql/SqlScriptReader.h"
#include "sql/SqlText.h"
#include "models/AtomicFileWriter.h"
#include "models/ColumnInfo.h"
#include "models/CSVTextDecoding.h"
#include "models/Utf16Order.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QStringView>
#include <QSysInfo>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

QString schemaOrMain(const QString &database)
{
    return database.isEmpty() ? QStringLiteral("main") : database;
}

int columnIndex(const RowCollector &rows, const QString &name)
{
    return int(rows.columnNames.indexOf(name));
}

QString cell(const QStringList &row, int index)
{
    return index >= 0 && index < row.size() ? row.at(index) : QString();
}

// ---- SQL script files ----

enum class ScriptEncoding { utf8, utf16LittleEndian, utf16BigEndian };

struct ScriptText {
    ScriptEncoding encoding = ScriptEncoding::utf8;
    qint64 start = 0; // bytes of a byte-order mark
};

constexpr qint64 scriptChunkBytes = qint64(1) << 20;

[[noreturn]] void failUndecodable()
{
    throw DBError::queryFailed(QStringLiteral("The selected SQL file could not be decoded as text."));
}

// File-system failures are reported with the system's own reason, as query failures, so every
// caller that shows a DescribedError shows them too.
[[noreturn]] void failRead(const QString &name, const QString &reason)
{
    throw DBError::queryFailed(QStringLiteral("Could not read %1: %2").arg(name, reason));
}

QByteArray readBytes(QFile &file, qint64 maxSize, const QString &name)
{
    QByteArray bytes(maxSize, Qt::Uninitialized);
    const qint64 read = file.read(bytes.data(), maxSize);
    if (read < 0)
        failRead(name, file.errorString());
    bytes.resize(read);
    return bytes;
}

// Whether the whole file from the current position is UTF-8 without NULs (a NUL would end
// the engine's reading of a statement), read in chunks so the file is never held whole.
bool restIsUtf8WithoutNul(QFile &file, const QString &name)
{
    QByteArray buffer;
    qsizetype carried = 0; // a character cut by the end of the previous chunk
    for (;;) {
        buffer.resize(carried + scriptChunkBytes);
        const qint64 read = file.read(buffer.data() + carried, scriptChunkBytes);
        if (read < 0)
            failRead(name, file.errorString());
        if (read == 0)
            return carried == 0;
        const qsizetype size = carried + qsizetype(read);
        const auto *bytes = reinterpret_cast<const unsigned char *>(buffer.constData());
        qsizetype cut = size;
        for (qsizetype back = 1; back <= 3 && back <= size; ++back) {
            const unsigned char byte = bytes[size - back];
            if ((byte & 0xC0) == 0x80)
                continue;
            const qsizetype length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
            if (length > back)
                cut = size - back;
            break;
        }
        if (std::memchr(bytes, 0, size_t(cut)) || !isValidUtf8(buffer.constData(), cut))
            return false;
        carried = size - cut;
        std::memmove(buffer.data(), buffer.constData() + cut, size_t(carried));
    }
}

// UTF-8 when the bytes are UTF-8; UTF-16 only with evidence, a byte-order mark or the NUL
// pattern, so an 8-bit file is refused rather than run as garbage.
ScriptText detectScriptText(QFile &file, const QString &name)
{
    const QByteArray sample = readBytes(file, 4096, name);
    if (sample.startsWith("\xFF\xFE"))
        return {ScriptEncoding::utf16LittleEndian, 2};
    if (sample.startsWith("\xFE\xFF"))
        return {ScriptEncoding::utf16BigEndian, 2};
    if (!file.seek(0))
        failRead(name, file.errorString());
    if (restIsUtf8WithoutNul(file, name))
        return {ScriptEncoding::utf8, sample.startsWith("\xEF\xBB\xBF") ? 3 : 0};
    switch (utf16OrderFromNulPattern(sample)) {
    case Utf16Order::littleEndian:
        return {ScriptEncoding::utf16LittleEndian, 0};
    case Utf16Order::bigEndian:
        return {ScriptEncoding::utf16BigEndian, 0};
    case Utf16Order::none:
        break;
    }
    failUndecodable();
}

// The UTF-16 text from `text.start` on, once, as UTF-8.
QByteArray utf16ScriptAsUtf8(QFile &file, const ScriptText &text, const QString &name)
{
    if (!file.seek(text.start))
        failRead(name, file.errorString());
    QByteArray bytes = readBytes(file, file.size() - text.start, name);
    if (bytes.size() % 2 != 0)
        failUndecodable();
    const bool hostIsLittle = QSysInfo::ByteOrder == QSysInfo::LittleEndian;
    if ((text.encoding == ScriptEncoding::utf16LittleEndian) != hostIsLittle) {
        char *data = bytes.data();
        for (qsizetype i = 0; i < bytes.size(); i += 2)
            std::swap(data[i], data[i + 1]);
    }
    const qsizetype count = bytes.size() / 2;
    const auto *units = reinterpret_cast<const char16_t *>(bytes.constData());
    for (qsizetype i = 0; i < count; ++i) {
        const char16_t unit = units[i];
        if (unit == 0)
            failUndecodable();
        if (unit < 0xD800 || unit > 0xDFFF)
            continue;
        if (unit > 0xDBFF || i + 1 == count || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF)
            failUndecodable();
        ++i;
    }
    return QStringView(units, count).toUtf8();
}

// The UTF-8 text of the script after its byte-order mark, whole (for the remote helper, which
// takes one script per request).
QByteArray wholeScriptAsUtf8(QFile &file, const ScriptText &text, const QString &name)
{
    if (text.encoding != ScriptEncoding::utf8)
        return utf16ScriptAsUtf8(file, text, name);
    if (!file.seek(text.start))
        failRead(name, file.errorString());
    return readBytes(file, file.size() - text.start, name);
}

void report(const std::function<void(const DatabaseImportProgress &)> &progress, const QString &detail,
            qint64 processed, qint64 total, bool busy = false)
{
    if (progress)
        progress(DatabaseImportProgress{detail, processed, total, busy});
}

// ---- SQL dump files ----

// The dump's lines, streamed into an atomic file: the destination appears only on commit, so a
// failed dump leaves no partial file and an existing destination untouched.
class DumpFile {
public:
    explicit DumpFile(const QString &path)
        : m_file(path, [](const QString &text, QFileDevice::FileError) { throw DBError::queryFailed(text); })
    {
    }

    // Appends a line break before every line but the first; the caller appends the line.
    QByteArray &beginLine()
    {
        if (m_lineCount++ > 0)
            m_file.buffer().append('\n');
        return m_file.buffer();
    }
    void endLine() { m_file.flushIfFull(); }
    void line(const QString &text)
    {
        beginLine().append(text.toUtf8());
        endLine();
    }
    void commit() { m_file.commit(); }

private:
    AtomicFileWriter m_file;
    qint64 m_lineCount = 0;
};

void appendLiteral(QByteArray &out, sqlite3_stmt *statement, int column, SqlLiteral::RealWriter &reals)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_NULL:
        out.append("NULL");
        break;
    case SQLITE_INTEGER:
        SqlLiteral::appendInteger(out, sqlite3_column_int64(statement, column));
        break;
    case SQLITE_FLOAT:
        reals.append(out, sqlite3_column_double(statement, column));
        break;
    case SQLITE_BLOB: {
        const void *data = sqlite3_column_blob(statement, column);
        SqlLiteral::appendBlob(out, data, data ? sqlite3_column_bytes(statement, column) : 0);
        break;
    }
    default: {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
        SqlLiteral::appendText(out, text, text ? sqlite3_column_bytes(statement, column) : 0);
        break;
    }
    }
}

// Keeps every read of a dump inside one read transaction, so the file is written as of one
// moment however other programs write meanwhile. A savepoint nests inside a transaction the
// user already has open and works on read-only connections; remotely it stays open across
// requests. It ends on every way out: released after the last read, else rolled back and
// released when the dump fails or is aborted.
const Savepoint dumpSavepoint(QStringLiteral("tindle_dump"));

// The suffixes of the tables that the FTS3/4, FTS5 and R*Tree modules keep beside a virtual
// table named X, as X_suffix; for engines whose table_list cannot say which tables are shadows.
const char *const shadowSuffixes[] = {"_content", "_data", "_idx", "_docsize", "_config", "_node",
                                      "_parent",  "_rowid", "_segments", "_segdir", "_stat"};

constexpr int remoteBatchRows = 1000;

struct DumpColumns {
    QStringList written; // the stored columns, in table order: neither generated nor hidden
    QStringList all;     // every column name, hidden ones included
};

DumpColumns dumpColumns(DatabaseService &service, const QString &schema, const QString &table)
{
    DumpColumns columns;
    RowCollector info;
    service.collectRows(DumpStatements::tableXInfo(schema, table), info);
    if (columnIndex(info, QStringLiteral("name")) < 0) {
        // Engines before table_xinfo have no generated columns either.
        info = RowCollector();
        service.collectRows(DumpStatements::tableInfo(schema, table), info);
    }
    if (info.rows.isEmpty()) {
        // The pragma says nothing about a missing table; the engine's own error names it.
        RowCollector none;
        service.collectRows(DumpStatements::probeTable(schema, table), none);
        return columns;
    }
    const int nameAt = columnIndex(info, QStringLiteral("name"));
    const int hiddenAt = columnIndex(info, QStringLiteral("hidden"));
    for (const auto &row : std::as_const(info.rows)) {
        const QString name = cell(row, nameAt);
        columns.all.append(name);
        if (hiddenAt < 0 || ColumnInfo::isInsertableCode(cell(row, hiddenAt).toInt()))
            columns.written.append(name);
    }
    return columns;
}

// One stepped statement over the table; every value written as the literal of its type.
void writeLocalRows(sqlite3 *db, DumpFile &out, const QByteArray &prefix, const QString &select)
{
    const auto fail = [db] {
        const char *message = sqlite3_errmsg(db);
        throw DBError::queryFailed(message ? QString::fromUtf8(message) : QStringLiteral("SQLite connection is closed."));
    };
    StatementGuard handle;
    if (sqlite3_prepare_v2(db, select.toUtf8().constData(), -1, &handle.statement, nullptr) != SQLITE_OK
        || !handle.statement)
        fail();
    SqlLiteral::RealWriter reals(db);
    const int columnCount = sqlite3_column_count(handle.statement);
    int rc;
    while ((rc = sqlite3_step(handle.statement)) == SQLITE_ROW) {
        QByteArray &line = out.beginLine();
        line.append(prefix);
        for (int i = 0; i < columnCount; ++i) {
            if (i > 0)
                line.append(", ", 2);
            appendLiteral(line, handle.statement, i, reals);
        }
        line.append(");", 2);
        out.endLine();
    }
    if (rc != SQLITE_DONE)
        fail();
}

// The values travel typed and lossless from the remote helper, so each is written as the
// literal the local dump writes. Rows come in batches in rowid order, so memory stays bounded.
void writeRemoteRows(DatabaseService &service, DumpFile &out, const QByteArray &prefix, const DumpColumns &columns,
                     const QString &schema, const QString &table)
{
    const QString rowid = DumpStatements::rowidAlias(columns.all);

    SqlLiteral::RealWriter reals;
    const auto writeRow = [&](const QList<StoredValue> &row, int first) {
        QByteArray &line = out.beginLine();
        line.append(prefix);
        for (int i = first; i < row.size(); ++i) {
            if (i > first)
                line.append(", ", 2);
            SqlLiteral::appendStored(line, row.at(i), reals);
        }
        line.append(");", 2);
        out.endLine();
    };

    bool byRowid = !rowid.isEmpty();
    std::optional<qint64> lastRowid;
    qint64 offset = 0;
    for (;;) {
        ValueCollector batch;
        if (byRowid) {
            try {
                service.collectValues(
                    DumpStatements::rowsAfterRowid(schema, table, columns.written, rowid, lastRowid, remoteBatchRows),
                    batch);
            } catch (const DescribedError &) {
                if (lastRowid)
                    throw;
                byRowid = false; // WITHOUT ROWID and some virtual tables: pages by position instead
                continue;
            }
            const bool rowidsUsable = std::all_of(batch.rows.cbegin(), batch.rows.cend(), [](const auto &row) {
                return !row.isEmpty() && row.first().type == StoredValue::Type::integer;
            });
            if (!rowidsUsable) {
                if (lastRowid)
                    throw DBError::queryFailed(QStringLiteral("The rows of %1 changed their rowids during the dump.")
                                                   .arg(SqlText::qualifiedTableName(schema, table)));
                byRowid = false;
                continue;
            }
            for (const auto &row : std::as_const(batch.rows))
                writeRow(row, 1);
            if (!batch.rows.isEmpty())
                lastRowid = batch.rows.last().first().integer;
        } else {
            service.collectValues(
                DumpStatements::rowsAtOffset(schema, table, columns.written, remoteBatchRows, offset), batch);
            for (const auto &row : std::as_const(batch.rows))
                writeRow(row, 0);
            offset += batch.rows.size();
        }
        if (batch.rows.size() < remoteBatchRows)
            break;
    }
}

void writeTableRows(DatabaseService &service, DumpFile &out, const QString &schema, const QString &table)
{
    const DumpColumns columns = dumpColumns(service, schema, table);
    if (columns.written.isEmpty())
        return;
    const QByteArray prefix = DumpStatements::insertPrefix(table, columns.written).toUtf8();
    if (service.isRemote())
        writeRemoteRows(service, out, prefix, columns, schema, table);
    else
        writeLocalRows(service.connection(), out, prefix, DumpStatements::rows(schema, table, columns.written));
}

} // namespace

// ---- WAL detection and backups ----

bool DatabaseService::hasActiveWALNow()
{
    assertOnExecutor();
    if (m_remoteSession) {
        try {
            return m_remoteSession->request(QStringLiteral("wal")).hasActiveWAL.value_or(false);
        } catch (const std::exception &) {
            return false;
        }
    }
    if (m_databasePath.isEmpty())
        return false;
    // The engine's own absolute name of the file, so a relative path still finds its companions.
    QString path = m_databasePath;
    if (m_connection) {
        const char *name = sqlite3_db_filename(m_connection, "main");
        if (name && *name)
            path = QString::fromUtf8(name);
    }
    const auto exists = [](const QString &item) {
        const QFileInfo info(item);
        return info.exists() || info.isSymLink();
    };
    return exists(path + QStringLiteral("-wal")) || exists(path + QStringLiteral("-shm"));
}

bool DatabaseService::hasOpenTransactionNow()
{
    assertOnExecutor();
    if (m_remoteSession)
        return m_remoteSession->inTransaction();
    if (!m_connection)
        throw DBError::notConnected();
    return !sqlite3_get_autocommit(m_connection);
}

QString DatabaseService::backupNow(const QString &destinationPath)
{
    assertOnExecutor();
    if (m_remoteSession)
        return m_remoteSession->backup(QFileInfo(destinationPath).fileName());
    if (!m_connection)
        throw DBError::notConnected();

    const QString schema = schemaOrMain(m_currentDatabase);
    const QByteArray destination = QFile::encodeName(destinationPath);

    // The copy holds the same data as the source, so it gets the source file's permission bits,
    // from its first byte on (a source without a file of its own gives a private copy).
    mode_t mode = 0600;
    const char *source = sqlite3_db_filename(m_connection, schema.toUtf8().constData());
    struct stat sourceStatus {};
    if (source && *source && ::stat(source, &sourceStatus) == 0)
        mode = sourceStatus.st_mode & 0777;

    // The name is reserved before the engine writes: an existing file, or a link at the name
    // (dangling or not), is refused instead of being written through. The engine then fills
    // the empty file it finds there.
    if (const int error = AtomicFileWriter::createExclusive(destinationPath, mode)) {
        if (error == EEXIST)
            throw DBError::queryFailed(QStringLiteral("output file already exists"));
        throw DBError::queryFailed(QStringLiteral("Could not create the backup file ") + destinationPath
                                   + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error)));
    }

    try {
        execute(DatabaseStatements::vacuumInto(schema, destinationPath), true);
    } catch (...) {
        ::unlink(destination.constData());
        throw;
    }
    return destinationPath;
}

// ---- SQL import ----

void DatabaseService::importSQLNow(const QString &sourcePath,
                                   const std::function<void(const DatabaseImportProgress &)> &progress)
{
    assertOnExecutor();
    if (m_isReadOnly)
        throw DBError::readOnly(readOnlyImportMessage);

    const QString name = QFileInfo(sourcePath).fileName();
    QFile file(sourcePath);
    if (QFileInfo(sourcePath).isDir())
        failRead(name, QStringLiteral("Is a directory"));
    if (!file.open(QIODevice::ReadOnly))
        failRead(name, file.errorString());
    const qint64 total = file.size();
    report(progress, QStringLiteral("Reading ") + name, 0, total);

    const ScriptText text = detectScriptText(file, name);
    if (!isConnected())
        throw DBError::notConnected();

    const auto restoreForeignKeys = [this] { execute(DatabaseStatements::enableForeignKeys(), true); };

    if (m_remoteSession) {
        // The helper runs the script statement by statement and rolls back on failure itself,
        // and also when the script leaves a transaction of its own open.
        const QString script = QString::fromUtf8(wholeScriptAsUtf8(file, text, name));
        file.close();
        // The helper answers once the whole script has run; until then all there is to say is
        // that it runs.
        report(progress, QStringLiteral("Importing ") + name + QChar(0x2026), 0, total, true);
        try {
            m_lastAffectedRows = m_remoteSession->request(QStringLiteral("import"), script).affectedRows.value_or(0);
        } catch (...) {
            try {
                restoreForeignKeys();
            } catch (const std::exception &) {
                // The script's own failure is the one to report.
            }
            throw;
        }
        restoreForeignKeys();
        report(progress, QStringLiteral("Import complete"), total, total);
        return;
    }

    // Statement by statement from a chunked reader, so memory stays flat and progress is real.
    QByteArray converted;
    QBuffer convertedDevice;
    QIODevice *device = &file;
    if (text.encoding == ScriptEncoding::utf8) {
        if (!file.seek(text.start))
            failRead(name, file.errorString());
    } else {
        converted = utf16ScriptAsUtf8(file, text, name);
        file.close();
        convertedDevice.setBuffer(&converted);
        convertedDevice.open(QIODevice::ReadOnly);
        device = &convertedDevice;
    }
    const auto fileBytes = [&](qint64 consumed) -> qint64 {
        if (text.encoding == ScriptEncoding::utf8)
            return text.start + consumed;
        if (converted.isEmpty())
            return total;
        return text.start + qint64(double(consumed) / double(converted.size()) * double(total - text.start));
    };

    const auto fail = [&](QString message) {
        if (!sqlite3_get_autocommit(m_connection)) {
            // Worded as the remote helper words it, so both sides read alike.
            if (sqlite3_exec(m_connection, DatabaseStatements::rollback().toUtf8().constData(), nullptr, nullptr,
                             nullptr)
                == SQLITE_OK) {
                while (message.endsWith(QLatin1Char('.')))
                    message.chop(1);
                message += QStringLiteral(". The open transaction was rolled back.");
            }
        }
        try {
            restoreForeignKeys();
        } catch (const std::exception &) {
            // The script's failure is the one to report.
        }
        throw DBError::scriptStopped(message);
    };
    const auto engineMessage = [this] {
        const char *message = sqlite3_errmsg(m_connection);
        return message ? QString::fromUtf8(message) : QStringLiteral("SQLite connection is closed.");
    };

    // A transaction the user had open before stays theirs; one the script opens must be closed
    // by the script.
    const bool transactionWasOpen = !sqlite3_get_autocommit(m_connection);
    const qint64 reportEvery = std::max<qint64>(qint64(1) << 20, total / 100);
    qint64 lastReported = 0;
    const QString importing = QStringLiteral("Importing ") + name;
    qint64 statements = 0;
    SqlScriptReader reader(*device);
    QByteArrayView run;
    while (reader.next(run)) {
        const char *cursor = run.data();
        const char *end = cursor + run.size();
        const qint64 runStart = reader.consumedBytes() - run.size();
        while (cursor < end) {
            StatementGuard handle;
            const char *tail = nullptr;
            // The run is followed by a NUL; counting it spares the engine a copy of the text.
            const qsizetype remaining = end - cursor;
            const int length = remaining < INT_MAX ? int(remaining) + 1 : -1;
            if (sqlite3_prepare_v2(m_connection, cursor, length, &handle.statement, &tail) != SQLITE_OK)
                fail(engineMessage());
            if (handle.statement) {
                ++statements;
                // The byte counts move only between statements: one this long would hold them
                // still for its whole run, as if nothing happened.
                if (tail && tail - cursor >= reportEvery) {
                    report(progress, QStringLiteral("Running statement ") + QString::number(statements) + QChar(0x2026),
                           fileBytes(runStart + (cursor - run.data())), total, true);
                }
                int rc;
                while ((rc = sqlite3_step(handle.statement)) == SQLITE_ROW) {
                }
                if (rc != SQLITE_DONE)
                    fail(engineMessage());
            }
            if (!tail || tail <= cursor)
                break;
            cursor = tail;
        }
        const qint64 processed = fileBytes(reader.consumedBytes());
        if (processed - lastReported >= reportEvery && processed < total) {
            report(progress, importing, processed, total);
            lastReported = processed;
        }
    }
    if (reader.hasReadError())
        fail(QStringLiteral("Could not read %1: %2").arg(name, reader.errorString()));
    // Left open, it would hold the write lock and take every later change with it when the
    // connection closes.
    if (!transactionWasOpen && !sqlite3_get_autocommit(m_connection))
        fail(QStringLiteral("The SQL file ends without committing its transaction"));

    restoreForeignKeys();
    report(progress, QStringLiteral("Import complete"), total, total);
}

// ---- SQL dump ----

void DatabaseService::dumpDatabaseNow(const QString &database, const QList<DatabaseDumpObject> &objects,
                                      const DatabaseDumpOptions &options, const QString &destinationPath,
                                      const std::function<void(const DatabaseDumpProgress &)> &progress)
{
    assertOnExecutor();
    if (!options.includeCreateStatements && !options.includeData)
        throw DBError::queryFailed(QStringLiteral("Choose at least schema or data for the dump."));
    if (objects.isEmpty())
        throw DBError::queryFailed(QStringLiteral("Choose at least one table or view to export."));
    if (!isConnected())
        throw DBError::notConnected();

    const QString schema = schemaOrMain(database);
    SavepointScope snapshot(*this, dumpSavepoint);

    // Tables that a virtual table keeps for itself are written by its module when the virtual
    // table is created; writing them again would fail on import.
    QSet<QString> shadowTables;
    {
        RowCollector list;
        bool listed = false;
        try {
            collectRows(PragmaStatements::tableList(schema), list);
            const int nameAt = columnIndex(list, QStringLiteral("name"));
            const int typeAt = columnIndex(list, QStringLiteral("type"));
            if (nameAt >= 0 && typeAt >= 0) {
                listed = true;
                for (const auto &row : std::as_const(list.rows)) {
                    if (cell(row, typeAt) == QLatin1String("shadow"))
                        shadowTables.insert(SqlText::asciiLower(cell(row, nameAt)));
                }
            }
        } catch (const DescribedError &) {
            // Older engines: fall back on the modules' naming.
        }
        if (!listed) {
            const QStringList virtualTables = firstColumnValues(DumpStatements::virtualTableNames(schema));
            for (const QString &table : virtualTables) {
                for (const char *suffix : shadowSuffixes)
                    shadowTables.insert(SqlText::asciiLower(table + QLatin1String(suffix)));
            }
        }
    }

    bool hasSequenceTable = false;
    if (options.includeData) {
        hasSequenceTable = !firstColumnValues(DumpStatements::sequenceTable(schema)).isEmpty();
    }

    DumpFile out(destinationPath);
    out.line(DumpStatements::foreignKeysOffLine());
    out.line(DumpStatements::beginLine());

    const auto statementLine = [](const QString &statement) { return SqlText::terminatedStatement(statement); };

    QStringList dumpedTables; // tables whose CREATE statement was written, in order
    QSet<QString> dumpedNames;
    const int count = int(objects.size());
    for (int i = 0; i < count; ++i) {
        const DatabaseDumpObject &object = objects.at(i);
        const bool isTable = object.kind == DatabaseDumpObject::Kind::table;
        if (progress)
            progress(DatabaseDumpProgress{QStringLiteral("Exporting ") + object.name, i, count, object.name});

        if (!(isTable && shadowTables.contains(SqlText::asciiLower(object.name)))) {
            if (options.includeCreateStatements) {
                const auto create = createStatement(object.name, isTable ? QStringLiteral("table") : QStringLiteral("view"),
                                                    schema);
                if (create && !create->isEmpty() && *create != QLatin1String("NULL")) {
                    out.line(statementLine(*create));
                    dumpedNames.insert(SqlText::asciiLower(object.name));
                    if (isTable)
                        dumpedTables.append(object.name);
                }
            }
            if (options.includeData && isTable) {
                writeTableRows(*this, out, schema, object.name);
                if (hasSequenceTable) {
                    const QStringList sequence = firstColumnValues(DumpStatements::sequenceValue(schema, object.name));
                    if (!sequence.isEmpty()) {
                        const QStringList lines
                            = DumpStatements::sequenceLines(object.name, SqlLiteral::fromQuoted(sequence.first()));
                        for (const QString &line : lines)
                            out.line(line);
                    }
                }
            }
        }

        if (progress)
            progress(DatabaseDumpProgress{QStringLiteral("Exported ") + object.name, i + 1, count, object.name});
    }

    if (options.includeCreateStatements) {
        // After the data, so the rows are inserted once and indexed once.
        for (const QString &table : std::as_const(dumpedTables)) {
            const QStringList indexes = firstColumnValues(DumpStatements::indexDefinitions(schema, table));
            for (const QString &index : indexes)
                out.line(statementLine(index));
        }
        // Last, so that loading the rows fires none of them.
        if (options.includeTriggers) {
            const QList<DatabaseObjectInfo> triggers = listTriggersNow(schema);
            for (const DatabaseObjectInfo &trigger : triggers) {
                if (!trigger.detail || !dumpedNames.contains(SqlText::asciiLower(*trigger.detail)))
                    continue;
                const auto create = createStatement(trigger.name, QStringLiteral("trigger"), schema);
                if (create && !create->isEmpty() && *create != QLatin1String("NULL"))
                    out.line(statementLine(*create));
            }
        }
    }

    snapshot.release();
    out.line(DumpStatements::commitLine());
    out.commit();
}
