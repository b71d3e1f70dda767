/*
 * Puts the sheet's state on screen. refresh() redraws everything, while refreshControls() covers
 * enablement and the status card and hands refreshStatus() to the pacer, which decides when it
 * runs. The parts read the same state, the parsed analysis, the options and the mapping, through
 * the derived values of the class, so that state has to be changed before a refresh is asked for.
 * Choices made in the target menu go to the mapping model and are not written to the mapping here.
 */
#include "views/transfer/TableCSVImportSheet.h"

#include "viewmodel/AppViewModel.h"
#include "views/common/PlainTexts.h"
#include "views/common/ProgressPacer.h"
#include "views/transfer/CSVMappingModel.h"
#include "views/transfer/CSVPreviewModel.h"
#include "views/transfer/TransferSheetParts.h"

#include <QActionGroup>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QCheckBox>
#include <QComboBox>
#include <QSpinBox>
#include <QTableView>

#include <algorithm>

namespace {

// There is no default case, so a compiler can point out an enumerator added later without a text.
// The empty text at the end answers a value outside the enumeration.
QString policyDescription(CSVImportDuplicateHandling handling)
{
    switch (handling) {
    case CSVImportDuplicateHandling::abort:
        return QStringLiteral("Stop the import when a duplicate-key conflict is hit.");
    case CSVImportDuplicateHandling::skip:
        return QStringLiteral("Ignore duplicate-key rows and continue importing the rest.");
    case CSVImportDuplicateHandling::replace:
        return QStringLiteral("Replace existing rows when a duplicate-key conflict is hit.");
    }
    return {};
}

} // namespace

// ---- Showing the state ----

void TableCSVImportSheet::openTargetPicker(const QModelIndex &cell)
{
    // A menu of actions rather than a painted list, so a screen reader finds the picker, reads
    // its choices and can press one as a click would.
    auto *picker = new QMenu(m_mappingView);
    // The menu is named after the CSV column in the same row, since the cell it opens from holds
    // only the target.
    picker->setAccessibleName(QStringLiteral("Target column for ")
                              + m_mappingModel->index(cell.row(), CSVMappingModel::sourceColumn)
                                    .data(CSVMappingModel::nameRole)
                                    .toString());
    const QString current = cell.data(CSVMappingModel::targetRole).toString();
    // An action group is exclusive by default, so checking one choice unchecks the one before. It
    // is a child of the menu and goes with it.
    auto *choices = new QActionGroup(picker);
    QAction *currentChoice = nullptr;
    const auto addChoice = [&](const QString &text, const QString &target) {
        QAction *choice = picker->addAction(PlainTexts::buttonText(text));
        // The raw column name travels as the action's data, so what gets mapped does not depend on
        // how the label was prepared for display.
        choice->setData(target);
        choice->setCheckable(true);
        // Only the first match is checked. If the current target names no column of the table,
        // nothing is checked and currentChoice stays null.
        choice->setChecked(target == current && !currentChoice);
        choices->addAction(choice);
        if (choice->isChecked())
            currentChoice = choice;
    };
    addChoice(QStringLiteral("Skip Column"), QString());
    picker->addSeparator();
    for (const ColumnInfo &info : std::as_const(m_columns))
        addChoice(info.field, info.field);
    // The menu does not block, so the model may change while it is open. A persistent index
    // follows its row and turns invalid when the row goes, which the handler tests before it
    // writes.
    const QPersistentModelIndex target(cell);
    connect(picker, &QMenu::triggered, this, [this, picker, target](QAction *choice) {
        // Pressed through the accessibility interface the menu is still open.
        picker->close();
        if (target.isValid())
            m_mappingModel->setData(target, choice->data(), Qt::EditRole);
    });
    // The menu lives until it hides. deleteLater waits for the event loop, so the triggered
    // handler can close the menu first and still read the data of the chosen action, which the
    // menu owns.
    connect(picker, &QMenu::aboutToHide, picker, &QObject::deleteLater);
    // A QPointer, so it turns null by itself once the menu is deleted.
    m_targetPicker = picker;
    // visualRect() answers in viewport coordinates, so the position has to be mapped through the
    // viewport and not the view. The menu opens at the cell's lower edge and is at least as wide
    // as the cell.
    const QRect area = m_mappingView->visualRect(cell);
    picker->setMinimumWidth(area.width());
    picker->popup(m_mappingView->viewport()->mapToGlobal(area.bottomLeft()));
    // popup() returns at once, so this still runs with the menu open and lets arrow keys start
    // from the current choice.
    if (currentChoice)
        picker->setActiveAction(currentChoice);
}

