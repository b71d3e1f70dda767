/*
 * Picks an SQL file and has the view model's transfer part run it against the selected schema,
 * closing on success and keeping the error on failure. The progress is read from the transfer
 * model rather than kept by the run, so refresh() can show an import whether or not this sheet
 * started it. Progress signals reach refresh() through a pacer that slows down mere changes of
 * count. m_running covers this sheet's own run from the press to its end.
 */
#include "views/transfer/DatabaseImportSheet.h"

#include "viewmodel/AppViewModel.h"
#include "views/common/ProgressPacer.h"
#include "views/common/Prompter.h"
#include "views/common/SheetParts.h"
#include "views/transfer/TransferCard.h"
#include "views/transfer/TransferSheetParts.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

using TransferSheetParts::label;

DatabaseImportSheet::DatabaseImportSheet(AppViewModel &vm, QWidget *parent) : TransferSheet(parent), m_vm(&vm)
{
    setObjectName(QStringLiteral("databaseImportSheet"));
    m_progressPacer = new ProgressPacer(this);
    QVBoxLayout *cards = buildFrame(QStringLiteral("Import SQL"),
                                    QStringLiteral("Run a SQL file against the open SQLite file."), 620, 350);

    auto *fileCard = new TransferCard(QStringLiteral("SQL File"),
                                      QStringLiteral("Pick a `.sql` file to run against the open SQLite file."), this);
    const TransferSheetParts::FileRow fileRow = TransferSheetParts::fileRow(fileCard, 11);
    m_fileName = fileRow.name;
    m_filePath = fileRow.path;
    m_fileButton = fileRow.button;
    cards->addWidget(fileCard);

    auto *statusCard = new TransferCard(QStringLiteral("Import Status"),
                                        QStringLiteral("SQL files are executed against the open SQLite database."), this);
    auto *statusBlock = new QWidget(statusCard);
    // Only a minimum: it keeps room for the progress lines, while a longer error message may make
    // the block taller.
    statusBlock->setMinimumHeight(86);
    auto *statusColumn = new QVBoxLayout(statusBlock);
    statusColumn->setContentsMargins(0, 0, 0, 0);
    statusColumn->setSpacing(10);
    // The bar and its two labels share the column with the status line; refresh() shows either
    // progress or status.
    m_progress = TransferSheetParts::progressBar(statusBlock, QStringLiteral("Import progress"));
    m_progressDetail = label(QString(), statusBlock, 11);
    m_byteCounts = label(QString(), statusBlock, 11);
    m_status = new StatusLine(statusBlock);
    statusColumn->addWidget(m_progress);
    statusColumn->addWidget(m_progressDetail);
    statusColumn->addWidget(m_byteCounts);
    statusColumn->addWidget(m_status);
    statusColumn->addStretch(1);
    statusCard->body()->addWidget(statusBlock);
    cards->addWidget(statusCard);
    cards->addStretch(1);

    setFooterNote(QStringLiteral("Imports run directly through SQLite."));
    m_cancelButton = SheetParts::button(QStringLiteral("Cancel"), this);
    m_importButton = SheetParts::button(QStringLiteral("Import"), this);
    footer()->addWidget(m_cancelButton);
    footer()->addWidget(m_importButton);

    connect(m_fileButton, &QPushButton::clicked, this, &DatabaseImportSheet::chooseFile);
    connect(m_cancelButton, &QPushButton::clicked, this, &DatabaseImportSheet::reject);
    connect(m_importButton, &QPushButton::clicked, this, &DatabaseImportSheet::startImport);
    connect(&vm.transfer(), &TransferModel::progressChanged, this, [this] {
        // The counts of a running import are paced; its start and end show at once.
        const std::optional<DatabaseImportProgress> progress =
            m_vm ? m_vm->transfer().importProgress() : std::optional<DatabaseImportProgress>();
        // A change from "12 rows" to "13 rows" differs only in digits and is paced. The first
        // report has nothing shown to compare with, and the end has no progress, so both go to
        // now().
        const bool counting = m_shownProgress && progress
                              && ProgressPacer::differsOnlyInDigits(progress->detail, m_shownProgress->detail);
        if (counting)
            m_progressPacer->step([this] { refresh(); });
        else
            m_progressPacer->now([this] { refresh(); });
    });
    // Runs before the height is fitted, because it decides which lines are visible and what they
    // say.
    refresh();
    // At the frame's first height the status card began under the footer: an import seemed to
    // do nothing and a failure went unseen.
    fitHeightToCards();
}

