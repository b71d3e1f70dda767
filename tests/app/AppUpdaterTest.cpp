/*
 * Runs the updater against a fake backend and checks how it reads its configuration, when it
 * creates a backend and how it publishes whether a check is possible. A usable configuration leads
 * to one factory call; availability is then published from the event loop, never inside the
 * constructor, so tests process events before expecting it. The fake writes what happens to it
 * into a shared log, which stays readable after the updater has destroyed the backend.
 */
#include "AppTestSupport.h"

#include "app/AppUpdater.h"
#include "app/ApplicationInfo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

using namespace AppTestSupport;

namespace {

// What a fake backend did, kept apart from the backend so a test can still read it once the
// updater (and with it the backend) is gone.
struct BackendLog {
    // Atomic, so the backend can be queried on one thread while a test changes or reads the log on
    // another.
    std::atomic<bool> canCheck = true;
    std::atomic<int> reads = 0;
    std::atomic<int> checks = 0;
    int made = 0;
    // Stays empty until the factory runs, then holds the configuration it was handed.
    std::optional<UpdateConfiguration> configuration;
};

// Answers from the log and counts the calls there. changed() gives tests a way to raise the base
// class's notification, from whichever thread they choose.
class FakeBackend : public UpdateBackend {
public:
    explicit FakeBackend(std::shared_ptr<BackendLog> log) : m_log(std::move(log)) {}

    bool canCheckForUpdates() const override
    {
        ++m_log->reads;
        return m_log->canCheck;
    }
    void checkForUpdates() override { ++m_log->checks; }
    void changed() const { notifyCanCheckChanged(); }

private:
    std::shared_ptr<BackendLog> m_log;
};

// The factory captures this harness by address, so the harness must outlive any call to it; the
// tests declare it before the updater for that reason. The backend pointer does not own: it is
// null until the factory runs and dangles once the updater is destroyed.
struct Harness {
    std::shared_ptr<BackendLog> log = std::make_shared<BackendLog>();
    FakeBackend *backend = nullptr;

