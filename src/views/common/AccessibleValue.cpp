#include "views/common/AccessibleValue.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QToolButton>
#include <QTextDocumentFragment>
#include <QVariant>

namespace {

const char *const titleProperty = "tindleAccessibleValueTitle";
// The face a button last told, so only a new one is announced.
const char *const shownProperty = "tindleAccessibleValueShown";

QString shownText(const QLabel *label)
{
    const QString text = label->text();
    const bool rich = label->textFormat() == Qt::RichText
                   || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
    return rich ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
}

// The label keeps no accessible name of its own, so QLabel itself tells a screen reader of
// every change of its text.
class ValueLabelAccessible : public QAccessibleWidget {
public:
    explicit ValueLabelAccessible(QLabel *label) : QAccessibleWidget(label, QAccessible::StaticText) {}

    QString text(QAccessible::Text kind) const override
    {
        const auto *label = static_cast<const QLabel *>(widget());
        switch (kind) {
        case QAccessible::Name:
        case QAccessible::Value:
            return shownText(label);
        case QAccessible::Description:
            if (!label->accessibleDescription().isEmpty())
                return label->accessibleDescription();
            return label->property(titleProperty).toString();
        default:
            return QAccessibleWidget::text(kind);
        }
    }
};

// A button's face marks its shortcut letter with '&' and shows a literal one as "&&".
QString shownText(const QAbstractButton *button)
{
    const QString face = button->text();
    QString shown;
    shown.reserve(face.size());
    for (qsizetype i = 0; i < face.size(); ++i) {
        if (face.at(i) == QLatin1Char('&') && i + 1 < face.size())
            ++i;
        shown.append(face.at(i));
    }
    return shown;
}

bool opensMenu(const QAbstractButton *button)
{
    const auto *tool = qobject_cast<const QToolButton *>(button);
    return tool && tool->menu() && tool->popupMode() == QToolButton::InstantPopup;
}

// A button whose face shows the current choice keeps its title as its name, so the choice
// itself has to be told as the value.
class ValueButtonAccessible : public QAccessibleWidget {
public:
    explicit ValueButtonAccessible(QAbstractButton *button)
        : QAccessibleWidget(button, opensMenu(button) ? QAccessible::ButtonMenu : QAccessible::Button)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        const auto *button = static_cast<const QAbstractButton *>(widget());
        switch (kind) {
        case QAccessible::Name:
            return button->property(titleProperty).toString();
        case QAccessible::Value:
            return shownText(button);
        default:
            return QAccessibleWidget::text(kind);
        }
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.hasPopup = opensMenu(static_cast<const QAbstractButton *>(widget()));
        return state;
    }

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        if (widget()->isEnabled())
            names.prepend(opensMenu(static_cast<const QAbstractButton *>(widget())) ? showMenuAction() : pressAction());
        return names;
    }

    void doAction(const QString &action) override
    {
        auto *button = static_cast<QAbstractButton *>(widget());
        if (!button->isEnabled())
            return;
        if (action == showMenuAction() && opensMenu(button))
            static_cast<QToolButton *>(button)->showMenu();
        else if (action == pressAction())
            button->click();
        else
            QAccessibleWidget::doAction(action);
    }
};

// On this desktop a combo box reads its current text as its name too, as if the label beside
// it were elsewhere; this one names itself by its title and tells the choice as its value.
class ValueComboBoxAccessible : public QAccessibleWidget {
public:
    explicit ValueComboBoxAccessible(QComboBox *comboBox) : QAccessibleWidget(comboBox, QAccessible::ComboBox) {}

    QComboBox *comboBox() const { return static_cast<QComboBox *>(widget()); }

    QString text(QAccessible::Text kind) const override
    {
        switch (kind) {
        case QAccessible::Name:
            return comboBox()->property(titleProperty).toString();
        case QAccessible::Value:
            return comboBox()->currentText();
        default:
            return QAccessibleWidget::text(kind);
        }
    }

    // Chooses the entry that reads exactly `text`; any other text changes nothing.
    void setText(QAccessible::Text kind, const QString &text) override
    {
        if (kind != QAccessible::Value) {
            QAccessibleWidget::setText(kind, text);
            return;
        }
        const int index = comboBox()->findText(text, Qt::MatchExactly);
        if (index >= 0 && comboBox()->isEnabled())
            comboBox()->setCurrentIndex(index);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.expandable = true;
        state.hasPopup = true;
        state.expanded = comboBox()->view()->isVisible();
        state.collapsed = !state.expanded;
        state.editable = comboBox()->isEditable();
        return state;
    }

    // The list it opens, as the standard combo box offers it.
    int childCount() const override { return 1; }

    QAccessibleInterface *child(int index) const override
    {
        return index == 0 ? QAccessible::queryAccessibleInterface(comboBox()->view()) : nullptr;
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child && child->object() == comboBox()->view() ? 0 : -1;
    }

    QStringList actionNames() const override
    {
        if (!comboBox()->isEnabled())
            return QAccessibleWidget::actionNames();
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &action) override
    {
        if ((action == showMenuAction() || action == pressAction()) && comboBox()->isEnabled()) {
            if (comboBox()->view()->isVisible())
                comboBox()->hidePopup();
            else
                comboBox()->showPopup();
            return;
        }
        QAccessibleWidget::doAction(action);
    }
};

QAccessibleInterface *valueFactory(const QString &className, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget || !widget->property(titleProperty).isValid())
        return nullptr;
    if (auto *label = qobject_cast<QLabel *>(object); label && className == QLatin1String("QLabel"))
        return new ValueLabelAccessible(label);
    auto *button = qobject_cast<QAbstractButton *>(object);
    if (button && (className == QLatin1String("QToolButton") || className == QLatin1String("QPushButton")))
        return new ValueButtonAccessible(button);
    if (auto *comboBox = qobject_cast<QComboBox *>(object); comboBox && className == QLatin1String("QComboBox"))
        return new ValueComboBoxAccessible(comboBox);
    return nullptr;
}

void installFactory()
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(valueFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
}

// A button tells of a new face as a new name; here the name stays and the value changes.
class ButtonChangeAnnouncer : public QObject {
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            auto *button = static_cast<QAbstractButton *>(watched);
            const QString shown = shownText(button);
            if (button->property(shownProperty).toString() != shown) {
                button->setProperty(shownProperty, shown);
                if (QAccessible::isActive()) {
                    QAccessibleValueChangeEvent changed(button, shown);
                    QAccessible::updateAccessibility(&changed);
                }
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void AccessibleValue::titleLabel(QLabel *label, const QString &title)
{
    installFactory();
    label->setProperty(titleProperty, title);
}

void AccessibleValue::titleLabel(QLabel *label, QLabel *title)
{
    titleLabel(label, title->text());
    title->setBuddy(label);
}

void AccessibleValue::titleComboBox(QComboBox *comboBox, const QString &title)
{
    installFactory();
    comboBox->setProperty(titleProperty, title);
    comboBox->setAccessibleName(title);
    // Adding items already makes Qt build the standard interface; it gives way to this one.
    QAccessibleInterface *made = QAccessible::queryAccessibleInterface(comboBox);
    if (made && !dynamic_cast<ValueComboBoxAccessible *>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

void AccessibleValue::titleButton(QAbstractButton *button, const QString &title)
{
    installFactory();
    static ButtonChangeAnnouncer announcer;
    button->setProperty(titleProperty, title);
    button->setProperty(shownProperty, shownText(button));
    button->setAccessibleName(title);
    button->installEventFilter(&announcer);
}
