/*
 * Shows how far a table export has got, as a busy spinner, a bar, a status line and a row counter.
 * The owner passes a new snapshot to setProgress(), which stores it and redraws the widgets from
 * it; the constructor ends with the same call, so those widgets must exist by then. Closing is
 * guarded by one flag: until finish() sets it, reject(), close events and Escape leave the sheet
 * open.
 */
#include "views/content/TableExportProgressSheet.h"

#include "views/common/BusyIndicator.h"
#include "views/common/PlainTexts.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int barRange = 1000;

} // namespace

TableExportProgressSheet::TableExportProgressSheet(const TableExportProgress &progress, QWidget *parent)
    : QDialog(parent, Qt::Sheet | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("tableExportProgressSheet"));
    setWindowTitle(QStringLiteral("Exporting Rows"));
    setFixedWidth(420);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);

    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    auto *spinner = new BusyIndicator(18, this);
    spinner->setAccessibleName(QStringLiteral("Working"));
    header->addWidget(spinner, 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(4);
    auto *title = PlainTexts::label(QString(), this);
    title->setText(QStringLiteral("Exporting Rows"));
    QFont headline = title->font();
    headline.setBold(true);
    title->setFont(headline);
    titles->addWidget(title);
    m_file = PlainTexts::label(QString(), this);
    m_file->setForegroundRole(QPalette::PlaceholderText);
    // One line: a long name is cut, not wrapped.
    m_file->setWordWrap(false);
    // Without this the label would ask for the full width of its text, and a long file name would
    // push the layout wider than the fixed sheet.
    m_file->setMinimumWidth(1);
    titles->addWidget(m_file);
    header->addLayout(titles, 1);
    column->addLayout(header);

    m_bar = new QProgressBar(this);
    m_bar->setTextVisible(false);
    m_bar->setAccessibleName(QStringLiteral("Export progress"));
    column->addWidget(m_bar);

    auto *bottom = new QHBoxLayout;
    bottom->setSpacing(12);
    m_status = PlainTexts::label(QString(), this);
    m_status->setWordWrap(true);
    m_status->setForegroundRole(QPalette::PlaceholderText);
    // Room for two lines of status text, so a long message cannot make the sheet grow.
    m_status->setMaximumHeight(m_status->fontMetrics().lineSpacing() * 2 + 2);
    bottom->addWidget(m_status, 1, Qt::AlignTop);
    m_counter = PlainTexts::label(QString(), this);
    m_counter->setForegroundRole(QPalette::PlaceholderText);
    bottom->addWidget(m_counter, 0, Qt::AlignTop);
    column->addLayout(bottom);

    setProgress(progress);
}

std::optional<double> TableExportProgressSheet::progressValue(const TableExportProgress &progress)
{
    // No total, or a total of zero, gives no value, which also keeps the division below from
    // dividing by zero.
    if (!progress.totalRows || *progress.totalRows < 1)
        return std::nullopt;
    switch (progress.phase) {
    case TableExportProgress::Phase::preparing: return 0.0;
    case TableExportProgress::Phase::loadingRows:
        // Capped because more rows may be loaded than the total says: 120 of 100 gives 1.0, not
        // 1.2.
        return std::min(1.0, double(progress.loadedRows) / double(*progress.totalRows));
    case TableExportProgress::Phase::writingFile: return 1.0;
    }
    return std::nullopt;
}

QString TableExportProgressSheet::counterText(const TableExportProgress &progress)
{
    const QLocale locale;
    QString text = locale.toString(qlonglong(progress.loadedRows));
    if (progress.totalRows)
        text += QStringLiteral(" / ") + locale.toString(qlonglong(*progress.totalRows));
    return text;
}

void TableExportProgressSheet::setProgress(const TableExportProgress &progress)
{
    m_progress = progress;
    m_file->setText(progress.outputFileName);
    PlainTexts::setToolTip(m_file, progress.outputFileName);
    const std::optional<double> value = progressValue(progress);
    if (value) {
        m_bar->setRange(0, barRange);
        // The fraction is scaled to whole steps: 1 row of 3 is 0.333, so the bar stands at 333 of
        // 1000.
        m_bar->setValue(int(std::lround(*value * barRange)));
    } else {
        // An empty range makes QProgressBar show a busy bar; the next known value sets the real
        // range again.
        m_bar->setRange(0, 0);
    }
    m_status->setText(progress.statusText());
    m_counter->setText(counterText(progress));
}

void TableExportProgressSheet::finish()
{
    // Set before done(), so that a reject or close event on the way out passes the guards below.
    m_finishing = true;
    done(QDialog::Accepted);
}

void TableExportProgressSheet::reject()
{
    // The export cannot be walked away from; it ends by itself.
    if (m_finishing)
        QDialog::reject();
}

void TableExportProgressSheet::closeEvent(QCloseEvent *event)
{
    if (m_finishing)
        QDialog::closeEvent(event);
    else
        event->ignore();
}

void TableExportProgressSheet::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        // Accepted here, the key neither reaches QDialog, which would call reject(), nor travels
        // on to a parent widget.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
