/*
 * Builds the wording, the export button and the file filters that more than one view uses. Each
 * function stands alone and keeps no state, so a change here reaches its callers at once.
 */
#include "views/common/SharedPrompts.h"

#include "views/common/Icons.h"

#include <QIcon>
#include <QToolButton>

namespace SharedPrompts {

QString largeExportConfirmationMessage() { return QStringLiteral("This may take a while and create a large file."); }

QString cannotBeUndoneMessage() { return QStringLiteral("This cannot be undone."); }

QToolButton *exportMenuButton(QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setFixedSize(28, 28);
    button->setAutoRaise(true);
    // A click opens the attached menu directly instead of triggering the button. No menu is set
    // here, so the caller has to attach one with setMenu().
    button->setPopupMode(QToolButton::InstantPopup);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setIcon(themeIcon(QStringLiteral("square.and.arrow.up")));
    button->setToolTip(QStringLiteral("Export results"));
    button->setAccessibleName(QStringLiteral("Export results"));
    // The arrow Qt draws for a menu button would crowd the 28-point square.
    button->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
    return button;
}

SaveFileType contentTypeForExportFormat(QueryExportFormat format)
{
    // Without a default label, a compiler that checks enum switches can point here when a format
    // is added. A value outside the three gets an empty filter and suffix.
    switch (format) {
    case QueryExportFormat::csv: return {QStringLiteral("CSV Files (*.csv)"), QStringLiteral("csv")};
    case QueryExportFormat::json: return {QStringLiteral("JSON Files (*.json)"), QStringLiteral("json")};
    case QueryExportFormat::insertStatements: return {QStringLiteral("SQL Files (*.sql)"), QStringLiteral("sql")};
    }
    return {};
}

} // namespace SharedPrompts
