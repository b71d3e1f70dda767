#include "views/common/Prompter.h"

#include "views/common/PlainTexts.h"
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {

std::optional<QString> runFileDialog(QWidget *parent, const Prompter::FilePanel &panel,
                                     QFileDialog::AcceptMode mode)
{
    QFileDialog dialog(parent, panel.title, panel.directory);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                       : QFileDialog::AnyFile);
    if (!panel.nameFilters.isEmpty())
        dialog.setNameFilters(panel.nameFilters);
    if (!panel.defaultSuffix.isEmpty())
        dialog.setDefaultSuffix(panel.defaultSuffix);
    if (!panel.suggestedName.isEmpty())
        dialog.selectFile(panel.suggestedName);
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
        QList<QPair<QAbstractButton *, QString>> made;
        for (const Button &button : question.buttons) {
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
        sheet->open();
    }
};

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
