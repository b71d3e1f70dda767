#pragma once

#include <QPointer>
#include <QToolButton>

class QFrame;

// A question-mark button that explains the option beside it: the text shows as its tooltip
// and, on a click, in a popover; a second click closes the popover again.
class InlineHelpButton : public QToolButton {
    Q_OBJECT

public:
    explicit InlineHelpButton(const QString &message, QWidget *parent = nullptr);

    QString message() const { return m_message; }
    // The open popover, or null.
    QFrame *popover() const { return m_popover; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void toggle();
    void refreshIcon();

    QString m_message;
    QPointer<QFrame> m_popover;
};
