/*
 * Sets up a fixed-pitch text view once in the constructor, then swaps its text and colour on
 * request.
 */
#include "views/structure/ReadOnlyCodeView.h"

#include <QFontDatabase>

ReadOnlyCodeView::ReadOnlyCodeView(QWidget *parent) : QPlainTextEdit(parent)
{
    setReadOnly(true);
    // Must follow setReadOnly(), which sets interaction flags of its own and would drop keyboard
    // selection again.
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setUndoRedoEnabled(false);
    setFrameShape(QFrame::NoFrame);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(12);
    font.setWeight(QFont::Medium);
    setFont(font);
    document()->setDocumentMargin(16);
}

void ReadOnlyCodeView::setCode(const QString &text)
{
    // An unchanged text also keeps the reader's selection and scroll position.
    if (text == m_code)
        return;
    m_code = text;
    setPlainText(text);
}

void ReadOnlyCodeView::setCodeColor(const QColor &color)
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::Text, color.isValid() ? color : QPalette().color(QPalette::Text));
    setPalette(palette);
}
