#pragma once

#include "models/SavedConnection.h"

#include <QStringList>

#include <functional>

class QFont;
class QFrame;
class QObject;
class QPalette;
class QWidget;

// The popovers of the form's colour and group buttons, built for the anchor button and not yet
// shown (Popover::show). A choice calls `picked` in the context of `receiver`; closing the
// popover is left to the caller, who keeps it.
namespace ConnectionPickers {

// "File Color": a swatch per colour, three to a row, the current one marked.
QFrame *colorPicker(QWidget *anchor, const QFont &font, const QPalette &palette,
                    SavedConnection::ConnectionColor current, QObject *receiver,
                    std::function<void(SavedConnection::ConnectionColor)> picked);

// "None" and then the groups, the current one checked.
QFrame *groupPicker(QWidget *anchor, const QPalette &palette, const QString &current, const QStringList &groups,
                    QObject *receiver, std::function<void(const QString &)> picked);

} // namespace ConnectionPickers
