#include "app/ApplicationInfo.h"

#include "app/AppUpdater.h"

// Build-time settings (see src/app/CMakeLists.txt); empty means not set.
#ifndef TINDLE_UPDATE_FEED_URL
#define TINDLE_UPDATE_FEED_URL ""
#endif
#ifndef TINDLE_UPDATE_PUBLIC_KEY
#define TINDLE_UPDATE_PUBLIC_KEY ""
#endif
#ifndef TINDLE_HELP_BASE_URL
#define TINDLE_HELP_BASE_URL "https://sqlitetindle.example.org"
#endif

QVariantMap applicationInfo()
{
    QVariantMap info;
    const QString feedURL = QStringLiteral(TINDLE_UPDATE_FEED_URL);
    const QString publicKey = QStringLiteral(TINDLE_UPDATE_PUBLIC_KEY);
    // A setting the build left empty is absent, as an entry missing from the information.
    if (!feedURL.isEmpty())
        info.insert(UpdateInfoKeys::feedURL, feedURL);
    if (!publicKey.isEmpty())
        info.insert(UpdateInfoKeys::publicKey, publicKey);
    info.insert(ApplicationInfoKeys::helpBaseURL, helpBaseURL());
    return info;
}

QString helpBaseURL()
{
    return QStringLiteral(TINDLE_HELP_BASE_URL);
}
