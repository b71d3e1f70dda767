#include <gtest/gtest.h>

#ifdef TINDLE_WIDGET_TESTS
#include <QApplication>
#else
#include <QCoreApplication>
#endif
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#ifdef TINDLE_WIDGET_TESTS
namespace {
QtMessageHandler defaultHandler = nullptr;

// The offscreen platform says this of every top-level window it shows; it means nothing here.
void quietOffscreenNoise(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.contains(QLatin1String("propagateSizeHints")))
        return;
    defaultHandler(type, context, message);
}
} // namespace
#endif

// Every test program gets an application object and its own settings folder, so no
// test ever reads or writes the user's real settings.
int main(int argc, char **argv)
{
#ifdef TINDLE_WIDGET_TESTS
    // Widget tests never need a display, also when CTest lists them.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    defaultHandler = qInstallMessageHandler(quietOffscreenNoise);
    QApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    QCoreApplication::setOrganizationName(QStringLiteral("SQLiteTindle"));
    QCoreApplication::setApplicationName(QStringLiteral("SQLiteTindle"));
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir settingsDir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
