#pragma once

#include <QAccessible>
#include <QString>

#include <functional>

class QWidget;

// Screen readers announce a widget of a class of our own as a mere filler unless it is told
// what it is. This gives every widget of one class a role, and optionally states of its own
// (a row's selection); the name and description stay the widget's accessible texts.
namespace AccessibleRole {

using StateOf = std::function<void(const QWidget *widget, QAccessible::State &state)>;

// Call from the class's constructor: only the first call for a class name counts.
void install(const QString &className, QAccessible::Role role, StateOf stateOf = {});

} // namespace AccessibleRole
