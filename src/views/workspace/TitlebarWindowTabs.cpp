/*
 * Draws the strip of workspace tabs and keeps one button item per tab id, reusing items when a new
 * list arrives. setTabs matches the items to the list and rebuilds the layout, then refresh has
 * each item read title, close state and size again through sync; changes of title, selection and
 * palette end in the same refresh. Selection and hover are stored once, as ids in the strip, and
 * the items ask for them while painting. Clicks leave through two callbacks with the tab's id and
 * change nothing here until the owner passes in a new list or selection.
 */
#include "views/workspace/TitlebarWindowTabs.h"

#include "views/common/AccessibleRole.h"
#include "views/common/Fonts.h"
#include "views/common/PlainTexts.h"
#include "app/WorkspaceTab.h"
#include "viewmodel/AppViewModel.h"
#include "views/common/Icons.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

// The opacity replaces the alpha of the parsed colour, so a string of the form #RRGGBB gets its
// whole transparency from the second argument.
QColor hexColor(const char *hex, qreal opacity = 1.0)
{
    QColor color = QColor::fromString(QLatin1String(hex));
    color.setAlphaF(opacity);
    return color;
}

QColor white(qreal opacity)
{
    return QColor::fromRgbF(1, 1, 1, opacity);
}

// A title from data is shown on one line, whatever line breaks it holds.
QString oneLine(QString text)
{
    // Replaced one for one, so the length stays the same and a carriage return with a line feed
    // becomes two spaces.
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text;
}

// Where the tab's file is: its path, or user@host:path over SSH; empty while it is not connected.
QString filePlace(const WorkspaceTab *tab)
{
    // A null tab, a tab without a view model and one without a configuration all give an empty
    // place, and sync then describes the tab by its title.
    const AppViewModel *vm = tab ? tab->vm() : nullptr;
    if (!vm || !vm->isConnected() || !vm->currentConnectionConfig())
        return {};
    const SavedConnection &connection = *vm->currentConnectionConfig();
    if (connection.location != SavedConnection::Location::remoteSSH)
        return connection.filePath;
    // Without a user the @ goes too: host "box" and path "/a.db" give "box:/a.db", and with user
    // "me" it is "me@box:/a.db".
    const QString user = connection.sshUser.isEmpty() ? QString() : connection.sshUser + QLatin1Char('@');
    return user + connection.sshHost + QLatin1Char(':') + connection.filePath;
}

const qreal cornerRadius = 11;
// sizeHint adds these up and sync places the close button with them, so both have to use the same
// values. A title of 150 makes a tab of 12 + 150 + 12 = 174, or 12 + 150 + 8 + 18 + 10 = 198 with
// the close button.
const int leadingMargin = 12;
const int trailingMarginWithClose = 10;
const int trailingMarginPlain = 12;
const int titleToCloseSpacing = 8;

} // namespace

// A one-colour glyph, so it takes the strip's colours in both appearances.
class TitlebarWindowTabs::CloseButton : public QAbstractButton {
public:
    // The parent is the tab item, which owns and places the button; the strip comes separately
    // because it decides between dark and light.
    CloseButton(TitlebarWindowTabs *strip, QWidget *parent) : QAbstractButton(parent), m_strip(strip)
    {
        setFixedSize(closeButtonSize, closeButtonSize);
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::ArrowCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool dark = m_strip->isDark();
        if (hasFocus()) {
            painter.setPen(QPen(palette().color(QPalette::Highlight), 1.5));
            painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        }
        QColor glyph = closeGlyphColor(palette(), dark);
        // Multiplied rather than set, so pressing dims each appearance from its own alpha: 0.72
        // becomes 0.432 in dark, 0.5 becomes 0.3 in light.
        if (isDown())
            glyph.setAlphaF(glyph.alphaF() * 0.6);
        // The 9-point bold cross of the design: the symbol drawn 12 pixels square.
        const QPixmap cross = symbolPixmap(QStringLiteral("xmark"), QSize(12, 12), glyph, devicePixelRatioF());
        // The logical size centres the cross, not the count of device pixels: 24 device pixels at
        // a ratio of 2 count as 12, which leaves (18 - 12) / 2 = 3 on each side.
        const QSizeF size = cross.deviceIndependentSize();
        painter.drawPixmap(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), cross);
    }