void TableCSVImportSheet::refreshMappingRows()
{
    // An open picker offers the rows and table columns it was opened with; once they change it
    // closes rather than map a column to what is no longer there.
    if (m_targetPicker)
        m_targetPicker->close();
    const QStringList headers = headerNames();
    m_mappingEmpty->setVisible(headers.isEmpty());
    m_mappingView->setVisible(!headers.isEmpty());
    const QSet<QString> duplicates = duplicateTargets();
    QList<CSVMappingModel::Row> rows;
    rows.reserve(headers.size());
    for (int i = 0; i < headers.size(); ++i) {
        // value() gives an empty text for a column without an entry, so a column never mapped and
        // one skipped by hand look the same.
        const QString target = m_mappings.value(i);
        // The last field marks a clash, and it marks each column taking part: with CSV columns 0
        // and 2 both mapped to "id", rows 0 and 2 are flagged and row 1 is not.
        rows.append({shownText(headers.at(i)), sampleValue(i), targetBadges(i), target,
                     !target.isEmpty() && duplicates.contains(target)});
    }
    m_mappingModel->setRows(rows);
    // Up to five rows show at once; more scroll inside the table.
    const int shownRows = int(std::min<qsizetype>(rows.size(), 5));
    // Header, 64 pixels per shown row and the frame on both edges. Three rows take 192 pixels,
    // twelve rows take 320 and scroll.
    m_mappingView->setFixedHeight(m_mappingView->horizontalHeader()->sizeHint().height() + shownRows * 64
                                  + 2 * m_mappingView->frameWidth());
}

void TableCSVImportSheet::refreshPreview()
{
    const QStringList headers = headerNames();
    QStringList headings;
    for (int i = 0; i < headers.size(); ++i) {
        const std::optional<ColumnInfo> column = targetColumn(i);
        // Two lines per heading: a header "mail" mapped to a column "email" of type "text" reads
        // "mail" over "email • TEXT". A target that names no known column also reads "Skipped",
        // because targetColumn() finds nothing for it.
        headings.append(shownText(headers.at(i)) + QLatin1Char('\n')
                        + (column ? shownText(column->field) + bullet() + column->type.toUpper() : QStringLiteral("Skipped")));
    }
    const QList<QStringList> rows = previewRows();
    const bool empty = headers.isEmpty() || rows.isEmpty();
    m_previewEmpty->setVisible(empty);
    m_preview->setVisible(!empty);
    // The model is filled even while the table is hidden, so rows of an earlier file do not linger
    // in it.
    m_previewModel->setContent(headings, empty ? QList<QStringList>() : rows);
}

void TableCSVImportSheet::refreshWarnings()
{
    const QStringList warnings = importWarnings();
    m_warningsCard->setVisible(!warnings.isEmpty());
    // The labels are reused and none is created here. importWarnings() yields at most five texts,
    // so five labels are needed to show them all.
    for (int i = 0; i < m_warningLabels.size(); ++i) {
        QLabel *warning = m_warningLabels.at(i);
        warning->setVisible(i < warnings.size());
        warning->setText(i < warnings.size() ? warnings.at(i) : QString());
    }
}

