#pragma once

#include <QString>
#include <QLatin1String>
#include <QVariantMap>

// The build-time application information: the update feed address and public key (under the
// UpdateInfoKeys names, present only when the build set them) and the help site's base address.
QVariantMap applicationInfo();

namespace ApplicationInfoKeys {
inline constexpr QLatin1String helpBaseURL{"TindleHelpBaseURL"};
} // namespace ApplicationInfoKeys

// The help site's base address this build was made with.
QString helpBaseURL();