private:
    TitlebarWindowTabs *m_strip;
};

// One tab's button. It holds its own copy of the id and a guarded pointer to the tab, so lookup
// and clicks by id still work once the tab object is gone, and a null tab simply counts as neither
// selected nor hovered.
class TitlebarWindowTabs::TabItem : public QAbstractButton {
public:
    TabItem(TitlebarWindowTabs *strip, WorkspaceTab *tab)
        : QAbstractButton(strip), m_strip(strip), m_tab(tab), m_id(tab->id())
    {
        // Reached with Tab; a click selects without pulling focus out of the scene.
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setFont(sizedFont(font(), 11, QFont::DemiBold));
        // Starts hidden; the first sync, at the end of setTabs, decides whether it shows.
        m_close = new CloseButton(strip, this);
        m_close->hide();
        // The callback is read at the time of the click, so it may be set before or after the
        // tabs; while it is unset a click does nothing.
        connect(this, &QAbstractButton::clicked, this, [this] {
            if (m_strip->m_onSelect)
                m_strip->m_onSelect(m_id);
        });
        connect(m_close, &QAbstractButton::clicked, this, [this] {
            if (m_strip->m_onClose)
                m_strip->m_onClose(m_id);
        });
    }

    QUuid id() const { return m_id; }
    WorkspaceTab *tab() const { return m_tab; }
    bool isSelected() const { return m_strip->isSelected(m_tab); }
    CloseButton *closeButton() const { return m_close; }

    // Reads the title and close state again; the button's own text stays empty, so a "&" in
    // a title never turns into a keyboard mnemonic.
    void sync()
    {
        // A tab destroyed since the last list reads as an empty title without a close button,
        // which gives the item its minimum title width.
        const QString title = m_tab ? m_tab->title() : QString();
        m_showsClose = m_tab && m_strip->showsClose(m_tab);
        // Names and tooltips are written only on a real change, since each refresh of the strip
        // comes through here. m_title has to be stored before sizeHint below measures it.
        if (title != m_title) {
            m_title = title;
            setAccessibleName(title);
            setToolTip(PlainTexts::toolTip(title));
            m_close->setAccessibleName(QStringLiteral("Close ") + title);
            PlainTexts::setToolTip(m_close, QStringLiteral("Close ") + title);
        }
        // A screen reader takes a tooltip, markup and all, for the description when there is
        // none; the file's path tells two tabs of files named alike apart.
        const QString place = filePlace(m_tab);
        const QString description = place.isEmpty() ? title : place;
        if (accessibleDescription() != description)
            setAccessibleDescription(description);
        m_close->setVisible(m_showsClose);
        // Taken after m_showsClose is settled, because the close button makes the tab 24 wider.
        const QSize size = sizeHint();
        if (size != this->size()) {
            setFixedSize(size);
            updateGeometry();
        }
        // The left edge follows the clamped title width: a title of 150 puts the button at 12 +
        // 150 + 8 = 170. The top is (24 - 18) / 2 = 3.
        m_close->move(leadingMargin + titleWidth() + titleToCloseSpacing, (tabHeight - closeButtonSize) / 2);
        // Needed even when the size is unchanged, because the selection and hover colours are
        // looked up only while painting.
        update();
    }

    int titleWidth() const
    {
        // A natural width of 90 becomes 120 and one of 300 becomes 180, where paintEvent cuts the
        // text. The one-line form is measured because that is what gets painted.
        const int natural = QFontMetrics(font()).horizontalAdvance(oneLine(m_title));
        return std::clamp(natural, minimumTitleWidth, maximumTitleWidth);
    }

