#include "models/DatabaseObjectInfo.h"

#include <QStringList>

QString DatabaseObjectInfo::triggerTemplate(const QString &name)
{
    // Only a blank name is replaced; anything else goes between the backticks exactly as typed,
    // since the user edits the template before running it.
    const QString triggerName = name.trimmed().isEmpty() ? QStringLiteral("trg_new_object") : name;
    return QStringList{
        QStringLiteral("CREATE TRIGGER `") + triggerName + QLatin1Char('`'),
        QStringLiteral("BEFORE INSERT ON `your_table`"),
        QStringLiteral("FOR EACH ROW"),
        QStringLiteral("BEGIN"),
        QStringLiteral("    SELECT RAISE(IGNORE);"),
        QStringLiteral("END"),
    }.join(QLatin1Char('\n'));
}

size_t qHash(const DatabaseObjectInfo &info, size_t seed)
{
    seed = qHashMulti(seed, rawValue(info.kind), info.name, info.detail.has_value());
    if (info.detail)
        seed = qHash(*info.detail, seed);
    seed = qHash(info.timing.has_value(), seed);
    if (info.timing)
        seed = qHash(*info.timing, seed);
    return seed;
}
