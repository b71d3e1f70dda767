// split_statements_bench generate <file> <statements>
//     a script of about 100 bytes a statement: inserts whose texts hide ";" in quotes, line and
//     block comments, updates, and now and then a trigger whose body holds ";" of its own.
// split_statements_bench split <file>
//     reads the script as UTF-8 and cuts it with SQLAnalysis::splitStatements.
//
// bench/run.sh compares 1 MB against 10 MB: the split should take linear time.
#include "sql/SQLAnalysis.h"

#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

int generate(const char *path, long statements)
{
    std::FILE *out = std::fopen(path, "wb");
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", path);
        return 1;
    }
    for (long i = 0; i < statements; ++i) {
        switch (i % 8) {
        case 0:
        case 1:
        case 2:
            std::fprintf(out, "INSERT INTO \"orders\" (id, customer, amount, note) VALUES (%ld, 'customer %ld; said \"ok\"', %ld.25, NULL);\n", i,
                         i * 7 % 1000, i % 5000);
            break;
        case 3:
            std::fprintf(out, "-- step %ld; nothing ends here\nUPDATE orders SET note = 'it''s; fine', checked = 1 WHERE id = %ld;\n",
                         i, i);
            break;
        case 4:
            std::fprintf(out, "/* batch %ld; a block comment */ DELETE FROM orders WHERE id = %ld AND note <> ';';\n", i,
                         i - 3);
            break;
        case 5:
            std::fprintf(out, "SELECT count(*), max(amount), min(amount) FROM orders WHERE customer LIKE '%%%ld%%' GROUP BY note;\n", i % 97);
            break;
        case 6:
            if (i % 64 == 6)
                std::fprintf(out, "CREATE TRIGGER t%ld AFTER INSERT ON orders BEGIN UPDATE s SET n = n + 1; END;\n", i);
            else
                std::fprintf(out, "INSERT INTO log(at, level, text) VALUES (%ld, 'info', 'row %ld was written; twice');\n", i, i);
            break;
        default:
            std::fprintf(out, "UPDATE \"orders\" SET amount = amount * 1.1, note = 'raised' WHERE id BETWEEN %ld AND %ld;\n", i, i + 9);
            break;
        }
    }
    return std::fclose(out) == 0 ? 0 : 1;
}

int split(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        return 1;
    }
    const QString script = QString::fromUtf8(file.readAll());
    file.close();
    const QStringList statements = SQLAnalysis::splitStatements(script);
    qsizetype characters = 0;
    for (const QString &statement : statements)
        characters += statement.size();
    std::printf("%lld statements, %lld characters\n", static_cast<long long>(statements.size()),
                static_cast<long long>(characters));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "generate" && argc == 4)
        return generate(argv[2], std::atol(argv[3]));
    if (command == "split" && argc == 3)
        return split(QString::fromLocal8Bit(argv[2]));
    std::fprintf(stderr, "usage: %s generate <file> <statements> | split <file>\n", argv[0]);
    return 2;
}
