/*
 * Copies the view's state into its widgets: the draft record, the selected saved connection, the
 * last test result and the palette. updateForm is the centre; it writes the fields, header and
 * outcome row, then ends with updateEnabledStates and updateCardHeight, which read the same draft.
 * refreshColors ends in updateForm because part of the colouring is worked out there. Palette
 * changes enter through changeEvent and form area resizes through eventFilter. updateList reads
 * the view model and does nothing without one, while updateForm works from the draft alone.
 */
#include "views/connection/ConnectionView.h"

#include "models/SettingsService.h"
#include "viewmodel/AppViewModel.h"
#include "views/common/PlainTexts.h"
#include "views/connection/ConnectionColors.h"
#include "views/connection/ConnectionGlyphs.h"
#include "views/connection/ConnectionRules.h"
#include "views/connection/ConnectionStyle.h"
#include "views/connection/SavedConnectionList.h"

#include <QCheckBox>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>

// The screen following its state: the list, the form from the record being edited, the
// enabled buttons, the card's place in the form area, and the colours after a palette change.

using namespace ConnectionStyle;

namespace {

// QLineEdit::setText moves the cursor to the end and drops the selection and undo history.
// Skipping equal text lets updateForm run while the user types in a field the draft already
// mirrors.
void setTextIfDifferent(QLineEdit *field, const QString &text)
{
    if (field->text() != text)
        field->setText(text);
}

} // namespace

void ConnectionView::refreshColors()
{
    const QPalette pal = palette();
    for (QLabel *label : std::as_const(m_secondaryLabels)) {
        // Starting from the label's own palette keeps its other colour roles; the WindowText role
        // is the one replaced.
        QPalette labelPalette = label->palette();
        labelPalette.setColor(QPalette::WindowText, secondaryText(pal));
        label->setPalette(labelPalette);
    }
    // The glyphs are drawn in a colour passed in here, so they have to be made again when the
    // palette changes.
    m_newGroupButton->setIcon(glyphIcon(ConnectionGlyph::folderPlus, secondaryText(pal), 16));
    m_newFileButton->setIcon(glyphIcon(ConnectionGlyph::plus, secondaryText(pal), 16));
    m_newGroupFormButton->setIcon(glyphIcon(ConnectionGlyph::plusCircle, secondaryText(pal), 16));
    m_clearIdentityButton->setIcon(glyphIcon(ConnectionGlyph::xmarkCircle, secondaryText(pal), 14));
    m_groupChevron->setPixmap(glyphPixmap(ConnectionGlyph::chevronUpDown, secondaryText(pal), 10, devicePixelRatioF()));
    m_fileBadge->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 10px; "
                                              "padding: 5px 8px; }")
                                   .arg(rgba(secondaryText(pal, 0.12)), rgba(secondaryText(pal))));
    // The location picker reads as one segmented control: the chosen half in the accent.
    const QString segment = QStringLiteral(
        "QPushButton { border: 1px solid %1; padding: 3px 10px; background: transparent; color: %2; %3 }"
        "QPushButton:checked { background: %4; border-color: %5; color: %6; }");
    // The six arguments fill %1 to %6 in order, %3 being the corner rule. This half rounds its
    // left corners and the remote half its right ones, so the two meet in a straight edge.
    m_localButton->setStyleSheet(segment.arg(rgba(separator(pal, 2)), rgba(primaryText(pal)),
                                             QStringLiteral("border-top-left-radius: 5px; border-bottom-left-radius: 5px;"),
                                             rgba(accent(pal, 0.18)), rgba(accent(pal, 0.6)), rgba(primaryText(pal))));
    m_remoteButton->setStyleSheet(segment.arg(rgba(separator(pal, 2)), rgba(primaryText(pal)),
                                              QStringLiteral("border-top-right-radius: 5px; border-bottom-right-radius: 5px;"),
                                              rgba(accent(pal, 0.18)), rgba(accent(pal, 0.6)), rgba(primaryText(pal))));
    QPalette prominent = m_openButton->palette();
    // Setting the inactive group too keeps the accent when the window loses focus. The disabled
    // group is left alone, so a disabled button does not look prominent.
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        prominent.setColor(group, QPalette::Button, accent(pal));
        prominent.setColor(group, QPalette::ButtonText, pal.color(QPalette::Active, QPalette::HighlightedText));
    }
    m_openButton->setPalette(prominent);
    // The group icon, header tile and outcome colours are computed from the palette in updateForm,
    // so they would stay in the old colours without this call.
    updateForm();
}

