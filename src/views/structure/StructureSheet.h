#pragma once

#include <QDialog>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

// A sheet of the Structure mode. While a change it started is running the sheet is held: its
// closing buttons are disabled by the sheet itself, and Escape and the window's close button
// do nothing, so the outcome always finds the sheet that asked for it.
class StructureSheet : public QDialog {
    Q_OBJECT

public:
    explicit StructureSheet(QWidget *parent = nullptr);

    bool isHeld() const { return m_held; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *subtitleLabel() const { return m_subtitle; }
    void reject() override;

    // Shown window-modally over `parent` through the prompter, deleted when closed.
    static void present(QDialog *sheet);

protected:
    // Lays the sheet out as one column: a header bar with the plain-text title and subtitle
    // and room for buttons on the right, then a divider. Returns the column to add to.
    QVBoxLayout *buildFrame(const QString &title, const QString &subtitle);
    // A button at the right end of the header bar, never a default button.
    QPushButton *addHeaderButton(const QString &text);

    // Subclasses enable and disable their own buttons from this.
    virtual void heldChanged() {}
    void setHeld(bool held);
    void closeEvent(QCloseEvent *event) override;

private:
    bool m_held = false;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    QHBoxLayout *m_headerRow = nullptr;
};
