#include "views/common/AccessibleValue.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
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

QMenu *menuOf(const QAbstractButton *button)
{
    if (const auto *tool = qobject_cast<const QToolButton *>(button))
        return tool->menu();
    if (const auto *push = qobject_cast<const QPushButton *>(button))
        return push->menu();
    return nullptr;
}

// The entry of the menu that the face shows is checked, and only that one: the list tells
// which choice is current, on the screen and to a screen reader reading the entries.
void markChoice(const QAbstractButton *button)
{
    QMenu *menu = menuOf(button);
    if (!menu)
        return;
    for (QAction *action : menu->actions()) {
        if (action->isSeparator() || action->menu())
            continue;
        const bool current = action->text() == button->text();
        if (!action->isCheckable())
            action->setCheckable(true);
        if (action->isChecked() != current)
            action->setChecked(current);
    }
}

// The desktop bus carries a control's value only through its Text or Value interfaces, and a
// choice of words is no number: the current choice is also the control's (read-only) text.
class ChoiceText : public QAccessibleTextInterface {
public:
    virtual QString choice() const = 0;

    QString text(int startOffset, int endOffset) const override
    {
        const QString shown = choice();
        const qsizetype start = qBound(qsizetype(0), qsizetype(startOffset), shown.size());
        const qsizetype end = endOffset < 0 ? shown.size() : qBound(start, qsizetype(endOffset), shown.size());
        return shown.mid(start, end - start);
    }
    int characterCount() const override { return int(choice().size()); }
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    void selection(int, int *startOffset, int *endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = offset;
        return {};
    }
};

// A button whose face shows the current choice keeps its title as its name, so the choice
// itself has to be told as the value. With its menu of choices it is a combo box to a screen
// reader: the menu is its list, the current entry checked, and pressing an entry chooses it.
class ValueButtonAccessible : public QAccessibleWidget, public ChoiceText {
public:
    explicit ValueButtonAccessible(QAbstractButton *button) : QAccessibleWidget(button, QAccessible::Button) {}

    QAbstractButton *button() const { return static_cast<QAbstractButton *>(widget()); }

    // The menu may come after the button's interface was made.
    QAccessible::Role role() const override
    {
        return opensMenu(button()) ? QAccessible::ComboBox : QAccessible::Button;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface && opensMenu(button()))
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString choice() const override { return shownText(button()); }

    int childCount() const override { return opensMenu(button()) ? 1 : 0; }

    QAccessibleInterface *child(int index) const override
    {
        if (index != 0 || !opensMenu(button()))
            return nullptr;
        // Read before the face was first drawn, the menu still has to mark its entry.
        markChoice(button());
        return QAccessible::queryAccessibleInterface(menuOf(button()));
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child && opensMenu(button()) && child->object() == menuOf(button()) ? 0 : -1;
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
        if (opensMenu(button())) {
            state.hasPopup = true;
            state.expandable = true;
            state.expanded = menuOf(button())->isVisible();
            state.collapsed = !state.expanded;
        }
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
        // The menu runs an event loop of its own until it closes: opened once the caller (a
        // screen reader waiting for its answer on the bus) has its answer.
        if (action == showMenuAction() && opensMenu(button))
            QMetaObject::invokeMethod(static_cast<QToolButton *>(button), &QToolButton::showMenu, Qt::QueuedConnection);
        else if (action == pressAction())
            button->click();
        else
            QAccessibleWidget::doAction(action);
    }
};

// On this desktop a combo box reads its current text as its name too, as if the label beside
// it were elsewhere; this one names itself by its title and tells the choice as its value and
// as its text.
class ValueComboBoxAccessible : public QAccessibleWidget, public ChoiceText {
public:
    explicit ValueComboBoxAccessible(QComboBox *comboBox) : QAccessibleWidget(comboBox, QAccessible::ComboBox) {}

    QComboBox *comboBox() const { return static_cast<QComboBox *>(widget()); }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString choice() const override { return comboBox()->currentText(); }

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

// The list a combo box opens marks its current entry only while open. Kept marked while closed,
// it tells a screen reader which entry is current; and a change of its mark while closed, which
// only an assistive tool can make, chooses that entry. While the list is open the user browses
// it, and only Return or a click chooses, as always.
class ChoiceListKeeper : public QObject {
public:
    explicit ChoiceListKeeper(QComboBox *comboBox) : QObject(comboBox), m_comboBox(comboBox)
    {
        QAbstractItemView *list = comboBox->view();
        connect(comboBox, &QComboBox::currentIndexChanged, this, &ChoiceListKeeper::markCurrent);
        connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this, &ChoiceListKeeper::chooseMarked);
        // Browsed and closed without a choice, the list marks the current entry again.
        if (QWidget *popup = list->window(); popup != comboBox->window())
            popup->installEventFilter(this);
        markCurrent();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Hide)
            markCurrent();
        return QObject::eventFilter(watched, event);
    }

private:
    bool listOpen() const { return m_comboBox->view()->isVisible(); }

    QModelIndex entry(int row) const
    {
        return m_comboBox->model()->index(row, m_comboBox->modelColumn(), m_comboBox->rootModelIndex());
    }

    void markCurrent()
    {
        if (listOpen())
            return;
        QItemSelectionModel *marks = m_comboBox->view()->selectionModel();
        const QModelIndex current = entry(m_comboBox->currentIndex());
        const QModelIndexList wanted = current.isValid() ? QModelIndexList{current} : QModelIndexList{};
        if (marks->currentIndex() == current && marks->selectedIndexes() == wanted)
            return;
        marks->setCurrentIndex(current, QItemSelectionModel::ClearAndSelect);
    }

    void chooseMarked(const QItemSelection &marked)
    {
        if (listOpen())
            return;
        for (const QModelIndex &index : marked.indexes()) {
            if (index.row() != m_comboBox->currentIndex() && m_comboBox->isEnabled()) {
                m_comboBox->setCurrentIndex(index.row());
                return;
            }
        }
        // Unmarked, or a mark the combo box cannot take: the current entry is marked again once
        // the change is whole (a single choice first clears the list, then marks the entry).
        QMetaObject::invokeMethod(this, &ChoiceListKeeper::markCurrent, Qt::QueuedConnection);
    }

    QComboBox *m_comboBox;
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
            markChoice(button);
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
    new ChoiceListKeeper(comboBox);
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
