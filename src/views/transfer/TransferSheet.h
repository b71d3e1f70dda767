#pragma once

#include <QDialog>
#include <QString>

class QCloseEvent;
class QHBoxLayout;
class QLabel;
class QScrollArea;
class QVBoxLayout;

// A transfer sheet: header, divider, a scrolling column of cards, divider, footer. While a run
// holds the sheet (its Cancel disabled) Escape and the window's close button do nothing, so
// the run always finds its sheet and the user always sees how it ended.
class TransferSheet : public QDialog {
    Q_OBJECT

public:
    explicit TransferSheet(QWidget *parent = nullptr);

    void reject() override;

protected:
    void setHeldByRun(bool held) { m_heldByRun = held; }
    void closeEvent(QCloseEvent *event) override;

    // Lays the sheet out in a fixed frame; cards go into the returned column.
    QVBoxLayout *buildFrame(const QString &title, const QString &subtitle, int width, int height);
    // Makes the fixed frame tall enough for the header, all the cards and the footer, so nothing
    // the sheet says waits below the fold; never lower than the height it was built with.
    void fitHeightToCards();
    // The footer row: a note, then the buttons the caller adds after the stretch.
    QHBoxLayout *footer() const { return m_footer; }
    QWidget *headerBar() const { return m_header; }
    QScrollArea *scrollArea() const { return m_scroll; }
    QLabel *footerNote() const { return m_note; }
    void setFooterNote(const QString &text);

private:
    bool m_heldByRun = false;
    QWidget *m_header = nullptr;
    QScrollArea *m_scroll = nullptr;
    QHBoxLayout *m_footer = nullptr;
    QLabel *m_note = nullptr;
};
