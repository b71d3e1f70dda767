#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>


namespace {

// An X server of our own on a display number it picks itself, so nothing else's display is
// touched and parallel runs never collide.
class VirtualDisplay {
public:
    ~VirtualDisplay()
    {
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            if (!m_server.waitForFinished(5000))
                m_server.kill();
            m_server.waitForFinished(5000);
        }
    }

    bool start(const QString &program)
    {
        // -displayfd: the server chooses a free number and writes it once it accepts clients.
        m_server.start(program, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                 QStringLiteral("0"), QStringLiteral("1400x900x24"), QStringLiteral("-br"),
                                 QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        QDeadlineTimer deadline(20000);
        QByteArray output;
        while (!output.contains('\n')) {
            if (deadline.hasExpired() || !m_server.waitForReadyRead(int(deadline.remainingTime())))
                return false;
            output += m_server.readAllStandardOutput();
        }
        m_name = QStringLiteral(":") + QString::fromLatin1(output.trimmed());
        return true;
    }

    QString name() const { return m_name; }

private:
    QProcess m_server;
    QString m_name;
};

QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(20000))
        return QString();
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

// Whether a top-level window with this exact title exists, from the server's window tree.
bool hasWindowTitled(const QString &xwininfo, const QString &display, const QString &title)
{
    const QString tree = run(xwininfo, {QStringLiteral("-display"), display, QStringLiteral("-root"), QStringLiteral("-tree")});
    return tree.contains(QStringLiteral("\"") + title + QStringLiteral("\":"));
}

// The bounds of everything that differs from the empty screen's colour.
QRect paintedBounds(const QImage &image, QRgb background)
{
    QRect bounds;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (line[x] != background)
                bounds = bounds.united(QRect(x, y, 1, 1));
        }
    }
    return bounds;
}

int distinctColours(const QImage &image, const QRect &area)
{
    QSet<QRgb> colours;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); y += 2) {
        for (int x = inside.left(); x <= inside.right(); x += 2)
            colours.insert(image.pixel(x, y));
    }
    return int(colours.size());
}

TEST(StartupTest, TheProgramShowsItsWindowOnARealXServer)
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty())
        GTEST_SKIP() << "Xvfb is not installed";
    const QString grabber = QStandardPaths::findExecutable(QStringLiteral("import"));
    ASSERT_FALSE(grabber.isEmpty()) << "import (ImageMagick) is needed for the screenshot";
    // Optional: with it the window is also found by its title.
    const QString xwininfo = QStandardPaths::findExecutable(QStringLiteral("xwininfo"));

    // The tests live in <build>/tests, the program in <build>/src.
    const QString program = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../src/sqlite-tindle"));
    ASSERT_TRUE(QFileInfo(program).isExecutable()) << "not built: " << program.toStdString();

    VirtualDisplay display;
    ASSERT_TRUE(display.start(xvfb)) << "Xvfb did not start";

    // A home of its own, so the program reads and writes no real settings.
    QTemporaryDir home;
    QDir(home.path()).mkpath(QStringLiteral("runtime"));
    QFile::setPermissions(home.filePath(QStringLiteral("runtime")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display.name());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("runtime")));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));

    QProcess app;
    app.setProcessEnvironment(environment);
    app.start(program, {});
    ASSERT_TRUE(app.waitForStarted(10000));

    // Wait for the window to be painted: the screen stops being one colour. Without a
    // window manager the window has no frame, so what is drawn is exactly the window.
    const QString shot = home.filePath(QStringLiteral("screen.png"));
    QImage screen;
    QRect window;
    QDeadlineTimer deadline(30000);
    while (true) {
        ASSERT_EQ(app.state(), QProcess::Running) << "the program ended at start-up:\n"
                                                  << app.readAllStandardError().toStdString();
        run(grabber, {QStringLiteral("-display"), display.name(), QStringLiteral("-window"), QStringLiteral("root"), shot});
        if (screen.load(shot)) {
            screen = screen.convertToFormat(QImage::Format_RGB32);
            // The empty screen's colour, from the corner opposite the window's place.
            window = paintedBounds(screen, screen.pixel(screen.width() - 1, screen.height() - 1));
            if (window.isValid() && distinctColours(screen, window) > 8)
                break;
        }
        ASSERT_FALSE(deadline.hasExpired()) << "no painted window within 30 s";
        QThread::msleep(100);
    }
    // A first paint may still be under way: the size is read from a second look.
    QThread::msleep(300);
    run(grabber, {QStringLiteral("-display"), display.name(), QStringLiteral("-window"), QStringLiteral("root"), shot});
    ASSERT_TRUE(screen.load(shot));
    screen = screen.convertToFormat(QImage::Format_RGB32);
    window = paintedBounds(screen, screen.pixel(screen.width() - 1, screen.height() - 1));

    EXPECT_EQ(window.size(), QSize(1200, 760));
    EXPECT_GT(distinctColours(screen, window), 8);
    if (!xwininfo.isEmpty()) {
        EXPECT_TRUE(hasWindowTitled(xwininfo, display.name(), QStringLiteral("SQLite Tindle")));
    }
    // Kept beside the test program for a look by eye.
    screen.save(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("startup-screenshot.png")));

    // Still alive once on screen: no crash right after the first paint.
    app.waitForFinished(1000);
    EXPECT_EQ(app.state(), QProcess::Running) << app.readAllStandardError().toStdString();

    app.terminate();
    if (!app.waitForFinished(10000))
        app.kill();
    app.waitForFinished(5000);
}

} // namespace
