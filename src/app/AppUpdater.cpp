#include "app/AppUpdater.h"

#include <QMetaObject>

#include <mutex>

namespace {

std::optional<QString> trimmedText(const QVariantMap &info, const QString &key)
{
    const QVariant value = info.value(key);
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString().trimmed();
}

} // namespace

// Shared with the backend's change handler, which may run on any thread and after the
// updater has gone: it only posts to the updater while the updater is known to be alive.
struct AppUpdaterLink {
    std::mutex mutex;
    AppUpdater *updater = nullptr;
};

UpdateConfiguration AppUpdater::readUpdateConfiguration(const QVariantMap &applicationInfo)
{
    UpdateConfiguration configuration;
    configuration.feedURL = trimmedText(applicationInfo, UpdateInfoKeys::feedURL);
    configuration.publicKey = trimmedText(applicationInfo, UpdateInfoKeys::publicKey);
    configuration.isUsable = configuration.feedURL && !configuration.feedURL->isEmpty() && configuration.publicKey &&
                             !configuration.publicKey->isEmpty();
    return configuration;
}

AppUpdater::AppUpdater(const QVariantMap &applicationInfo, BackendFactory makeBackend, QObject *parent)
    : QObject(parent)
{
    const UpdateConfiguration configuration = readUpdateConfiguration(applicationInfo);
    m_isConfigured = configuration.isUsable;
    if (!m_isConfigured || !makeBackend)
        return;
    m_backend = makeBackend(configuration);
    if (!m_backend)
        return;

    m_link = std::make_shared<AppUpdaterLink>();
    m_link->updater = this;
    m_backend->setCanCheckChangedHandler([link = m_link] {
        std::lock_guard lock(link->mutex);
        if (link->updater)
            link->updater->scheduleCanCheckRefresh();
    });
    // The first value is delivered without waiting for a change in the backend.
    scheduleCanCheckRefresh();
}

AppUpdater::~AppUpdater()
{
    if (m_link) {
        std::lock_guard lock(m_link->mutex);
        m_link->updater = nullptr;
    }
}

void AppUpdater::scheduleCanCheckRefresh()
{
    // Queued to this object, so the call is dropped with it if it is destroyed first, and the
    // value is read again at that moment rather than taken from whoever reported the change.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!m_backend)
                return;
            const bool value = m_backend->canCheckForUpdates();
            if (value == m_canCheckForUpdates)
                return;
            m_canCheckForUpdates = value;
            emit canCheckForUpdatesChanged();
        },
        Qt::QueuedConnection);
}

void AppUpdater::checkForUpdates()
{
    if (m_backend)
        m_backend->checkForUpdates();
}
