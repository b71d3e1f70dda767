#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

class AppViewModel;
class QLabel;
class QPlainTextEdit;
class QWidget;

// The "Error" alert of a workspace: the view model's errorMessage as its text, one "OK" button
// that clears it. It shows while its host is on screen; an error that comes while the host is
// hidden (another workspace tab is in front) waits until the host is shown. A failure that
// arrives while the alert is open is shown next, and a failure that comes again is alerted
// again, even with the text of the one before: each is told apart by the view model's
// errorSerial.
//
// Some failures are on screen already where they happened: in the error banner of an open
// sheet, the Structure banner, the Triggers sheet's definition pane or the Content mode's
// load-failure screen. The label or text view that shows such a text is an error place
// (markPlace). An error that a marked place inside the host shows, on screen and word for word,
// when the alert would come up is left to that place: it is not alerted, then or later; the
// place keeps it until the user or the next operation clears it. The same text failing again
// later is a failure of its own.
class ErrorAlert : public QObject {
    Q_OBJECT

public:
    ErrorAlert(AppViewModel *vm, QWidget *host);

    // Marks a label that shows the workspace's errorMessage (or a sheet's own failure) in place.
    static void markPlace(QLabel *label);
    // Marks a text view that shows such a failure in place of its usual text.
    static void markPlace(QPlainTextEdit *view);
    // Whether a marked place inside `root` is on screen with exactly this text.
    static bool isShownInPlace(const QWidget *root, const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void errorChanged();
    void schedule();
    void show();

    QPointer<AppViewModel> m_vm;
    QPointer<QWidget> m_host;
    // The failure (by errorSerial) a place showed when it came: it stays that place's.
    std::optional<quint64> m_leftToPlace;
    bool m_scheduled = false;
    bool m_showing = false;
};
