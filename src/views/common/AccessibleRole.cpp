/*
 * Keeps a table from class name to role and state callback, which a Qt accessibility factory
 * consults when a widget's interface is asked for. install fills the table and registers the
 * factory on its first call.
 */
#include "views/common/AccessibleRole.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QWidget>

namespace {

struct Registered {
    QAccessible::Role role;
    AccessibleRole::StateOf stateOf;
};

QHash<QString, Registered> &registry()
{
    static QHash<QString, Registered> classes;
    return classes;
}

class RoleAccessible : public QAccessibleWidget {
public:
    // Copies the callback, as a later insert may move the table's entries.
    RoleAccessible(QWidget *widget, const Registered &registered)
        : QAccessibleWidget(widget, registered.role), m_stateOf(registered.stateOf)
    {
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        // Runs after the standard state is filled in, so the callback can override its flags.
        if (m_stateOf)
            m_stateOf(widget(), state);
        return state;
    }

private:
    AccessibleRole::StateOf m_stateOf;
};

QAccessibleInterface *roleFactory(const QString &className, QObject *object)
{
    const auto found = registry().constFind(className);
    auto *widget = qobject_cast<QWidget *>(object);
    // Null lets Qt go on to other factories and then to the superclass's name, so a subclass
    // without an entry can still take its base's role.
    if (found == registry().constEnd() || !widget)
        return nullptr;
    return new RoleAccessible(widget, *found);
}

} // namespace

void AccessibleRole::install(const QString &className, QAccessible::Role role, StateOf stateOf)
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(roleFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    if (!registry().contains(className))
        registry().insert(className, Registered{role, std::move(stateOf)});
}
