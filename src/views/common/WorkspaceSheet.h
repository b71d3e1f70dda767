#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>

class AppViewModel;

// Passes on every sheet's shownFailureChanged (WorkspaceSheet::failureNews).
class SheetFailureNews : public QObject {
    Q_OBJECT

signals:
    void shownFailureChanged();
};

// A sheet over a workspace that owns the workspace's error text while it is open: an error
// the view model still shows from earlier work is cleared when the sheet first shows, so it is
// neither in the sheet's banner nor read as the sheet's own failure.
class WorkspaceSheet : public QDialog {
    Q_OBJECT

public:
    ~WorkspaceSheet() override;

    // Whether a sheet open in `view`'s window shows `error` in a marked error place: the view's
    // own copy of the workspace error would then be a second one on screen.
    static bool isShownInOpenSheet(const QWidget *view, const QString &error);
    // Tells of every sheet's shownFailureChanged, for a view behind sheets it did not open.
    static SheetFailureNews *failureNews();

signals:
    // The failure on show in this sheet may have changed: one was shown or cleared, or the
    // sheet closed (`finished` comes once it is off screen). What a view behind it shows
    // depends on it.
    void shownFailureChanged();

protected:
    explicit WorkspaceSheet(QWidget *parent = nullptr, AppViewModel *clearsErrorOf = nullptr);

    // The workspace whose error text the first showing clears; none clears nothing.
    void clearErrorWhenShown(AppViewModel *vm);
    // Called once, on the first showing, after the error text was cleared.
    virtual void firstShown() {}
    void showEvent(QShowEvent *event) override;

private:
    QPointer<AppViewModel> m_clearsErrorOf;
    bool m_shownOnce = false;
};
