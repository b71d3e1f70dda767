#pragma once

#include <QDialog>
#include <QFrame>
#include <QString>

#include <optional>

class QBoxLayout;
class QProgressBar;
class QCloseEvent;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

// A transfer sheet: header, divider, a scrolling column of cards, divider, footer. While a run
// holds the sheet (its Cancel disabled) Escape and the window's close button do nothing, so
// the run always finds its sheet and the user always sees how it ended.
class TransferSheet : public QDialog {
    Q_OBJECT

public:
    explicit TransferSheet(QWidget *parent = nullptr);

    bool isHeldByRun() const { return m_heldByRun; }
    void reject() override;

protected:
    void setHeldByRun(bool held) { m_heldByRun = held; }
    void closeEvent(QCloseEvent *event) override;

    // Lays the sheet out in a fixed frame; cards go into the returned column.
    QVBoxLayout *buildFrame(const QString &title, const QString &subtitle, int width, int height);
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

// A card: the heading (title over subtitle) and a body column, on a rounded ground with a
// faint outline.
class TransferCard : public QFrame {
    Q_OBJECT

public:
    TransferCard(const QString &title, const QString &subtitle, QWidget *parent = nullptr);
    QVBoxLayout *body() const { return m_body; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *m_body = nullptr;
};

// A line of the status cards: a symbol beside a plain, wrapping text.
class StatusLine : public QWidget {
    Q_OBJECT

public:
    enum class Tone { secondary, error, success };
    explicit StatusLine(QWidget *parent = nullptr);
    void display(const QString &symbol, const QString &text, Tone tone);
    QLabel *textLabel() const { return m_text; }
    QString text() const;

private:
    QLabel *m_symbol = nullptr;
    QLabel *m_text = nullptr;
};

namespace TransferSheetParts {

// A plain-text label in the given pixel size, in the secondary colour unless `primary`.
QLabel *label(const QString &text, QWidget *parent, int pixelSize = 12, bool primary = false);
// '&' doubled, so a text from data shows literally on a button or check box.
QString mnemonicSafe(QString text);

QProgressBar *progressBar(QWidget *parent, const QString &accessibleName);
// At done / total, never past full; indeterminate while there is no total (below 1).
void showProgress(QProgressBar *bar, qint64 done, qint64 total);

// A file card's row: the chosen file's name over its path, and the button that chooses it.
struct FileRow {
    QHBoxLayout *row = nullptr;
    QLabel *name = nullptr;
    QLabel *path = nullptr;
    QPushButton *button = nullptr;
};
FileRow fileRow(TransferCard *card, int pathPixelSize);
// "No file selected" and `hint` without a file; "Choose File…" becomes "Change File…" with one.
void showFile(const FileRow &row, const std::optional<QString> &file, const QString &hint);

} // namespace TransferSheetParts
