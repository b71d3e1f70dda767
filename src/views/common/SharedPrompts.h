#pragma once

#include "models/QueryExportFormat.h"

#include <QString>

class QToolButton;
class QWidget;

// Texts and controls the Content and Query modes share, so both ask and label alike.
namespace SharedPrompts {

// "This may take a while and create a large file."
QString largeExportConfirmationMessage();
// "This cannot be undone."
QString cannotBeUndoneMessage();

// The export menu's button: the share-arrow glyph in a 28 × 28 frame that reacts over its whole
// rectangle; its menu pops up on a click. Accessible as "Export results".
QToolButton *exportMenuButton(QWidget *parent);

// What a save panel offers for a format: its name filter and the suffix added when the user
// types none.
struct SaveFileType {
    QString nameFilter;
    QString defaultSuffix;
    friend bool operator==(const SaveFileType &, const SaveFileType &) = default;
};
SaveFileType contentTypeForExportFormat(QueryExportFormat format);

} // namespace SharedPrompts
