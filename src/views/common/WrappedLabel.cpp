#include "views/common/WrappedLabel.h"

#include <QLabel>

#include <algorithm>

void fitWrappedLabel(QLabel *label, int widest)
{
    const int width = std::min(widest, label->fontMetrics().horizontalAdvance(label->text()) + 2);
    // An empty message takes no room. A label that never held a text has no height for any
    // width at all, and a negative height is no size.
    const int height = label->text().isEmpty() ? 0 : label->heightForWidth(width);
    label->setFixedSize(width, std::max(height, 0));
}
