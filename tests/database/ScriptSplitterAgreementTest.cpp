#include "database/RemoteHelperProgram.h"
#include "sql/SqlScriptReader.h"
#include "support/StdText.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs the remote helper's own statement splitter, taken from the program the application
// carries, over every script, without starting the helper: only the splitter's definitions
// are executed.
const char kHelperSplitterDriver[] = R"(
import ast, json, sys
request = json.loads(sys.stdin.buffer.read().decode('utf-8'))
tree = ast.parse(request['program'])
keep = [node for node in tree.body
        if isinstance(node, ast.Import) and [alias.name for alias in node.names] == ['re']
        or isinstance(node, ast.Assign) and all(isinstance(t, ast.Name) and t.id.startswith('_') for t in node.targets)
        or isinstance(node, ast.FunctionDef) and node.name == 'statements']
names = {}
exec(compile(ast.Module(body=keep, type_ignores=[]), 'remote_helper.py', 'exec'), names)
sys.stdout.write(json.dumps([list(names['statements'](script)) for script in request['scripts']]))
)";

QList<QStringList> helperPieces(const QStringList &scripts)
{
    QProcess python;
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromUtf8(kHelperSplitterDriver)});
    if (!python.waitForStarted())
        return {};
    const QJsonObject request{{QStringLiteral("program"), QString::fromUtf8(remoteHelperProgramText())},
                              {QStringLiteral("scripts"), QJsonArray::fromStringList(scripts)}};
    python.write(QJsonDocument(request).toJson(QJsonDocument::Compact));
    python.closeWriteChannel();
    python.waitForFinished(120000);
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    QList<QStringList> pieces;
    for (const QJsonValue &script : QJsonDocument::fromJson(python.readAllStandardOutput()).array()) {
        QStringList texts;
        for (const QJsonValue &piece : script.toArray())
            texts.append(piece.toString());
        pieces.append(texts);
    }
    return pieces;
}

// The local import's splitter, read one byte at a time so that each run it hands out is one
// statement.
QStringList scriptReaderPieces(const QString &script)
{
    QByteArray bytes = script.toUtf8();
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    SqlScriptReader reader(device, 1);
    QStringList pieces;
    QByteArrayView run;
    while (reader.next(run))
        pieces.append(QString::fromUtf8(run));
    return pieces;
}

// The engine's own word: a piece ends at the first ";" up to which it is complete.
QStringList enginePieces(const QString &script)
{
    const QByteArray bytes = script.toUtf8();
    QStringList pieces;
    qsizetype start = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes.at(i) == ';' && sqlite3_complete(bytes.mid(start, i + 1 - start).constData())) {
            pieces.append(QString::fromUtf8(bytes.mid(start, i + 1 - start)));
            start = i + 1;
        }
    }
    if (start < bytes.size())
        pieces.append(QString::fromUtf8(bytes.mid(start)));
    return pieces;
}

// The pieces as GoogleTest prints them readably.
std::vector<std::string> splitPiecesText(const QStringList &pieces)
{
    std::vector<std::string> texts;
    for (const QString &piece : pieces)
        texts.push_back(piece.toStdString());
    return texts;
}

} // namespace

// A script run remotely (a multi-statement execute, an SQL import) is cut into statements by the
// helper's splitter; run locally, by SqlScriptReader and the engine. Both must cut where the
// engine does, or the same file would run differently on the two sides.
TEST(ScriptSplitterAgreementTest, HelperAndLocalReaderCutScriptsWhereTheEngineDoes)
{
    const QStringList scripts = {
        QStringLiteral("SELECT 1; SELECT 2;"),
        QStringLiteral("SELECT 1"),
        QStringLiteral("SELECT 1;   \n"),
        QStringLiteral(";;  ; SELECT 1;"),
        QStringLiteral("SELECT ';'; SELECT 'it''s;'; SELECT 2"),
        QStringLiteral("SELECT \"a;b\" FROM t; SELECT [c;d], `e;f` FROM u;"),
        QStringLiteral("SELECT 1 -- no cut ; here\n; SELECT 2;"),
        QStringLiteral("SELECT /* ; */ 1; /* open to the end ;"),
        QStringLiteral("SELECT 'never closed; SELECT 2;"),
        QStringLiteral("SELECT 4/2; SELECT 3-1; SELECT 1;--c\nSELECT 2"),
        QStringLiteral("SELECT 1;\v; SELECT\f2;\r\n"),
        QStringLiteral("CREATE TRIGGER tr AFTER INSERT ON t BEGIN INSERT INTO u VALUES (1); UPDATE u SET a = 2; END;"
                       " SELECT 1;"),
        QStringLiteral("create temp trigger tr after delete on t begin delete from u; end; select 1;"),
        QStringLiteral("CREATE TEMPORARY TRIGGER tr AFTER INSERT ON t BEGIN SELECT ';'; END ; SELECT 2;"),
        QStringLiteral("EXPLAIN CREATE TRIGGER tr AFTER INSERT ON t BEGIN SELECT 1; END; SELECT 2;"),
        // END closes the body only as the first word after one of its ";".
        QStringLiteral("CREATE TRIGGER tr AFTER INSERT ON t BEGIN SELECT 1 AS end; SELECT 2; END;"),
        QStringLiteral("CREATE TRIGGER tr AFTER INSERT ON t BEGIN SELECT 1; END"),
        QStringLiteral("CREATE TABLE t(trigger, \"end\"); CREATE TABLE temporary_words(a); SELECT 1;"),
        QStringLiteral("CREATE TEMPORARYX TRIGGER; SELECT 1; CREATEX TRIGGER t; SELECT 2;"),
        QStringLiteral("SELECT 'é;ü' AS café; SELECT ñ;\u00a0SELECT 3; SELECT '\U0001F600;';"),
        QStringLiteral("CREATE TRIGGER tr AFTER INSERT ON t BEGIN SELECT 1 /* END; */; -- END;\nEND; SELECT 2;"),
    };
    const QList<QStringList> helper = helperPieces(scripts);
    ASSERT_EQ(helper.size(), scripts.size());
    for (qsizetype i = 0; i < scripts.size(); ++i) {
        SCOPED_TRACE(s(scripts.at(i)));
        const std::vector<std::string> engine = splitPiecesText(enginePieces(scripts.at(i)));
        EXPECT_EQ(splitPiecesText(helper.at(i)), engine);
        EXPECT_EQ(splitPiecesText(scriptReaderPieces(scripts.at(i))), engine);
    }
}