    QSize sizeHint() const override
    {
        int width = leadingMargin + titleWidth();
        width += m_showsClose ? titleToCloseSpacing + closeButtonSize + trailingMarginWithClose : trailingMarginPlain;
        return {width, tabHeight};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool dark = m_strip->isDark();
        const bool selected = m_strip->isSelected(m_tab);
        const bool hovered = m_strip->isHovered(m_tab);

        const QRectF bounds = rect();
        painter.setPen(Qt::NoPen);
        painter.setBrush(tabFill(selected, hovered, dark));
        painter.drawRoundedRect(bounds, cornerRadius, cornerRadius);
        // The border lies inside the edge.
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(tabStroke(selected, hovered, dark), 1));
        // A pen of width 1 is centred on its path, so moving the path in by half keeps the whole
        // stroke inside the widget. The radius shrinks by the same half, to 10.5, so the curve
        // stays parallel to the fill.
        painter.drawRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius - 0.5, cornerRadius - 0.5);
        if (hasFocus()) {
            painter.setPen(QPen(palette().color(QPalette::Highlight), 1.5));
            painter.drawRoundedRect(bounds.adjusted(1, 1, -1, -1), cornerRadius - 1, cornerRadius - 1);
        }

        const int width = titleWidth();
        // Cut at the title width and not at the item's width, so a long title ends before the
        // close button.
        const QString text = QFontMetrics(font()).elidedText(oneLine(m_title), Qt::ElideRight, width);
        painter.setPen(m_strip->titleColor(m_tab));
        painter.drawText(QRect(leadingMargin, 0, width, tabHeight), Qt::AlignCenter | Qt::TextSingleLine, text);
    }

    void enterEvent(QEnterEvent *event) override
    {
        // The strip holds the hover rather than the item, since a change also has to repaint the
        // tab that loses it.
        m_strip->handleHover(m_id, true);
        QAbstractButton::enterEvent(event);
    }

    void leaveEvent(QEvent *event) override
    {
        m_strip->handleHover(m_id, false);
        QAbstractButton::leaveEvent(event);
    }

    // The whole rounded rectangle is the hit area.
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }

private:
    TitlebarWindowTabs *m_strip;
    QPointer<WorkspaceTab> m_tab;
    QUuid m_id;
    CloseButton *m_close;
    QString m_title;
    // The last answer of showsClose, kept so that sizeHint and the button's visibility agree until
    // the next sync.
    bool m_showsClose = false;
};

// A tab as a screen reader meets it: a page tab of the strip's list that it can press, marked
// selected while it is the selected one.
class TitlebarWindowTabs::TabAccessible : public QAccessibleWidget {
public:
    explicit TabAccessible(TabItem *item) : QAccessibleWidget(item, QAccessible::PageTab) {}

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.selectable = true;
        // The cast holds because factory creates this class for tab items only.
        state.selected = static_cast<const TabItem *>(widget())->isSelected();
        return state;
    }

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        // Press is placed ahead of the base's actions and left out while the tab is disabled.
        // doAction makes the same test, so a press on a disabled tab goes to the base class
        // instead.
        if (widget()->isEnabled())
            names.prepend(pressAction());
        return names;
    }

    void doAction(const QString &action) override
    {
        // click() emits the same signal as the pointer does, so a screen reader's press also ends
        // in the select callback.
        if (action == pressAction() && widget()->isEnabled())
            static_cast<TabItem *>(widget())->click();
        else
            QAccessibleWidget::doAction(action);
    }

    // The tab item declares no class of its own to Qt, which asks for it by its base's name.
    static QAccessibleInterface *factory(const QString &className, QObject *object)
    {
        if (className != QLatin1String("QAbstractButton"))
            return nullptr;
        // Close buttons arrive under the same class name, so only the dynamic cast tells a tab
        // item from them; a null answer leaves the object to Qt's other factories.
        auto *item = dynamic_cast<TabItem *>(object);
        return item ? new TabAccessible(item) : nullptr;
    }
};