    AppUpdater::BackendFactory factory()
    {
        return [this](const UpdateConfiguration &configuration) -> std::unique_ptr<UpdateBackend> {
            ++log->made;
            log->configuration = configuration;
            auto made = std::make_unique<FakeBackend>(log);
            // Taken before the return hands ownership to the caller.
            backend = made.get();
            return made;
        };
    }
};

// An invalid variant leaves the entry out altogether, which lets the cases tell a missing entry
// from one that is present but blank.
QVariantMap info(const QVariant &feed, const QVariant &key)
{
    QVariantMap map;
    if (feed.isValid())
        map.insert(UpdateInfoKeys::feedURL, feed);
    if (key.isValid())
        map.insert(UpdateInfoKeys::publicKey, key);
    return map;
}

const QString feed = QStringLiteral("https://updates.example.org/appcast.xml");
const QString key = QStringLiteral("pfIShU4dEXqPd5ObYNfDBiQWcXozk7estwzTnF9BamQ=");

// Missing entries and entries of another type read as no value, blank ones as an empty text, and
// padding is trimmed off. For example, the feed 42 gives nullopt, while a feed of spaces and line
// breaks gives an empty string. Neither is usable.
TEST(AppUpdaterConfiguration, BothEntriesMustBeNonBlankTexts)
{
    struct Case {
        const char *name;
        QVariantMap info;
        std::optional<QString> feedURL;
        std::optional<QString> publicKey;
        bool usable;
    };
    const Case cases[] = {
        {"nothing", {}, std::nullopt, std::nullopt, false},
        {"no public key", info(feed, QVariant()), feed, std::nullopt, false},
        {"no feed", info(QVariant(), key), std::nullopt, key, false},
        {"blank feed", info(QStringLiteral(" \n\t\r\n "), key), QString(), key, false},
        {"blank key", info(feed, QStringLiteral("\n")), feed, QString(), false},
        {"feed is a number", info(42, key), std::nullopt, key, false},
        {"key is a boolean", info(feed, true), feed, std::nullopt, false},
        {"both, padded", info(QStringLiteral("  ") + feed + QStringLiteral("\n"), QStringLiteral("\t") + key), feed,
         key, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const UpdateConfiguration configuration = AppUpdater::readUpdateConfiguration(c.info);
        EXPECT_EQ(configuration.feedURL, c.feedURL);
        EXPECT_EQ(configuration.publicKey, c.publicKey);
        EXPECT_EQ(configuration.isUsable, c.usable);

        Harness harness;
        AppUpdater updater(c.info, harness.factory());
        EXPECT_EQ(updater.isConfigured(), c.usable);
        // An unusable configuration must not even reach the factory.
        EXPECT_EQ(harness.log->made, c.usable ? 1 : 0);
        if (c.usable) {
            EXPECT_EQ(harness.log->configuration, configuration);
        }
        // Gives a queued publication its chance to run; without this, false would be read for the
        // usable case too.
        QCoreApplication::processEvents();
        // Only a configured updater ever reports that it can check.
        EXPECT_EQ(updater.canCheckForUpdates(), c.usable);
    }
}

TEST(AppUpdater, DeliversTheFirstValueRightAfterCreation)
{
    Harness harness;
    AppUpdater updater(info(feed, key), harness.factory());
    SignalCounter changed(&updater, &AppUpdater::canCheckForUpdatesChanged);
    // Published on the GUI thread's next turn, as a change of the backend would be.
    EXPECT_FALSE(updater.canCheckForUpdates());

    QCoreApplication::processEvents();
    EXPECT_TRUE(updater.canCheckForUpdates());
    // The counter was attached after construction and still saw the change, so the first value is
    // announced like later ones.
    EXPECT_EQ(changed.count(), 1);
}

TEST(AppUpdater, AnUpdaterGoneBeforeDeliveryChangesNothing)
{
    Harness harness;
    auto updater = std::make_unique<AppUpdater>(info(feed, key), harness.factory());
    harness.backend->changed();
    // Destroys the backend as well, with updates from construction and from changed() still
    // undelivered. Zero reads below shows that neither was carried out.
    updater.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(harness.log->reads, 0);
}

TEST(AppUpdater, FollowsChangesReportedFromAnyThread)
{
    Harness harness;
    AppUpdater updater(info(feed, key), harness.factory());
    // Drains the initial publication, so the counter created next starts from a settled value of
    // true.
    QCoreApplication::processEvents();
    ASSERT_TRUE(updater.canCheckForUpdates());
    SignalCounter changed(&updater, &AppUpdater::canCheckForUpdatesChanged);

    harness.log->canCheck = false;
    // Joining right away guarantees that the notification was raised before the wait starts; what
    // remains is its delivery on this thread's event loop.
    std::thread reporter([backend = harness.backend] { backend->changed(); });
    reporter.join();
    waitUntil([&] { return changed.count() > 0; });
    EXPECT_FALSE(updater.canCheckForUpdates());

    // The value published is the one the backend has when the update runs.
    harness.log->canCheck = true;
    // The backend says true at the time of this notification but false again at delivery. As false
    // is already the published value, nothing is announced and the count stays at 1.
    harness.backend->changed();
    harness.log->canCheck = false;
    QCoreApplication::processEvents();
    EXPECT_FALSE(updater.canCheckForUpdates());
    EXPECT_EQ(changed.count(), 1);
}

TEST(AppUpdater, CheckGoesToTheBackendWhenThereIsOne)
{
    Harness harness;
    AppUpdater configured(info(feed, key), harness.factory());
    configured.checkForUpdates();
    EXPECT_EQ(harness.log->checks, 1);

    // The public key is missing, so this harness's factory is never used and the check request
    // ends without effect.
    Harness unused;
    AppUpdater unconfigured(info(feed, QVariant()), unused.factory());
    unconfigured.checkForUpdates();
    EXPECT_EQ(unused.log->checks, 0);
}

// Being configured depends on the entries alone. With an empty factory, or one that returns null,
// a check request must be harmless and availability must stay false even after events were
// processed.
TEST(AppUpdater, ConfiguredWithoutABackendCannotCheck)
{
    struct Case {
        const char *name;
        AppUpdater::BackendFactory factory;
    };
    const Case cases[] = {
        {"no factory", {}},
        {"factory makes nothing", [](const UpdateConfiguration &) { return std::unique_ptr<UpdateBackend>(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AppUpdater updater(info(feed, key), c.factory);
        EXPECT_TRUE(updater.isConfigured());
        updater.checkForUpdates();
        QCoreApplication::processEvents();
        EXPECT_FALSE(updater.canCheckForUpdates());
    }
}

TEST(ApplicationInfo, CarriesTheHelpBaseAndOnlyUpdateEntriesTheBuildSet)
{
    const QVariantMap built = applicationInfo();
    EXPECT_EQ(built.value(ApplicationInfoKeys::helpBaseURL).toString(), helpBaseURL());
    EXPECT_FALSE(helpBaseURL().trimmed().isEmpty());
    for (const QLatin1String entry : {UpdateInfoKeys::feedURL, UpdateInfoKeys::publicKey}) {
        // A build may leave an entry out, but an entry that is present must have text.
        if (built.contains(entry)) {
            EXPECT_FALSE(built.value(entry).toString().isEmpty()) << entry.data();
        }
    }
}

} // namespace
