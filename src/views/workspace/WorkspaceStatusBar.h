#pragma once

#include <QPointer>
#include <QStatusBar>
#include <QString>

class AppViewModel;
class ProgressPacer;
class QLabel;

// The status line at the foot of a connected workspace: the outcome of the workspace's last
// operation (its statusMessage), backup name included. A text wider than the window is cut
// with an ellipsis on screen; its tooltip and what screen readers get is always the whole text.
class WorkspaceStatusBar : public QStatusBar {
    Q_OBJECT

public:
    explicit WorkspaceStatusBar(AppViewModel *vm, QWidget *parent = nullptr);

    // The whole status text, as the view model holds it.
    QString text() const { return m_text; }
    QLabel *textLabel() const { return m_label; }
    // Paces a count that ticks on in the status (a text that changes only in its digits).
    ProgressPacer *pacer() const { return m_pacer; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showStatus();
    void showText(const QString &text);
    void fitText();

    QPointer<AppViewModel> m_vm;
    QLabel *m_label = nullptr;
    ProgressPacer *m_pacer = nullptr;
    QString m_text;
};
