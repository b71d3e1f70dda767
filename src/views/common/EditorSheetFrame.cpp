/*
 * Lays out the sheet, puts the error banner and its divider first in the column, and ties both to
 * the view model's messages through one update function.
 */
#include "views/common/EditorSheetFrame.h"

#include "viewmodel/AppViewModel.h"

#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

EditorSheetFrame EditorSheetFrame::build(QDialog *sheet, AppViewModel *vm, const QString &title,
                                         const QString &subtitle, const QString &confirmTitle)
{
    const SheetParts::Layout layout = SheetParts::layout(sheet, title, subtitle, confirmTitle);
    EditorSheetFrame frame;
    frame.column = layout.column;
    frame.header = layout.header;
    const SheetParts::Banner banner = SheetParts::errorBanner(sheet);
    frame.banner = banner.bar;
    frame.bannerText = banner.text;
    QWidget *divider = SheetParts::divider(sheet);
    frame.column->addWidget(frame.banner);
    frame.column->addWidget(divider);

    // The model is held by QPointer, so one that has been destroyed reads as no error and the
    // banner hides.
    const auto update = [model = QPointer<AppViewModel>(vm), bar = frame.banner, text = frame.bannerText, divider] {
        const std::optional<QString> error = model ? model->errorMessage() : std::nullopt;
        text->setText(error.value_or(QString()));
        bar->setVisible(error.has_value());
        divider->setVisible(error.has_value());
    };
    if (vm)
        QObject::connect(vm, &AppViewModel::messagesChanged, sheet, update);
    // Run once by hand, since an error set before the connection sends no signal for this sheet.
    update();
    return frame;
}