void ConnectionView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // refreshColors dereferences the buttons, so a palette change that arrives while this pointer
    // is still null is passed over.
    if (event->type() == QEvent::PaletteChange && m_openButton)
        refreshColors();
}

// The card is placed by setGeometry rather than by a layout, so a resize of the form area has to
// move it by hand. The event is then passed on, not consumed.
bool ConnectionView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_formArea && event->type() == QEvent::Resize)
        updateCardHeight();
    return QWidget::eventFilter(watched, event);
}

void ConnectionView::updateColumnWidth()
{
    m_column->setFixedWidth(ConnectionRules::columnWidth(SettingsService::shared().sidebarWidth()));
}

void ConnectionView::updateList()
{
    if (!m_vm)
        return;
    const QList<SavedConnection> connections = m_vm->connections().savedConnections();
    m_savedCountLabel->setText(QString::number(connections.size()) + QStringLiteral(" saved"));
    // Content goes in before the selection. setContent may rebuild the rows with the previously
    // selected id, and the next call then marks the current one, or none when no saved record is
    // selected.
    m_list->setContent(connections, m_vm->connections().connectionGroups());
    m_list->setSelectedConnection(m_selectedSaved ? std::optional<QUuid>(m_selectedSaved->id) : std::nullopt);
}

void ConnectionView::updateForm()
{
    const QPalette pal = palette();
    const bool remote = m_draft.location == SavedConnection::Location::remoteSSH;
    // Stays up until the list selection is set below, marking widget signals fired in between as
    // caused by this method and not by the user.
    m_updatingForm = true;

    setTextIfDifferent(m_nameField, m_draft.name);
    m_colorButton->setAccessibleName(QStringLiteral("File color: ") + colorHelpText(m_draft.colorTag));
    m_colorButton->update();

    // An empty group string means no group, shown as a tray icon and "None" in the secondary
    // colour.
    const bool grouped = !m_draft.group.isEmpty();
    m_groupIcon->setPixmap(glyphPixmap(grouped ? ConnectionGlyph::folder : ConnectionGlyph::tray,
                                       grouped ? accent(pal) : secondaryText(pal), 13, devicePixelRatioF()));
    m_groupText->setText(grouped ? m_draft.group : QStringLiteral("None"));
    QPalette groupPalette = m_groupText->palette();
    groupPalette.setColor(QPalette::WindowText, grouped ? primaryText(pal) : secondaryText(pal));
    m_groupText->setPalette(groupPalette);
    m_groupButton->setAccessibleName(QStringLiteral("Group: ") + m_groupText->text());

    m_localButton->setChecked(!remote);
    m_remoteButton->setChecked(remote);
    m_localRows->setVisible(!remote);
    m_remoteRows->setVisible(remote);
    // Both path fields show the one filePath of the draft, so switching between local and remote
    // keeps the path.
    setTextIfDifferent(m_pathField, m_draft.filePath);
    setTextIfDifferent(m_remotePathField, m_draft.filePath);
    setTextIfDifferent(m_hostField, m_draft.sshHost);
    setTextIfDifferent(m_userField, m_draft.sshUser);
    setTextIfDifferent(m_identityField, m_draft.sshIdentityFile);
    // A port being typed is left alone until the field loses focus. Otherwise the text is compared
    // as a number in the user's locale: with port 2222, both "2222" and "2,222" count as equal in
    // US English and stay as they are, while empty or unreadable text is replaced.
    if (!m_portField->hasFocus()) {
        bool ok = false;
        const int shown = QLocale().toInt(m_portField->text().trimmed(), &ok);
        if (!ok || shown != m_draft.sshPort)
            m_portField->setText(QLocale().toString(m_draft.sshPort));
    }
    m_clearIdentityButton->setVisible(!m_draft.sshIdentityFile.isEmpty());

    m_readOnlyBox->setChecked(m_draft.isReadOnly);
    m_safeguardsBox->setChecked(m_draft.productionSafeguardsEnabled);
    m_rowLimitBox->setValue(m_draft.productionSafetyRowLimit);

    // The header names the kind of place the file is in, and the file itself.
    QPixmap tile(QSize(36, 36) * devicePixelRatioF());
    // The pixmap holds device pixels, 72 by 72 at a ratio of 2. Setting the ratio lets the painter
    // below work in the logical 36 by 36.
    tile.setDevicePixelRatio(devicePixelRatioF());
    tile.fill(Qt::transparent);
    {
        // The painter sits in its own block so that it has finished before the pixmap is handed to
        // the label. The 18 pixel glyph is centred by its offset of (36 - 18) / 2 = 9.
        QPainter painter(&tile);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(accent(pal, 0.12));
        painter.drawRoundedRect(QRectF(0, 0, 36, 36), 12, 12);
        painter.drawPixmap(QPointF(9, 9), glyphPixmap(remote ? ConnectionGlyph::network : ConnectionGlyph::drive,
                                                      accent(pal), 18, devicePixelRatioF()));
    }
    m_headerIcon->setPixmap(tile);
    m_headerSubtitle->setText(remote ? QStringLiteral("Open a SQLite file directly on a remote host.")
                                     : QStringLiteral("Create, save, and reopen local SQLite files."));
    const QString fileName = lastPathComponent(m_draft.filePath);
    m_fileBadge->setVisible(!m_draft.filePath.isEmpty());
    // Eliding in the middle keeps the start of the name and its extension within 160 pixels; the
    // tooltip and accessible name carry it in full.
    m_fileBadge->setText(fontMetrics().elidedText(fileName, Qt::ElideMiddle, 160));
    m_fileBadge->setToolTip(fileName);
    m_fileBadge->setAccessibleName(fileName);

    const QString testTitle = remote ? QStringLiteral("Test SSH & File") : QStringLiteral("Test File");
    m_testButton->setText(PlainTexts::buttonText(testTitle));
    m_testButton->setAccessibleName(testTitle);

    m_outcomeRow->setVisible(m_testResult.has_value());
    if (m_testResult) {
        // Success is read from the text itself: a result counts as passed when it begins with a
        // check mark, and as failed otherwise. Whoever words the result must keep that mark first.
        const bool succeeded = m_testResult->startsWith(QStringLiteral("\u2713"));
        const QColor color = succeeded ? success(pal) : failure(pal);
        m_outcomeIcon->setPixmap(glyphPixmap(succeeded ? ConnectionGlyph::checkmarkCircle : ConnectionGlyph::xmarkCircle,
                                             color, 14, devicePixelRatioF()));
        m_outcomeText->setText(*m_testResult);
        QPalette outcomePalette = m_outcomeText->palette();
        outcomePalette.setColor(QPalette::WindowText, color);
        m_outcomeText->setPalette(outcomePalette);
        m_outcomeText->setAccessibleName(*m_testResult);
    }

    // The form can switch to another record while the list's content stays the same, so the
    // selection is set here as well as in updateList.
    m_list->setSelectedConnection(m_selectedSaved ? std::optional<QUuid>(m_selectedSaved->id) : std::nullopt);
    m_updatingForm = false;
    updateEnabledStates();
    updateCardHeight();
}

