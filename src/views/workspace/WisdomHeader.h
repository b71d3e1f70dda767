#pragma once

#include <QPixmap>
#include <QPointer>
#include <QWidget>

class QLabel;
class QPropertyAnimation;
class WisdomRotation;

// The right end of the mode bar: the caption "Tindle Wisdom" over the current aphorism (both
// only while the wisdom setting is on), then the mascot's head, which is always there. The
// head is painted by this widget rather than shown by a child, so it stays out of the
// accessibility tree as the decoration it is.
class WisdomHeader : public QWidget {
    Q_OBJECT

public:
    static constexpr int headSize = 44;
    static constexpr int maximumLineWidth = 460;
    static constexpr int textSpacing = 12;

    WisdomHeader(WisdomRotation *rotation, QWidget *parent = nullptr);

    QLabel *captionLabel() const { return m_caption; }
    // Holds the whole aphorism as its text; draws it cut at the tail when narrower.
    QLabel *lineLabel() const;
    // Where the head is drawn, in this widget's coordinates.
    QRect headRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    class LineLabel;

    void updateVisibility();
    void showLine(bool animated);
    void applyColors();

    QPointer<WisdomRotation> m_rotation;
    QWidget *m_textColumn;
    QLabel *m_caption;
    LineLabel *m_line;
    QPropertyAnimation *m_fade = nullptr;
    QPixmap m_head;
    qreal m_headRatio = 0;
};
