#pragma once

#include <QLabel>
#include <QStringList>
#include <QWidget>

// Texts of `root`'s shown labels that do not fit where they are laid out: a one-line label
// narrower than its text, or a wrapping label lower than its lines at its width. Each entry
// names the label and its text; empty when every text shows whole. Call with the window shown
// at the size it opens with.
inline QString clippedTexts(QWidget *root)
{
    QStringList clipped;
    const QList<QLabel *> labels = root->findChildren<QLabel *>();
    for (const QLabel *label : labels) {
        if (!label->isVisibleTo(root) || label->text().trimmed().isEmpty())
            continue;
        const bool cut = label->wordWrap() ? label->heightForWidth(label->width()) > label->height()
                                           : label->sizeHint().width() > label->width();
        if (cut) {
            clipped << QStringLiteral("\"%1\" (%2, %3×%4, needs %5×%6)")
                           .arg(label->text(), label->objectName())
                           .arg(label->width())
                           .arg(label->height())
                           .arg(label->sizeHint().width())
                           .arg(label->wordWrap() ? label->heightForWidth(label->width()) : label->sizeHint().height());
        }
    }
    return clipped.join(QStringLiteral("\n"));
}