// One state is shown at a time, the first that applies: running import, last result, error, parsed
// file, then the opening hint. An error therefore hides the "Ready to import" lines even though
// the file is still parsed.
void TableCSVImportSheet::refreshStatus()
{
    m_duplicateDescription->setText(policyDescription(m_options.duplicateHandling));
    const std::optional<CSVImportProgress> progress = m_vm ? m_vm->transfer().csvImportProgress() : std::nullopt;
    // Kept so that refreshControls() can tell whether the next progress differs from the shown one
    // in its counts alone.
    m_shownProgress = progress;
    m_progress->setVisible(progress.has_value());
    using Tone = StatusLine::Tone;
    // Lines are filled top down and the rest hidden afterwards, so a line that stays shown is
    // never hidden and shown again (which would lay the sheet out anew).
    qsizetype shown = 0;
    // Each call takes the next line of the card, so the card needs at least three lines, the
    // number the parsed-file branch fills.
    const auto line = [this, &shown](const QString &symbol, const QString &text, Tone tone) {
        m_statusLines[shown++]->display(symbol, text, tone);
    };
    if (progress) {
        TransferSheetParts::showProgress(m_progress, progress->importedRows, progress->totalRows);
        line(QString(), progress->detail, Tone::secondary);
        line(QString(),
                                  QStringLiteral("%1 of %2 rows").arg(progress->importedRows).arg(progress->totalRows),
                                  Tone::secondary);
    } else if (m_latestResult) {
        line(QStringLiteral("checkmark.circle.fill"), m_latestResult->summary(), Tone::success);
        line(QString(),
                                  QStringLiteral("Processed %1 rows using %2.")
                                      .arg(m_latestResult->totalRows)
                                      .arg(rawValue(m_latestResult->duplicateHandling).toLower()),
                                  Tone::secondary);
    } else if (m_errorMessage) {
        line(QStringLiteral("exclamationmark.triangle.fill"), shownText(*m_errorMessage), Tone::error);
    } else if (m_analysis) {
        // This count depends on whether the first row is a header, while the document's own row
        // count further down does not take that option.
        const qsizetype rows = dataRowCount();
        line(QStringLiteral("checkmark.circle"),
                                  QStringLiteral("Ready to import %1 %2 from %3 parsed CSV lines.")
                                      .arg(rows)
                                      .arg(rows == 1 ? QStringLiteral("row") : QStringLiteral("rows"))
                                      .arg(m_analysis->document.rowCount()),
                                  Tone::secondary);
        line(QStringLiteral("tablecells"),
                                  QStringLiteral("%1 columns detected via %2 separator")
                                      .arg(m_analysis->document.columnCount())
                                      .arg(CSVImportDocument::delimiterName(m_analysis->document.delimiter()).toLower()),
                                  Tone::secondary);
        line(QStringLiteral("arrow.triangle.merge"), rawValue(m_options.duplicateHandling),
                                  Tone::secondary);
    } else {
        line(QStringLiteral("info.circle"),
                                  QStringLiteral("Choose a CSV file, review the mapping, then import the rows into this table."),
                                  Tone::secondary);
    }
    for (qsizetype i = shown; i < m_statusLines.size(); ++i)
        m_statusLines[i]->setVisible(false);
}

QStringList TableCSVImportSheet::statusTexts() const
{
    QStringList texts;
    for (StatusLine *line : m_statusLines) {
        // isHidden() tells only whether the line itself was hidden. isVisible() would also be
        // false for each line while the sheet is not on screen.
        if (!line->isHidden())
            texts.append(line->text());
    }
    return texts;
}

void TableCSVImportSheet::refresh()
{
    refreshControls();
    refreshWarnings();
    refreshMappingRows();
    refreshPreview();
}

// What a running import changes: enablement and the status card. Progress arrives once per
// batch, so this leaves the mapping, warnings and preview alone.
void TableCSVImportSheet::refreshControls()
{
    // An import reported by the view model locks this sheet too, even if the sheet did not start
    // it. Once the view model is gone, only the sheet's own flag counts.
    const bool importing = m_running || (m_vm && m_vm->transfer().isImportingCSV());
    setHeldByRun(importing);

    TransferSheetParts::showFile({nullptr, m_fileName, m_filePath, m_fileButton}, m_selectedFile,
                                 QStringLiteral("Choose a CSV file to inspect and import."));
    m_fileButton->setEnabled(!m_isParsing && !importing);
    m_parsingIndicator->setVisible(m_isParsing);
    m_autoMapButton->setEnabled(m_analysis && !m_isParsing && !importing);
    for (QWidget *control : std::initializer_list<QWidget *>{m_headerToggle, m_nullToggle, m_trimToggle, m_duplicatePicker})
        control->setEnabled(m_analysis && !importing);
    m_batchSize->setEnabled(!importing);
    m_cancelButton->setText(m_latestResult ? QStringLiteral("Done") : QStringLiteral("Cancel"));
    m_cancelButton->setEnabled(!importing);
    // canImport() does not look at the last result, so it is tested here: after a finished import
    // the button stays off until the result is cleared, as autoMap() does.
    m_importButton->setEnabled(canImport() && !m_latestResult);
    m_mappingModel->setEnabled(!importing);
    // The counts of a running import are paced; every other change of the card shows at once.
    const std::optional<CSVImportProgress> progress = m_vm ? m_vm->transfer().csvImportProgress() : std::nullopt;
    // The first progress of a run has no shown one to compare with, so it appears at once, as does
    // the end of the run.
    const bool counting = m_shownProgress && progress
                          && ProgressPacer::differsOnlyInDigits(progress->detail, m_shownProgress->detail);
    // refreshStatus() fetches the progress anew when it runs, so a step that is held back shows
    // the counts of that moment and not those of the call.
    if (counting)
        m_statusPacer->step([this] { refreshStatus(); });
    else
        m_statusPacer->now([this] { refreshStatus(); });
}
