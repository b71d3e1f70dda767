#pragma once

#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QSet>
#include <QStringList>
#include <QWidget>

// What a screen reader announces as Tab moves through `root`: the widgets Tab stops at, in the
// order of the focus chain (the walk QWidget::focusNextChild takes), that it would announce with
// no name. A root Tab cannot enter at all is reported too, so an empty answer means something.
inline QString unnamedTabStops(QWidget *root)
{
    QStringList unnamed;
    QSet<QWidget *> seen;
    int stops = 0;
    for (QWidget *widget = root->nextInFocusChain(); widget && widget != root && !seen.contains(widget);
         widget = widget->nextInFocusChain()) {
        seen.insert(widget);
        // Only where Tab stops: a widget with a focus proxy hands its focus on.
        if (!root->isAncestorOf(widget) || !(widget->focusPolicy() & Qt::TabFocus) || widget->focusProxy()
            || !widget->isVisibleTo(root) || !widget->isEnabled())
            continue;
        ++stops;
        // The line edit inside a spin box or combo box is announced through the field around it.
        QWidget *announced = widget;
        if (QWidget *owner = widget->parentWidget();
            owner && owner->focusProxy() == widget
            && (qobject_cast<QAbstractSpinBox *>(owner) || qobject_cast<QComboBox *>(owner)))
            announced = owner;
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(announced);
        if (!accessible || accessible->text(QAccessible::Name).trimmed().isEmpty())
            unnamed << QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(widget->metaObject()->className()),
                                                     widget->objectName());
    }
    if (stops == 0)
        unnamed << QStringLiteral("no stop for Tab at all");
    return unnamed.join(QStringLiteral(", "));
}
