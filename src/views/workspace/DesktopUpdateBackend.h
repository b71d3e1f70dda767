#pragma once

#include "app/UpdateBackend.h"
#include "app/UpdateConfiguration.h"

#include <QUrl>

// The update "framework" of this program on Linux, where packages are updated by the
// distribution: a configured build can always check, and a check opens the update feed's
// address in the browser, where the published versions are listed.
class DesktopUpdateBackend : public UpdateBackend {
public:
    explicit DesktopUpdateBackend(const UpdateConfiguration &configuration);

    bool canCheckForUpdates() const override { return m_feedURL.isValid(); }
    void checkForUpdates() override;

    QUrl feedURL() const { return m_feedURL; }

private:
    QUrl m_feedURL;
};
