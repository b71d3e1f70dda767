#pragma once

#include "views/sidebar/SidebarIcons.h"

#include <QWidget>

class QLabel;

// A page of the sidebar shown instead of the object list: a large glyph, a heading and a
// wrapped line of text, centred in the pane.
class SidebarMessagePanel : public QWidget {
public:
    SidebarMessagePanel(SidebarIcons::Glyph glyph, const QString &title, const QString &message,
                        const QString &objectName, QWidget *parent);

    // Draws the glyph again, as the palette changes.
    void setGlyphColor(const QColor &color);

private:
    SidebarIcons::Glyph m_glyph;
    QLabel *m_icon = nullptr;
};
