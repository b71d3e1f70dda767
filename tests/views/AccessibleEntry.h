#pragma once

#include <QAccessible>
#include <QWidget>

#include <gtest/gtest.h>

// The two ways an assistive tool (a screen reader, voice control) puts text in a field: it edits
// the field's text or sets its value, through the accessible interface and with no keystroke.
enum class AccessibleEntry { replaceText, setValue };

inline const char *entryName(AccessibleEntry entry)
{
    return entry == AccessibleEntry::replaceText ? "replaceText" : "setValue";
}

inline void enterAccessibly(QWidget *field, const QString &text, AccessibleEntry entry)
{
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(field);
    ASSERT_NE(accessible, nullptr);
    if (entry == AccessibleEntry::setValue) {
        accessible->setText(QAccessible::Value, text);
        return;
    }
    QAccessibleEditableTextInterface *editable = accessible->editableTextInterface();
    ASSERT_NE(editable, nullptr);
    ASSERT_NE(accessible->textInterface(), nullptr);
    editable->replaceText(0, accessible->textInterface()->characterCount(), text);
}
