// remote_query_bench serve
//     starts a private sshd on 127.0.0.1 (temporary keys, as the tests use) and prints
//     "<port> <user> <identity file> <ssh options…>" on one line, or "skip <reason>" when it
//     cannot; it stops the server once its standard input closes.
// remote_query_bench local <db> [rows]
// remote_query_bench remote <db> <rows> <port> <user> <identity file> [ssh options…]
//     opens <db> read-only through DatabaseService (remote: openRemote over that server) and
//     runs one executeQuery returning <rows> rows of table `t`.
//
// bench/run.sh runs the server beside the measurements, so its start-up is never timed.
#include "BenchSupport.h"

#include "database/DatabaseService.h"
#include "database/RemoteSQLiteSession.h"
#include "support/SshServer.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using BenchSupport::await;

int serve()
{
    SshServer server;
    const QString error = server.start();
    if (!error.isEmpty()) {
        std::printf("skip %s\n", qPrintable(error.section(QLatin1Char('\n'), 0, 0)));
        return 0;
    }
    std::printf("%d %s %s %s\n", server.port(), qPrintable(server.user()), qPrintable(server.identityFile()),
                qPrintable(server.clientOptions().join(QLatin1Char(' '))));
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    return 0;
}

int query(DatabaseService &service, long rows)
{
    const QueryResult result =
        await(service.executeQuery(QStringLiteral("SELECT * FROM t LIMIT %1").arg(rows)));
    if (result.error) {
        std::fprintf(stderr, "%s\n", qPrintable(*result.error));
        return 1;
    }
    if (result.rows.size() != rows) {
        std::fprintf(stderr, "%lld rows, expected %ld\n", static_cast<long long>(result.rows.size()), rows);
        return 1;
    }
    std::printf("%s\n", qPrintable(result.statusText()));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "serve" && argc == 2)
        return serve();
    if (command == "local" && argc >= 3) {
        return BenchSupport::reportingFailures([&] {
            DatabaseService service;
            await(service.open(QString::fromLocal8Bit(argv[2]), true));
            return query(service, argc > 3 ? std::atol(argv[3]) : 100000);
        });
    }
    if (command == "remote" && argc >= 7) {
        QStringList options;
        for (int i = 7; i < argc; ++i)
            options << QString::fromLocal8Bit(argv[i]);
        RemoteSQLiteSession::setLaunchOverridesForTesting({{}, options});
        return BenchSupport::reportingFailures([&] {
            DatabaseService service;
            await(service.openRemote(QStringLiteral("127.0.0.1"), std::atoi(argv[4]), QString::fromLocal8Bit(argv[5]),
                                     QString::fromLocal8Bit(argv[6]), QString::fromLocal8Bit(argv[2]), QString(),
                                     true));
            return query(service, std::atol(argv[3]));
        });
    }
    std::fprintf(stderr,
                 "usage: %s serve | local <db> [rows] | remote <db> <rows> <port> <user> <identity> [ssh options]\n",
                 argv[0]);
    return 2;
}
