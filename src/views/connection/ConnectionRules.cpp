/*
 * Derives the connection screen's names, sizes and checks from values the caller passes in.
 * Nothing here keeps state or changes a store, so the functions can be called in any order;
 * duplicateName() builds on displayName(), and cardHeight() on preferredCardHeight().
 */
#include "views/connection/ConnectionRules.h"

#include "models/SettingsService.h"

#include <QCollator>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace ConnectionRules {

SavedConnection freshConnection()
{
    SavedConnection connection;
    connection.id = QUuid::createUuid();
    connection.database = QStringLiteral("main");
    connection.location = SavedConnection::Location::local;
    connection.sshPort = 22;
    connection.colorTag = SavedConnection::ConnectionColor::blue;
    connection.isReadOnly = false;
    connection.productionSafeguardsEnabled = false;
    connection.productionSafetyRowLimit = 100;
    return connection;
}

QString displayName(const SavedConnection &connection)
{
    const QString name = connection.name.trimmed();
    return name.isEmpty() ? lastPathComponent(connection.filePath) : name;
}

QString rowSubtitle(const SavedConnection &connection)
{
    if (connection.location != SavedConnection::Location::remoteSSH)
        return connection.filePath;
    // A part that is only spaces counts as blank. "ann" and "db1" give "ann@db1:/x.db", a lone
    // host gives "db1:/x.db", and with neither the bare path is returned.
    QStringList login;
    for (const QString &part : {connection.sshUser, connection.sshHost}) {
        if (!part.trimmed().isEmpty())
            login.append(part);
    }
    if (login.isEmpty())
        return connection.filePath;
    return login.join(QLatin1Char('@')) + QLatin1Char(':') + connection.filePath;
}

QString duplicateName(const SavedConnection &connection, const QList<SavedConnection> &stored)
{
    QSet<QString> taken;
    for (const SavedConnection &other : stored)
        taken.insert(other.name.trimmed());
    const QString candidate = displayName(connection).trimmed() + QStringLiteral(" Copy");
    if (!taken.contains(candidate))
        return candidate;
    // Ends because the set of taken names is finite. With "Shop Copy" and "Shop Copy 2" stored,
    // duplicating "Shop" gives "Shop Copy 3".
    for (int number = 2;; ++number) {
        const QString numbered = candidate + QLatin1Char(' ') + QString::number(number);
        if (!taken.contains(numbered))
            return numbered;
    }
}

bool isComplete(const SavedConnection &connection)
{
    if (connection.filePath.trimmed().isEmpty())
        return false;
    if (connection.location == SavedConnection::Location::local)
        return true;
    return !connection.sshHost.trimmed().isEmpty() && !connection.sshUser.trimmed().isEmpty()
           && connection.sshPort >= 1 && connection.sshPort <= 65535;
}

QString proposedDatabaseFileName(const QString &name)
{
    QString proposed = name.trimmed();
    proposed.replace(QLatin1Char('/'), QLatin1Char('-'));
    if (proposed.isEmpty())
        proposed = QStringLiteral("Untitled");
    // "data.db" stays as it is, while "data" (no dot, -1) and ".notes" (dot at 0) get the suffix.
    const qsizetype dot = proposed.lastIndexOf(QLatin1Char('.'));
    // A leading dot names a hidden file, not an extension.
    if (dot <= 0 || dot == proposed.size() - 1)
        proposed += QStringLiteral(".sqlite");
    return proposed;
}

int preferredCardHeight(SavedConnection::Location location, bool hasResult)
{
    return (location == SavedConnection::Location::remoteSSH ? 700 : 475) + (hasResult ? 44 : 0);
}

int cardHeight(SavedConnection::Location location, bool hasResult, int areaHeight)
{
    // A remote card with a result wants 744: an area of 700 limits it to 660, and an area of 380
    // would leave 340, so the floor of 360 applies.
    return std::min(preferredCardHeight(location, hasResult), std::max(360, areaHeight - 40));
}

int columnWidth(double sidebarWidth)
{
    constexpr SettingValue<double> width = SettingsService::sidebarWidthSetting;
    // std::clamp passes NaN through, and rounding NaN to an integer has no defined value, so
    // non-finite widths take the default first.
    if (!std::isfinite(sidebarWidth))
        return int(width.defaultValue);
    return int(std::lround(std::clamp(sidebarWidth, width.minimum, width.maximum)));
}

QStringList sortedGroupNames(QStringList groups)
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // The stable sort keeps names that compare equal, such as those differing only in case, in
    // their incoming order.
    std::stable_sort(groups.begin(), groups.end(),
                     [&](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
    return groups;
}

} // namespace ConnectionRules
