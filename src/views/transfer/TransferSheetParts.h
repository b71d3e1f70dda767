#pragma once

#include <QString>

#include <optional>

class QHBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;
class TransferCard;

// The small pieces the transfer sheets build their cards from.
namespace TransferSheetParts {

// A plain-text label in the given pixel size, in the secondary colour unless `primary`.
QLabel *label(const QString &text, QWidget *parent, int pixelSize = 12, bool primary = false);

QProgressBar *progressBar(QWidget *parent, const QString &accessibleName);
// At done / total, never past full; indeterminate while there is no total (below 1).
void showProgress(QProgressBar *bar, qint64 done, qint64 total);

// A file card's row: the chosen file's name over its path, and the button that chooses it.
struct FileRow {
    QHBoxLayout *row = nullptr;
    QLabel *name = nullptr;
    QLabel *path = nullptr;
    QPushButton *button = nullptr;
};
FileRow fileRow(TransferCard *card, int pathPixelSize);
// "No file selected" and `hint` without a file; "Choose File…" becomes "Change File…" with one.
void showFile(const FileRow &row, const std::optional<QString> &file, const QString &hint);

} // namespace TransferSheetParts
