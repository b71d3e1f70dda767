/*
 * Answers a check for updates by opening the configured feed address through the desktop, and does
 * nothing when that address is not valid.
 */
#include "views/workspace/DesktopUpdateBackend.h"

#include <QDesktopServices>

DesktopUpdateBackend::DesktopUpdateBackend(const UpdateConfiguration &configuration)
    : m_feedURL(QUrl(configuration.feedURL.value_or(QString())))
{
}

void DesktopUpdateBackend::checkForUpdates()
{
    if (m_feedURL.isValid())
        QDesktopServices::openUrl(m_feedURL);
}
