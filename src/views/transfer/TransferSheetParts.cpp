/*
 * Makes the labels, progress bars and file rows of the transfer sheets and refreshes them from
 * plain values. fileRow builds its widgets and adds them to the card, then returns pointers that
 * the caller passes to showFile when the choice changes. The card's widget tree owns those
 * widgets; a FileRow owns nothing.
 */
#include "views/transfer/TransferSheetParts.h"

#include "views/common/SheetParts.h"
#include "views/transfer/TransferCard.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace TransferSheetParts {

QLabel *label(const QString &text, QWidget *parent, int pixelSize, bool primary)
{
    auto *made = new QLabel(text, parent);
    // Left on automatic detection, Qt could take a file or table name containing tags for rich
    // text and not show it as written.
    made->setTextFormat(Qt::PlainText);
    QFont font = made->font();
    font.setPixelSize(pixelSize);
    made->setFont(font);
    if (!primary)
        made->setForegroundRole(QPalette::PlaceholderText);
    return made;
}

QProgressBar *progressBar(QWidget *parent, const QString &accessibleName)
{
    auto *bar = new QProgressBar(parent);
    bar->setTextVisible(false);
    bar->setAccessibleName(accessibleName);
    return bar;
}

void showProgress(QProgressBar *bar, qint64 done, qint64 total)
{
    if (total < 1) {
        // A range of 0 to 0 is how QProgressBar shows that it is busy without a known end.
        bar->setRange(0, 0);
        return;
    }
    constexpr int steps = 1000;
    bar->setRange(0, steps);
    // QProgressBar counts in int, which a qint64 total may not fit, so the share is scaled to 1000
    // steps: 1500 of 6000 gives 0.25 and a value of 250. A done beyond total stops at 1000.
    bar->setValue(int(std::clamp<double>(double(done) / double(total), 0.0, 1.0) * steps));
}

FileRow fileRow(TransferCard *card, int pathPixelSize)
{
    FileRow parts;
    parts.row = new QHBoxLayout;
    parts.row->setSpacing(12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    parts.name = label(QString(), card, 12, true);
    parts.path = label(QString(), card, pathPixelSize);
    parts.path->setWordWrap(true);
    texts->addWidget(parts.name);
    texts->addWidget(parts.path);
    parts.row->addLayout(texts, 1);
    parts.button = SheetParts::button(QStringLiteral("Choose File\u2026"), card);
    parts.row->addWidget(parts.button);
    card->body()->addLayout(parts.row);
    return parts;
}

void showFile(const FileRow &row, const std::optional<QString> &file, const QString &hint)
{
    row.name->setText(file ? QFileInfo(*file).fileName() : QStringLiteral("No file selected"));
    row.path->setText(file ? *file : hint);
    row.button->setText(file ? QStringLiteral("Change File\u2026") : QStringLiteral("Choose File\u2026"));
}

} // namespace TransferSheetParts