void ConnectionView::updateEnabledStates()
{
    const bool loading = m_vm && m_vm->isLoading();
    // A running test blocks Test, Save and Open but leaves choosing and creating a file enabled;
    // creating a database or loading blocks all five. A missing view model counts as not loading.
    const bool busy = m_isTestingConnection || m_isCreatingDatabase || loading;
    const bool complete = ConnectionRules::isComplete(m_draft);
    for (QPushButton *button : {m_testButton, m_saveButton, m_openButton})
        button->setEnabled(!busy && complete);
    m_chooseFileButton->setEnabled(!m_isCreatingDatabase && !loading);
    m_createButton->setEnabled(!m_isCreatingDatabase && !loading);
    m_spinner->setVisible(m_isTestingConnection || m_isCreatingDatabase);
    m_rowLimitBox->setEnabled(m_draft.productionSafeguardsEnabled);
    // The cast gives null when the box has no opacity effect, and the dimming is then skipped.
    if (auto *effect = qobject_cast<QGraphicsOpacityEffect *>(m_rowLimitBox->graphicsEffect()))
        effect->setOpacity(m_draft.productionSafeguardsEnabled ? 1.0 : 0.55);
}

// Centres a card 460 wide in the form area, with a height that depends on the location and on
// whether a test result is shown. In an 800 by 600 area a height of 400 gives x = (800 - 460) / 2
// = 170 and y = 100. An area narrower than the card gives a negative x, so the card overhangs both
// sides.
void ConnectionView::updateCardHeight()
{
    const int height = ConnectionRules::cardHeight(m_draft.location, m_testResult.has_value(), m_formArea->height());
    const QRect area = m_formArea->rect();
    const QRect geometry((area.width() - 460) / 2, (area.height() - height) / 2, 460, height);
    // Unchanged geometry is skipped, which matters because updateForm comes through here on each
    // run.
    if (m_card->geometry() != geometry) {
        m_card->setGeometry(geometry);
        m_formArea->update();
    }
}
