/*
 * Limits how often progress is shown. step() shows an update at once when the interval has passed,
 * else holds it in place of any held before, and a single-shot timer shows the last one. now()
 * does not wait. Both go through show(), which drops what is held, so an older update cannot
 * follow a newer one.
 */
#include "views/common/ProgressPacer.h"

#include <QElapsedTimer>

#include <memory>
#include <utility>

ProgressPacer::ProgressPacer(QObject *parent) : QObject(parent)
{
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    m_clock = [started] { return std::chrono::milliseconds(started->elapsed()); };
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &ProgressPacer::showHeld);
}

void ProgressPacer::setClock(Clock clock)
{
    drop();
    m_clock = std::move(clock);
    // With a clock set from outside, step() no longer starts the timer, which runs on real time.
    m_ownClock = false;
    m_shownOnce = false;
}

std::chrono::milliseconds ProgressPacer::elapsedNow() const
{
    return m_clock();
}

void ProgressPacer::step(std::function<void()> show)
{
    const std::chrono::milliseconds now = elapsedNow();
    const std::chrono::milliseconds since = now - m_lastShown;
    if (!m_shownOnce || since >= interval) {
        this->show(std::move(show));
        return;
    }
    m_held = std::move(show);
    // Waits only for the rest of the interval. A running timer is left alone, so a stream of steps
    // cannot put the showing off.
    if (m_ownClock && !m_timer.isActive())
        m_timer.start(interval - since);
}

void ProgressPacer::now(std::function<void()> show)
{
    this->show(std::move(show));
}

void ProgressPacer::drop()
{
    m_held = {};
    m_timer.stop();
}

void ProgressPacer::show(std::function<void()> show)
{
    drop();
    m_lastShown = elapsedNow();
    m_shownOnce = true;
    show();
}

void ProgressPacer::showHeld()
{
    if (!m_held)
        return;
    // Taken out first, because show() empties m_held before it calls the function.
    std::function<void()> held = std::exchange(m_held, {});
    show(std::move(held));
}

bool ProgressPacer::differsOnlyInDigits(const QString &a, const QString &b)
{
    const auto withoutDigits = [](QString text) {
        // "Row 9 of 120" and "Row 10 of 120" both become "Row  of ", so they count as the same.
        text.removeIf([](QChar ch) { return ch.isDigit(); });
        return text;
    };
    return withoutDigits(a) == withoutDigits(b);
}
