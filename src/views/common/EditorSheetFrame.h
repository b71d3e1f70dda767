#pragma once

#include "views/common/SheetParts.h"

class AppViewModel;
class QDialog;
class QLabel;
class QVBoxLayout;
class QWidget;

// The frame both editing sheets share: the header bar, then the banner with the view model's
// error text (shown while it holds one, even an empty one) over its divider, then whatever the
// sheet adds to `column`. The banner follows the view model for as long as the sheet lives.
struct EditorSheetFrame {
    QVBoxLayout *column = nullptr;
    SheetParts::Header header;
    QWidget *banner = nullptr;
    QLabel *bannerText = nullptr;

    static EditorSheetFrame build(QDialog *sheet, AppViewModel *vm, const QString &title, const QString &subtitle,
                                  const QString &confirmTitle);
};
