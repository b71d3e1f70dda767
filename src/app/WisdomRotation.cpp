/*
 * Keeps one current aphorism and replaces it on a repeating timer while a tab is connected and the
 * wisdom setting is on. Both inputs, setConnected and the settings signal, end in
 * restartIfKeyChanged, which compares a text key of the two facts with the stored one and starts a
 * new run only on a difference. Timer ticks and new runs both change the line through setCurrent,
 * which announces real changes only.
 */
#include "app/WisdomRotation.h"

#include "models/SettingsService.h"

#include <QRandomGenerator>
#include <QTimer>

WisdomRotation::WisdomRotation(QObject *parent) : QObject(parent), m_timer(new QTimer(this))
{
    m_timer->setSingleShot(false);
    connect(m_timer, &QTimer::timeout, this, [this] { setCurrent(pickNextWisdom()); });
    connect(&SettingsService::shared(), &SettingsService::changed, this, [this](const QString &key) {
        if (key == SettingsKeys::showTindleWisdom)
            restartIfKeyChanged();
    });
    // The key is stored before the first run, so a later notification that changes neither fact
    // compares equal and leaves the timer alone.
    m_key = runKey();
    startRun();
}

const QStringList &WisdomRotation::aphorisms()
{
    static const QStringList lines = {
        QStringLiteral("Normalize first. Denormalize with receipts."),
        QStringLiteral("EXPLAIN first. Heroics later."),
        QStringLiteral("Backups are theory until you restore one."),
        QStringLiteral("If it needs luck, it needs a LIMIT."),
        QStringLiteral("NULL is not false. It is chaos with paperwork."),
        QStringLiteral("Every migration deserves a rollback plan."),
        QStringLiteral("Friends do not let friends `DELETE` without `WHERE`."),
        QStringLiteral("A slow query is just a missing index in disguise."),
        QStringLiteral("Third normal form is tidy. Fourth is a personality test."),
        QStringLiteral("If the JOIN feels cursed, check the cardinality."),
        QStringLiteral("Primary keys keep the village census honest."),
        QStringLiteral("Transactions are cheaper than apologies."),
        QStringLiteral("OFFSET is proof that patience is not a strategy."),
        QStringLiteral("If the dashboard is slow, ask the query, not the moon."),
        QStringLiteral("One source of truth beats seven sync jobs."),
        QStringLiteral("A schema should age like oak, not yogurt."),
    };
    return lines;
}

QString WisdomRotation::pickNextWisdom() const
{
    const QStringList &all = aphorisms();
    QStringList candidates;
    for (const QString &line : all) {
        if (line != m_current)
            candidates.append(line);
    }
    // Leaving out the current line means a tick always shows a change when there are at least two
    // different lines. A list whose lines all equal the current one falls back to the full list.
    const QStringList &pool = candidates.isEmpty() ? all : candidates;
    if (pool.isEmpty())
        return QString();
    // bounded excludes its upper limit, so the index stays in range; it needs a limit above zero,
    // which the empty check ensures.
    return pool.at(int(QRandomGenerator::global()->bounded(quint32(pool.size()))));
}

void WisdomRotation::setConnected(bool connected)
{
    m_connected = connected;
    restartIfKeyChanged();
}

bool WisdomRotation::isRotating() const { return m_timer->isActive(); }

void WisdomRotation::setIntervalForTesting(int milliseconds) { m_intervalMs = milliseconds; }

// Connected with the setting off gives "true-false", so each of the four combinations has its own
// key.
QString WisdomRotation::runKey() const
{
    const auto word = [](bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); };
    return word(m_connected) + QLatin1Char('-') + word(SettingsService::shared().showTindleWisdom());
}

void WisdomRotation::restartIfKeyChanged()
{
    const QString key = runKey();
    if (key == m_key)
        return;
    m_key = key;
    // The stop can't be left to startRun, which returns early when either fact is false and would
    // leave the old timer ticking.
    m_timer->stop();
    startRun();
}

void WisdomRotation::startRun()
{
    // Connection and setting count only here; later changes arrive as a new key.
    if (!m_connected || !SettingsService::shared().showTindleWisdom())
        return;
    // A line kept from an earlier run is not replaced here, so switching tabs doesn't make the
    // text jump.
    if (m_current.isEmpty()) {
        const QStringList &all = aphorisms();
        setCurrent(all.isEmpty() ? QString()
                                 : all.at(int(QRandomGenerator::global()->bounded(quint32(all.size())))));
    }
    m_timer->start(m_intervalMs);
}

void WisdomRotation::setCurrent(const QString &text)
{
    if (text == m_current)
        return;
    m_current = text;
    emit currentChanged();
}
