#pragma once

#include "app/UpdateBackend.h"
#include "app/UpdateConfiguration.h"

#include <QObject>
#include <QLatin1String>
#include <QVariantMap>

#include <functional>
#include <memory>

// The keys of the application information that configure updating.
namespace UpdateInfoKeys {
inline constexpr QLatin1String feedURL{"TindleUpdateFeedURL"};
inline constexpr QLatin1String publicKey{"TindleUpdatePublicKey"};
} // namespace UpdateInfoKeys

// Decides once, at creation, whether updating is configured for this build, and follows the
// backend's can-check state for the "Check for Updates…" item. Without a configuration (or
// without a backend factory) it can never check.
struct AppUpdaterLink;

class AppUpdater : public QObject {
    Q_OBJECT

public:
    using BackendFactory = std::function<std::unique_ptr<UpdateBackend>(const UpdateConfiguration &)>;

    explicit AppUpdater(const QVariantMap &applicationInfo, BackendFactory makeBackend = {},
                        QObject *parent = nullptr);
    ~AppUpdater() override;

    bool canCheckForUpdates() const { return m_canCheckForUpdates; }
    bool isConfigured() const { return m_isConfigured; }
    // Asks the backend for a user-initiated check; nothing without a backend.
    void checkForUpdates();

    static UpdateConfiguration readUpdateConfiguration(const QVariantMap &applicationInfo);

signals:
    void canCheckForUpdatesChanged();

private:
    // Queues a read of the backend's current value to this object's thread.
    void scheduleCanCheckRefresh();

    bool m_canCheckForUpdates = false;
    bool m_isConfigured = false;
    std::unique_ptr<UpdateBackend> m_backend;
    std::shared_ptr<AppUpdaterLink> m_link;
};
