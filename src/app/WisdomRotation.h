#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QTimer;

// The aphorism line beside the mascot in the mode bar, and the timer that rotates it.
//
// One rotation serves every workspace scene, so the line carries over when another tab is
// selected. Its run is keyed by two facts: whether the selected tab is connected and whether
// the wisdom setting is on. A change of either stops the running rotation and starts a new
// run: nothing happens unless both are true; a line is picked at once only when none is
// shown yet; after that a different line every interval, the first one a full interval after
// the run started. The line itself survives any number of restarts.
class WisdomRotation : public QObject {
    Q_OBJECT

public:
    static constexpr int defaultIntervalMs = 14000;

    explicit WisdomRotation(QObject *parent = nullptr);

    // The sixteen lines, in their fixed order.
    static const QStringList &aphorisms();

    // The line shown now; empty until the first connected run with the setting on.
    QString current() const { return m_current; }

    // A uniformly random line other than the current one (the whole list when every line
    // equals it); empty only when there are no lines.
    QString pickNextWisdom() const;

    // Whether the selected workspace tab is connected.
    void setConnected(bool connected);
    bool isConnected() const { return m_connected; }

    // Whether a run is waiting for its next change.
    bool isRotating() const;

    // Lets tests rotate without waiting the real interval; takes effect at the next run.
    void setIntervalForTesting(int milliseconds);

signals:
    void currentChanged();

private:
    QString runKey() const;
    void restartIfKeyChanged();
    void startRun();
    void setCurrent(const QString &text);

    QTimer *m_timer;
    QString m_current;
    bool m_connected = false;
    QString m_key;
    int m_intervalMs = defaultIntervalMs;
};
