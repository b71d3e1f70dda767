#pragma once

#include <QColor>
#include <QList>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class WorkspaceTab;

// The window's own strip of workspace tabs: one rounded, focusable tab button per workspace
// tab, the selected one tinted with the accent colour, a close button on the selected tab. A
// screen reader meets a list of page tabs, the selected one marked so, each described by the
// path of its file, so two tabs of files named alike are told apart.
// A pure view: clicks only call onSelect or onClose with the tab's id; whoever owns the strip
// changes the workspace state and passes the new list and selection back in.
class TitlebarWindowTabs : public QWidget {
    Q_OBJECT

public:
    using TabAction = std::function<void(const QUuid &)>;

    static constexpr int tabHeight = 24;
    static constexpr int minimumTitleWidth = 120;
    static constexpr int maximumTitleWidth = 180;
    static constexpr int closeButtonSize = 18;

    explicit TitlebarWindowTabs(QWidget *parent = nullptr);
    ~TitlebarWindowTabs() override;

    // The tabs in display order. Tab items are kept per id, so focus survives a new list.
    void setTabs(const QList<WorkspaceTab *> &tabs);
    QList<WorkspaceTab *> tabs() const;
    // Empty, or an id of no listed tab, draws no tab as selected.
    void setSelectedTabID(const std::optional<QUuid> &id);
    std::optional<QUuid> selectedTabID() const { return m_selectedTabID; }
    void setOnSelect(TabAction action) { m_onSelect = std::move(action); }
    void setOnClose(TabAction action) { m_onClose = std::move(action); }

    std::optional<QUuid> hoveredTabID() const { return m_hoveredTabID; }
    // The pointer entered (`isInside`) or left the tab with `id`. A leave only clears the
    // hover when it still names that tab, so moving straight from A to B keeps B hovered
    // whichever event comes first.
    void handleHover(const QUuid &id, bool isInside);

    bool isSelected(const WorkspaceTab *tab) const;
    bool isHovered(const WorkspaceTab *tab) const;
    // The selected tab shows a close button when the strip holds more than one tab, or when
    // its own workspace is connected (closing a lone tab only disconnects it).
    bool showsClose(const WorkspaceTab *tab) const;
    // Dark when the palette's window colour is dark (Qt 6.4 has no colour-scheme API).
    bool isDark() const;

    static QColor tabFill(bool isSelected, bool isHovered, bool isDark);
    static QColor tabStroke(bool isSelected, bool isHovered, bool isDark);
    static QColor accentColor(bool isDark);
    static QColor secondaryLabelColor(const QPalette &palette, bool isDark);
    static QColor closeGlyphColor(const QPalette &palette, bool isDark);
    // The title colour of a tab: the accent when selected, the secondary label colour otherwise.
    QColor titleColor(const WorkspaceTab *tab) const;

    // The tab item of a listed tab, and its close button while it is shown (else null).
    QAbstractButton *tabButton(const QUuid &id) const;
    QAbstractButton *closeButton(const QUuid &id) const;

    // The strip may be squeezed by a narrow window; tabs that do not fit are clipped.
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    class TabItem;
    class CloseButton;
    class TabAccessible;

    TabItem *itemFor(const QUuid &id) const;
    void refresh();

    QList<QPointer<WorkspaceTab>> m_tabs;
    QList<TabItem *> m_items;
    std::optional<QUuid> m_selectedTabID;
    std::optional<QUuid> m_hoveredTabID;
    TabAction m_onSelect;
    TabAction m_onClose;
};
