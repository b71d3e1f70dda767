#pragma once

#include "viewmodel/Outcome.h"
#include "viewmodel/Task.h"

#include "views/common/WorkspaceSheet.h"

#include <QPointer>

#include <functional>

class AppViewModel;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

// A sheet of the Structure mode. While a change it started is running the sheet is held: its
// closing buttons are disabled by the sheet itself, and Escape and the window's close button
// do nothing, so the outcome always finds the sheet that asked for it.
class StructureSheet : public WorkspaceSheet {
    Q_OBJECT

public:
    explicit StructureSheet(QWidget *parent = nullptr);

    bool isHeld() const { return m_held; }
    QLabel *subtitleLabel() const { return m_subtitle; }
    QWidget *banner() const { return m_banner; }
    QLabel *bannerText() const { return m_bannerText; }
    void reject() override;

    // Shown window-modally over `parent` through the prompter, deleted when closed.
    static void present(QDialog *sheet);

protected:
    // Lays the sheet out as one column: a header bar with the plain-text title and subtitle
    // and room for buttons on the right, then a divider. Returns the column to add to.
    QVBoxLayout *buildFrame(const QString &title, const QString &subtitle);
    // A button at the right end of the header bar, never a default button.
    QPushButton *addHeaderButton(const QString &text);

    // The error banner under the header (hidden until a failure), with a divider under it
    // when `withDivider`.
    void addBanner(QVBoxLayout *column, bool withDivider);
    // Shows the error in the banner, or hides it for an empty one.
    void showFailure(const QString &error);
    // Holds the sheet while the change `start` begins runs; then closes the sheet when the
    // change was made (and `closeOnSuccess`), or shows why not. Bound to the sheet: a sheet
    // gone before the change ends is never touched.
    Task<ChangeOutcome> runChange(std::function<Task<ChangeOutcome>()> start, bool closeOnSuccess = true);
    // "Copied" on the button for a moment after a copy; a second copy meanwhile changes nothing.
    void flashCopied(QPushButton *button);

    // The banner was shown or hidden; sheets that grow with it resize here.
    virtual void bannerChanged(bool shown) { Q_UNUSED(shown); }
    // Subclasses enable and disable their own buttons from this.
    virtual void heldChanged() {}
    void setHeld(bool held);
    void closeEvent(QCloseEvent *event) override;

private:
    bool m_held = false;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    QHBoxLayout *m_headerRow = nullptr;
    QWidget *m_banner = nullptr;
    QLabel *m_bannerText = nullptr;
    bool m_showsCopied = false;
};
