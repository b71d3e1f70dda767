#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>

// Paces the redrawing of a running count. A long export or import reports thousands of steps a
// second, and every changed label or bar value is an event a screen reader must fetch and read:
// a step is shown at once when the last was shown an interval ago, otherwise when the interval
// ends, a newer step taking the place of one still waiting. A change of state (the first step,
// a new phase, the end) goes through now() and is shown at once, dropping the waiting step.
class ProgressPacer : public QObject {
    Q_OBJECT

public:
    using Clock = std::function<std::chrono::milliseconds()>;
    // Four updates a second: a count still reads as moving.
    static constexpr std::chrono::milliseconds interval{250};

    explicit ProgressPacer(QObject *parent = nullptr);

    // A step of the run: shown now, or when the interval ends.
    void step(std::function<void()> show);
    // A new state: shown now; a step still waiting is dropped.
    void now(std::function<void()> show);
    // Drops a step still waiting (the run ended, or what it would show is gone).
    void drop();
    bool isHolding() const { return bool(m_held); }

    // Whether two texts are the same sentence with other numbers ("Loaded 1200 rows" after
    // "Loaded 1000 rows"): a count ticking on, not a new state.
    static bool differsOnlyInDigits(const QString &a, const QString &b);

    // Tests drive the pacer with a clock of their own; a waiting step is then shown only by a
    // later step() that finds its interval over, never by a real timer.
    void setClock(Clock clock);

private:
    std::chrono::milliseconds elapsedNow() const;
    void show(std::function<void()> show);
    void showHeld();

    Clock m_clock;
    bool m_ownClock = true;
    bool m_shownOnce = false;
    std::chrono::milliseconds m_lastShown{0};
    std::function<void()> m_held;
    QTimer m_timer;
};
