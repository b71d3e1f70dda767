#pragma once

#include <QTimer>
#include <QWidget>

// The spinning arc that says "working": drawn by us, so it turns on every desktop, themed or
// not (a busy progress bar of the same size is a still square under some styles). It turns
// only while it is shown.
class BusyIndicator : public QWidget {
    Q_OBJECT

public:
    explicit BusyIndicator(int diameter, QWidget *parent = nullptr);

    // Where the arc stands, in twelfths of a turn; it moves on by one while it turns.
    int phase() const { return m_phase; }
    bool isTurning() const { return m_timer.isActive(); }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QTimer m_timer;
    int m_phase = 0;
};