TitlebarWindowTabs::TitlebarWindowTabs(QWidget *parent) : QWidget(parent)
{
    // A static local installs the process-wide factory once, however many strips are created.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(&TabAccessible::factory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    AccessibleRole::install(QString::fromLatin1(staticMetaObject.className()), QAccessible::PageTabList);
    setAccessibleName(QStringLiteral("Workspace Tabs"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *layout = new QHBoxLayout(this);
    // Two points of margin above and below the tabs, plus two more that the row around the
    // strip gives up, so the selected tab's shadow is not cut off.
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(6);
    layout->setAlignment(Qt::AlignVCenter);
}

TitlebarWindowTabs::~TitlebarWindowTabs() = default;

// Items whose id is in the new list are kept, missing ones are created and the rest are dropped.
// The list must hold no null pointer, and each id once, since items are found by id.
void TitlebarWindowTabs::setTabs(const QList<WorkspaceTab *> &tabs)
{
    auto *layout = static_cast<QHBoxLayout *>(this->layout());
    QList<TabItem *> items;
    for (WorkspaceTab *tab : tabs) {
        // Searches the old m_items, which is therefore replaced only near the end. The signal
        // connections below are made together with a new item, so a reused one does not get them
        // twice.
        TabItem *item = itemFor(tab->id());
        if (!item) {
            item = new TabItem(this, tab);
            connect(tab, &WorkspaceTab::titleChanged, this, &TitlebarWindowTabs::refresh);
            connect(tab, &WorkspaceTab::connectedChanged, this, &TitlebarWindowTabs::refresh);
            // Another file opened in the tab changes the path it is described by.
            if (tab->vm())
                connect(tab->vm(), &AppViewModel::connectionChanged, item, &TabItem::sync);
        }
        items.append(item);
    }
    for (TabItem *old : std::as_const(m_items)) {
        if (items.contains(old))
            continue;
        layout->removeWidget(old);
        // Ends the tab's signals to the strip. The view model's connection has the item as its
        // receiver and ends when the item is deleted.
        if (old->tab())
            old->tab()->disconnect(this);
        // The item may be the sender of the click that closed its tab.
        old->hide();
        old->deleteLater();
    }
    // Kept items leave the layout too, because adding them back one by one is what produces the
    // new order, for example when A, B becomes B, A. Leaving the layout neither hides nor deletes
    // an item, so its focus survives.
    for (TabItem *item : std::as_const(items))
        layout->removeWidget(item);
    for (TabItem *item : std::as_const(items)) {
        layout->addWidget(item);
        item->show();
    }
    // Both lists have to be in place before refresh: showsClose counts m_tabs, so when a second
    // tab arrives it must already read 2 for the selected tab to gain its close button.
    m_items = items;
    m_tabs.clear();
    for (WorkspaceTab *tab : tabs)
        m_tabs.append(tab);
    refresh();
}

QList<WorkspaceTab *> TitlebarWindowTabs::tabs() const
{
    QList<WorkspaceTab *> result;
    // Tabs destroyed since the last setTabs are skipped, so the result can be shorter than the
    // list that was passed in.
    for (const QPointer<WorkspaceTab> &tab : m_tabs) {
        if (tab)
            result.append(tab);
    }
    return result;
}

void TitlebarWindowTabs::setSelectedTabID(const std::optional<QUuid> &id)
{
    if (id == m_selectedTabID)
        return;
    TabItem *before = m_selectedTabID ? itemFor(*m_selectedTabID) : nullptr;
    m_selectedTabID = id;
    // A full refresh rather than a repaint, since the close button moves with the selection and
    // changes the width of the tabs.
    refresh();
    // A screen reader hears which tab lost the selection and which one took it.
    if (!QAccessible::isActive())
        return;
    // The flag says which state changed, not its new value. Listeners read the value from the
    // item, so the new id is stored before the events go out.
    QAccessible::State changed;
    changed.selected = true;
    for (TabItem *item : {before, id ? itemFor(*id) : nullptr}) {
        if (!item)
            continue;
        QAccessibleStateChangeEvent event(item, changed);
        QAccessible::updateAccessibility(&event);
    }
}

void TitlebarWindowTabs::handleHover(const QUuid &id, bool isInside)
{
    // An empty hover equals no id, so a leave that finds nothing stored, or another tab, returns
    // without a repaint.
    if (isInside)
        m_hoveredTabID = id;
    else if (m_hoveredTabID == id)
        m_hoveredTabID.reset();
    else
        return;
    for (TabItem *item : std::as_const(m_items))
        item->update();
}

bool TitlebarWindowTabs::isSelected(const WorkspaceTab *tab) const
{
    return tab && m_selectedTabID == tab->id();
}

bool TitlebarWindowTabs::isHovered(const WorkspaceTab *tab) const
{
    return tab && m_hoveredTabID == tab->id();
}

bool TitlebarWindowTabs::showsClose(const WorkspaceTab *tab) const
{
    if (!isSelected(tab))
        return false;
    return m_tabs.size() > 1 || (tab->vm() && tab->vm()->isConnected());
}

bool TitlebarWindowTabs::isDark() const
{
    // Lightness runs from 0 to 255 and is split in the middle: #202020 has 32 and counts as dark,
    // #F0F0F0 has 240 and does not.
    return palette().color(QPalette::Window).lightness() < 128;
}

QColor TitlebarWindowTabs::tabFill(bool isSelected, bool isHovered, bool isDark)
{
    // Selection is tested before hover, here and in tabStroke, so pointing at the selected tab
    // does not change its look.
    if (isSelected)
        return isDark ? hexColor("#157347", 0.34) : hexColor("#DFF5E6");
    if (isHovered)
        return white(isDark ? 0.10 : 0.60);
    return white(isDark ? 0.05 : 0.42);
}

QColor TitlebarWindowTabs::tabStroke(bool isSelected, bool isHovered, bool isDark)
{
    if (isSelected)
        return isDark ? hexColor("#3DD06D", 0.55) : hexColor("#56B870", 0.9);
    if (isHovered)
        return white(isDark ? 0.16 : 0.30);
    return white(isDark ? 0.10 : 0.16);
}

QColor TitlebarWindowTabs::accentColor(bool isDark)
{
    return isDark ? hexColor("#A7F3B5") : hexColor("#157347");
}

QColor TitlebarWindowTabs::secondaryLabelColor(const QPalette &palette, bool isDark)
{
    QColor color = palette.color(QPalette::WindowText);
    color.setAlphaF(isDark ? 0.55 : 0.5);
    return color;
}

QColor TitlebarWindowTabs::closeGlyphColor(const QPalette &palette, bool isDark)
{
    return isDark ? white(0.72) : secondaryLabelColor(palette, false);
}

QColor TitlebarWindowTabs::titleColor(const WorkspaceTab *tab) const
{
    const bool dark = isDark();
    return isSelected(tab) ? accentColor(dark) : secondaryLabelColor(palette(), dark);
}

QAbstractButton *TitlebarWindowTabs::tabButton(const QUuid &id) const
{
    return itemFor(id);
}

QAbstractButton *TitlebarWindowTabs::closeButton(const QUuid &id) const
{
    TabItem *item = itemFor(id);
    // isHidden looks at the button's own flag, so the button is found even while the whole strip
    // is off screen, where isVisible would be false.
    return item && !item->closeButton()->isHidden() ? item->closeButton() : nullptr;
}

QSize TitlebarWindowTabs::minimumSizeHint() const
{
    // A width of 0 lets the strip shrink below its tabs; the height is 24 + 4 + 4 = 32.
    return {0, tabHeight + layout()->contentsMargins().top() + layout()->contentsMargins().bottom()};
}

void TitlebarWindowTabs::paintEvent(QPaintEvent *)
{
    // The selected tab's soft shadow, one point down, under the tab items.
    for (TabItem *item : std::as_const(m_items)) {
        // The shadow reaches past the item's rectangle, so the strip has to draw it. Children
        // paint after their parent, and the tab then lies on top.
        if (!isSelected(item->tab()) || item->isHidden())
            continue;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const qreal opacity = isDark() ? 0.18 : 0.08;
        const QRectF bounds = QRectF(item->geometry()).translated(0, 1);
        // Three widening layers stand in for a blur of radius 3.
        for (int spread = 3; spread >= 1; --spread) {
            // The weights from the widest layer inwards are 1/6, 2/6 and 3/6, which add up to 1.
            // With 0.18 the layers get 0.03, 0.06 and 0.09, so the shadow is darkest next to the
            // tab.
            painter.setBrush(QColor::fromRgbF(0, 0, 0, opacity * (4 - spread) / 6.0));
            painter.drawRoundedRect(bounds.adjusted(-spread, -spread, spread, spread), cornerRadius + spread,
                                    cornerRadius + spread);
        }
    }
}

void TitlebarWindowTabs::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange)
        refresh();
    QWidget::changeEvent(event);
}

TitlebarWindowTabs::TabItem *TitlebarWindowTabs::itemFor(const QUuid &id) const
{
    for (TabItem *item : m_items) {
        if (item->id() == id)
            return item;
    }
    return nullptr;
}

void TitlebarWindowTabs::refresh()
{
    for (TabItem *item : std::as_const(m_items))
        item->sync();
    // The items' own updates do not cover the shadow around the selected tab, which the strip
    // paints.
    update();
}
