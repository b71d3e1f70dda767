#pragma once

#include <QAccessible>
#include <QLabel>
#include <QStringList>
#include <QTextDocumentFragment>
#include <QWidget>

// Labels under `root` that show a text a screen reader never hears: a label named after a
// title of its own ("Rows shown") must still tell what it shows, through its name, its
// description or its value. A text cut short with "…" counts as told when its pieces are in the
// name. Empty when every shown label tells its text.
inline QString hiddenLabelValues(QWidget *root)
{
    QStringList hidden;
    const QList<QLabel *> labels = root->findChildren<QLabel *>();
    for (QLabel *label : labels) {
        if (!label->isVisibleTo(root))
            continue;
        const bool rich = label->textFormat() == Qt::RichText
                       || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
        const QString shown =
            (rich ? QTextDocumentFragment::fromHtml(label->text()).toPlainText() : label->text()).trimmed();
        if (shown.isEmpty())
            continue;
        QAccessibleInterface *node = QAccessible::queryAccessibleInterface(label);
        if (!node)
            continue;
        const QString name = node->text(QAccessible::Name);
        const bool told = name.contains(shown) || node->text(QAccessible::Description).contains(shown)
                       || node->text(QAccessible::Value).contains(shown);
        bool elidedName = shown.contains(QChar(0x2026));
        for (const QString &piece : shown.split(QChar(0x2026), Qt::SkipEmptyParts))
            elidedName = elidedName && name.contains(piece);
        if (!told && !elidedName)
            hidden << QStringLiteral("\"%1\" (%2) shows \"%3\"").arg(name, label->objectName(), shown);
    }
    return hidden.join(QStringLiteral("\n"));
}
