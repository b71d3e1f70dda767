#pragma once

#include <QDialog>
#include <QPointer>

class AppViewModel;

// A sheet over a workspace that owns the workspace's error text while it is open: an error
// the view model still shows from earlier work is cleared when the sheet first shows, so it is
// neither in the sheet's banner nor read as the sheet's own failure.
class WorkspaceSheet : public QDialog {
    Q_OBJECT

public:
    ~WorkspaceSheet() override;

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
