#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Facts about one table or view. No identity or equality.
struct TableDetails {
    QString tableType; // "BASE TABLE" or "VIEW"
    std::optional<qint64> rowCount;
    std::optional<QString> filePath;
    QString createStatement;
    bool isStrict = false;
    bool isWithoutRowID = false;

    // "STRICT" and/or "WITHOUT ROWID", in that order.
    QStringList optionBadges() const
    {
        QStringList badges;
        if (isStrict)
            badges << QStringLiteral("STRICT");
        if (isWithoutRowID)
            badges << QStringLiteral("WITHOUT ROWID");
        return badges;
    }
};
