#include "views/query/QuerySheet.h"

#include <QFontDatabase>
#include <QKeyEvent>
#include <QPlainTextEdit>

void QuerySheet::keyPressEvent(QKeyEvent *event)
{
    const bool returnKey = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (returnKey && (event->modifiers() & Qt::ControlModifier)) {
        submit();
        event->accept();
        return;
    }
    if (returnKey && !(event->modifiers() & ~Qt::KeypadModifier)) {
        // QDialog would press a focused auto-default button; ours have none, and Return in
        // a field must not act either.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

QPlainTextEdit *QuerySheet::textBox(const QString &text, QWidget *parent)
{
    auto *box = new QPlainTextEdit(parent);
    box->setPlainText(text);
    box->setReadOnly(true);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    box->setTabChangesFocus(true);
    return box;
}

QFont QuerySheet::withPixelSize(QFont font, int pixels, QFont::Weight weight)
{
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}
