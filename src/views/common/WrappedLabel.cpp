#include "views/common/WrappedLabel.h"

#include <QLabel>

#include <algorithm>

void fitWrappedLabel(QLabel *label, int widest)
{
    const int width = std::min(widest, label->fontMetrics().horizontalAdvance(label->text()) + 2);
    label->setFixedSize(width, label->heightForWidth(width));
}
