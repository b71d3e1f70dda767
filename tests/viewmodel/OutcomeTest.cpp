#include "support/Await.h"
#include "viewmodel/Outcome.h"

#include <QObject>
#include <QPromise>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>

namespace {

// Operations that answer an outcome, as the view model's do: member coroutines of a QObject,
// dropped when it dies while they wait.
class OutcomeSource : public QObject {
public:
    Task<Outcome<int>> answerAfter(QFuture<int> waited)
    {
        const int value = co_await waited;
        if (value < 0)
            co_return Outcome<int>::failed(QStringLiteral("negative"));
        co_return Outcome<int>::done(value);
    }

    Task<Outcome<int>> throwAfter(QFuture<int> waited)
    {
        co_await waited;
        throw std::runtime_error("nobody caught this");
    }
};

} // namespace

// Whoever awaits an operation gets an outcome, however the operation ended: its own answer, the
// failure it did not catch, or sessionClosed when it was dropped or its work cancelled.
TEST(Outcome, AnAwaitedOperationAlwaysAnswers)
{
    struct Case {
        const char *label;
        // Starts the operation on `source` waiting for `waited`, then lets it end.
        std::function<QFuture<Outcome<int>>(std::unique_ptr<OutcomeSource> &source, QPromise<int> &waited)> run;
        Outcome<int> expected;
    };
    const auto settle = [](QPromise<int> &waited, int value) {
        waited.addResult(value);
        waited.finish();
    };
    const Case cases[] = {
        {"done",
         [&](std::unique_ptr<OutcomeSource> &source, QPromise<int> &waited) {
             QFuture<Outcome<int>> answer = source->answerAfter(waited.future()).future();
             settle(waited, 7);
             return answer;
         },
         Outcome<int>::done(7)},
        {"failed",
         [&](std::unique_ptr<OutcomeSource> &source, QPromise<int> &waited) {
             QFuture<Outcome<int>> answer = source->answerAfter(waited.future()).future();
             settle(waited, -1);
             return answer;
         },
         Outcome<int>::failed(QStringLiteral("negative"))},
        {"an exception nothing caught",
         [&](std::unique_ptr<OutcomeSource> &source, QPromise<int> &waited) {
             QFuture<Outcome<int>> answer = source->throwAfter(waited.future()).future();
             settle(waited, 1);
             return answer;
         },
         Outcome<int>::failed(QStringLiteral("nobody caught this"))},
        {"the awaited work cancelled",
         [&](std::unique_ptr<OutcomeSource> &source, QPromise<int> &waited) {
             QFuture<Outcome<int>> answer = source->answerAfter(waited.future()).future();
             waited.future().cancel();
             waited.finish();
             return answer;
         },
         Outcome<int>::sessionClosed()},
        {"its object gone while it waited",
         [&](std::unique_ptr<OutcomeSource> &source, QPromise<int> &waited) {
             QFuture<Outcome<int>> answer = source->answerAfter(waited.future()).future();
             source.reset();
             settle(waited, 7);
             return answer;
         },
         Outcome<int>::sessionClosed()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        auto source = std::make_unique<OutcomeSource>();
        QPromise<int> waited;
        waited.start();
        const QFuture<Outcome<int>> answer = c.run(source, waited);
        awaitFinished(answer);
        ASSERT_FALSE(answer.isCanceled());
        ASSERT_EQ(answer.resultCount(), 1);
        EXPECT_EQ(answer.result(), c.expected);
        EXPECT_EQ(answer.result().ok(), c.expected.kind == OutcomeKind::done);
    }
}

// An outcome passed on as another type's keeps how it went and why, never a value.
TEST(Outcome, RelayedAsAnotherTypeKeepsItsKindAndError)
{
    const Outcome<QStringList> cases[] = {
        Outcome<QStringList>::done({QStringLiteral("a")}),
        Outcome<QStringList>::notRun(),
        Outcome<QStringList>::failed(QStringLiteral("no such table: t")),
        Outcome<QStringList>::sessionClosed(),
    };
    for (const Outcome<QStringList> &outcome : cases) {
        SCOPED_TRACE(int(outcome.kind));
        const Outcome<int> relayed = outcome.relayedAs<int>();
        EXPECT_EQ(relayed.kind, outcome.kind);
        EXPECT_EQ(relayed.error, outcome.error);
        EXPECT_EQ(relayed.value, 0);
        EXPECT_EQ(relayed.ok(), outcome.ok());
    }
}
