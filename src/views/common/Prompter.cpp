/*
 * Answers the program's file panels, questions and sheets with Qt's own dialogs. Both file choices
 * run through one function that sets up a QFileDialog from the panel's fields and blocks until the
 * user decides. A question becomes a message box that blocks as well, while a sheet is opened
 * without waiting. Callers reach the prompter through a process-wide pointer that falls back to
 * the desktop one, so a replacement has to be installed before the calls it is meant to answer.
 */
#include "views/common/Prompter.h"

#include "views/common/PlainTexts.h"
#include <QDialog>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>

namespace {

// Puts the panel's message above everything else of the dialog's own grid.
void addMessageLine(QFileDialog &dialog, const QString &message)
{
    // A dialog whose layout is no grid is left as it is, and the message is then not shown.
    auto *grid = qobject_cast<QGridLayout *>(dialog.layout());
    if (!grid)
        return;
    struct Placed {
        QLayoutItem *item;
        int row, column, rowSpan, columnSpan;
    };
    const int columns = std::max(1, grid->columnCount());
    QList<int> stretches;
    for (int row = 0; row < grid->rowCount(); ++row)
        stretches.append(grid->rowStretch(row));
    QList<Placed> placed;
    // QGridLayout cannot insert a row, so every item is taken out and put back one row lower: an
    // item in row 2 returns to row 3. The position is read before takeAt(), which makes the grid
    // forget it.
    while (grid->count() > 0) {
        Placed one{};
        grid->getItemPosition(grid->count() - 1, &one.row, &one.column, &one.rowSpan, &one.columnSpan);
        one.item = grid->takeAt(grid->count() - 1);
        placed.append(one);
    }
    for (const Placed &one : placed)
        grid->addItem(one.item, one.row + 1, one.column, one.rowSpan, one.columnSpan, one.item->alignment());
    // Stretches belong to the rows, not to the items, so they are moved down by hand. Row 0 gets
    // none and takes only the height the message needs.
    grid->setRowStretch(0, 0);
    for (int row = 0; row < stretches.size(); ++row)
        grid->setRowStretch(row + 1, stretches.at(row));
    auto *line = new QLabel(message, &dialog);
    line->setObjectName(QStringLiteral("filePanelMessage"));
    line->setTextFormat(Qt::PlainText);
    line->setWordWrap(true);
    grid->addWidget(line, 0, 0, 1, columns);
}

std::optional<QString> runFileDialog(QWidget *parent, const Prompter::FilePanel &panel,
                                     QFileDialog::AcceptMode mode)
{
    QFileDialog dialog(parent, panel.title, panel.directory);
    // The desktop's own panel has no place for a message and may not show hidden files; ours
    // has both.
    if (!panel.message.isEmpty() || panel.showsHiddenFiles)
        dialog.setOption(QFileDialog::DontUseNativeDialog);
    // This must follow the option above: Qt creates the dialog's widgets and layout only when the
    // native panel is not used.
    if (!panel.message.isEmpty())
        addMessageLine(dialog, panel.message);
    if (panel.showsHiddenFiles)
        dialog.setFilter(dialog.filter() | QDir::Hidden);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                       : QFileDialog::AnyFile);
    if (!panel.nameFilters.isEmpty())
        dialog.setNameFilters(panel.nameFilters);
    if (!panel.defaultSuffix.isEmpty())
        dialog.setDefaultSuffix(panel.defaultSuffix);
    if (!panel.suggestedName.isEmpty())
        dialog.selectFile(panel.suggestedName);
    // Cancelling and an empty selection both answer nothing. Both file modes allow one file, so
    // the first entry is the whole choice.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

class DesktopPrompter final : public Prompter
{
public:
    std::optional<QString> chooseFileToOpen(QWidget *parent, const FilePanel &panel) override
    {
        return runFileDialog(parent, panel, QFileDialog::AcceptOpen);
    }

    std::optional<QString> chooseFileToSave(QWidget *parent, const FilePanel &panel) override
    {
        return runFileDialog(parent, panel, QFileDialog::AcceptSave);
    }

    std::optional<QString> ask(QWidget *parent, const Question &question) override
    {
        QMessageBox box(parent);
        box.setWindowTitle(question.title);
        box.setText(question.title);
        box.setInformativeText(question.message);
        box.setTextFormat(Qt::PlainText);
        box.setWindowModality(Qt::WindowModal);
        // Keeps each button with the title the question gave it, as the answer is that title and
        // not the label shown on the button.
        QList<QPair<QAbstractButton *, QString>> made;
        for (const Button &button : question.buttons) {
            // With exactly one cancel button, Qt ties Escape to the reject role, so Escape answers
            // that button's title.
            const auto role = button.role == Button::Role::cancel ? QMessageBox::RejectRole
                            : button.role == Button::Role::destructive ? QMessageBox::DestructiveRole
                                                                         : QMessageBox::AcceptRole;
            made.append({box.addButton(PlainTexts::buttonText(button.title), role), button.title});
        }
        box.exec();
        for (const auto &[widget, title] : made) {
            if (box.clickedButton() == widget)
                return title;
        }
        return std::nullopt;
    }

    void presentSheet(QDialog *sheet) override
    {
        sheet->setWindowModality(Qt::WindowModal);
        // open() does not wait, so the sheet must outlive this call; nothing here deletes it.
        sheet->open();
    }
};

// Not owned: an installed prompter must live until another one, or null, is set. Null brings the
// desktop prompter back.
Prompter *installed = nullptr;

} // namespace

Prompter &Prompter::current()
{
    static DesktopPrompter desktop;
    return installed ? *installed : desktop;
}

void Prompter::setCurrent(Prompter *prompter)
{
    installed = prompter;
}
