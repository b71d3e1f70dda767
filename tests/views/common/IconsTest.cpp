#include "views/WithoutIconTheme.h"
#include "views/common/Icons.h"

#include <QIcon>

#include <gtest/gtest.h>

namespace {

// Every symbol the screens ask for draws something of its own when the desktop has no theme.
TEST(IconsTest, EverySymbolDrawsWithoutAnIconTheme)
{
    WithoutIconTheme bare;
    const QStringList names = themeIconNames();
    ASSERT_FALSE(names.isEmpty());
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(hasInk(themeIcon(name).pixmap(QSize(16, 16), 1.0)));
        EXPECT_TRUE(hasInk(symbolPixmap(name, QSize(16, 16), Qt::black, 2.0)));
    }
}

} // namespace
