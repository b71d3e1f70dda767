#pragma once

#include "models/SavedConnection.h"

#include <QString>
#include <QWidget>

#include <optional>

class QLabel;

// The top of the sidebar: a dot for the connection state, the open file's saved name (or its
// file name), the file name below a saved name that differs from it, and the SAFE and RO
// badges of the file's options.
//
// Long texts are elided by hand to the pane's width, which the pane passes in: the pane knows
// its width before its layout has given this header the same one.
class SidebarHeader : public QWidget {
public:
    explicit SidebarHeader(QWidget *parent);

    void showConnection(bool connected, const std::optional<SavedConnection> &config, const QString &fileName,
                        int paneWidth);
    void elide(int paneWidth);
    void applyPalette(bool connected);

private:
    void showStatus(bool connected);

    QLabel *m_statusDot = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    QLabel *m_safeBadge = nullptr;
    QLabel *m_readOnlyBadge = nullptr;
    QString m_fullTitle;
    QString m_fullSubtitle;
};