bool DatabaseImportSheet::canImport() const
{
    // Two signs of a running import are needed: m_running for the one started here, and the
    // transfer model's own state for one started elsewhere.
    return m_vm && !m_vm->transfer().isImportingDatabase() && !m_running && m_selectedFile.has_value();
}

void DatabaseImportSheet::chooseFile()
{
    Prompter::FilePanel panel;
    panel.title = QStringLiteral("Import SQL");
    panel.nameFilters = {QStringLiteral("SQL files (*.sql)"), QStringLiteral("All files (*)")};
    const std::optional<QString> chosen = Prompter::current().chooseFileToOpen(this, panel);
    // A cancelled panel or an empty path keeps the file chosen before.
    if (!chosen || chosen->isEmpty())
        return;
    m_selectedFile = *chosen;
    refresh();
}

void DatabaseImportSheet::startImport()
{
    m_errorMessage.reset();
    // Tested before canImport(), which is also false without a file but gives no reason to show.
    if (!m_selectedFile) {
        m_errorMessage = QStringLiteral("Choose a SQL file to import.");
        refresh();
        return;
    }
    // One press, one import: a second press before the view model reports the run is ignored.
    if (!canImport() || !m_vm)
        return;
    runImport(m_vm->selectedDatabase().value_or(QStringLiteral("main")), *m_selectedFile);
}

// A member of the sheet: if the sheet is gone when the import ends, this is dropped and never
// touches it; the import itself goes on in the view model.
Task<> DatabaseImportSheet::runImport(QString database, QString path)
{
    // Set before the import is asked for, so the buttons are disabled and a second press is
    // refused even while the transfer model still reports no import.
    m_running = true;
    refresh();
    Task<Outcome<>> import = m_vm->transfer().importSQLFile(database, path);
    const Outcome<> imported = co_await import;
    // Reset on success and failure alike, and before refresh(), which would otherwise keep the
    // buttons disabled and the sheet held.
    m_running = false;
    if (imported.ok()) {
        refresh();
        accept();
        co_return;
    }
    m_errorMessage = imported.error;
    refresh();
}

void DatabaseImportSheet::refresh()
{
    // Either sign holds the sheet, so one opened during an import from elsewhere also starts with
    // its buttons disabled.
    const bool importing = m_running || (m_vm && m_vm->transfer().isImportingDatabase());
    setHeldByRun(importing);

    TransferSheetParts::showFile({nullptr, m_fileName, m_filePath, m_fileButton}, m_selectedFile,
                                 QStringLiteral("Choose a dump file to import."));
    m_fileButton->setEnabled(!importing);
    m_cancelButton->setEnabled(!importing);
    m_importButton->setEnabled(canImport());

    const std::optional<DatabaseImportProgress> progress =
        m_vm ? m_vm->transfer().importProgress() : std::optional<DatabaseImportProgress>();
    // Remembered for the next progress signal, which compares its text with the one on screen to
    // choose between pacing and showing at once.
    m_shownProgress = progress;
    m_progress->setVisible(progress.has_value());
    m_progressDetail->setVisible(progress.has_value());
    // With a total of 0 bytes the line would read as a share of nothing, so it stays hidden.
    m_byteCounts->setVisible(progress && progress->totalBytes >= 1);
    m_status->setVisible(!progress);
    if (progress) {
        // A running statement the bytes cannot follow: the bar moves without claiming a share.
        if (progress->busy)
            m_progress->setRange(0, 0);
        else
            TransferSheetParts::showProgress(m_progress, progress->bytesProcessed, progress->totalBytes);
        m_progressDetail->setText(progress->detail);
        // The sizes follow the user's locale and pick their own unit: in English, 1536 of 3072
        // bytes reads "1.50 KiB of 3.00 KiB".
        const QLocale locale;
        m_byteCounts->setText(QStringLiteral("%1 of %2").arg(locale.formattedDataSize(progress->bytesProcessed),
                                                              locale.formattedDataSize(progress->totalBytes)));
    } else if (m_errorMessage) {
        // Shown only once there is no progress, and kept until the next start clears it.
        m_status->display(QStringLiteral("exclamationmark.triangle.fill"), *m_errorMessage, StatusLine::Tone::error);
    } else {
        m_status->display(QStringLiteral("info.circle"), QStringLiteral("Choose a SQL file, then start the import."),
                          StatusLine::Tone::secondary);
    }
}
