/*
 * Opens the real file panels of Prompter and checks that the message and the hidden-file setting
 * of a FilePanel reach the dialog on screen. Opening a panel blocks the caller, so a timer started
 * beforehand finds the dialog from inside its event loop, copies what it shows into a ShownPanel
 * and cancels it. The test then compares that copy with the request.
 */
#include "support/TempFolder.h"
#include "views/common/Prompter.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// What the desktop's file panel showed while it was open.
struct ShownPanel {
    bool found = false;
    QString message;
    bool listsHiddenFiles = false;
};

class FilePanelTest : public TempFolderTest {
protected:
    // Runs the real panel for `panel` and, once it is open, reads it and cancels it.
    ShownPanel show(const Prompter::FilePanel &panel, bool save = false)
    {
        ShownPanel shown;
        QTimer poll;
        poll.setInterval(10);
        // Until the panel is the active modal widget the cast gives null and the next tick tries
        // again.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            poll.stop();
            shown.found = true;
            // A missing line and a hidden one both leave the message empty.
            if (const auto *line = dialog->findChild<QLabel *>(QStringLiteral("filePanelMessage")))
                shown.message = line->isVisibleTo(dialog) ? line->text() : QString();
            shown.listsHiddenFiles = dialog->filter().testFlag(QDir::Hidden);
            dialog->reject();
        });
        // Must come before the choose call, which returns only after the timer has rejected the
        // dialog.
        poll.start();
        const std::optional<QString> chosen = save ? Prompter::current().chooseFileToSave(nullptr, panel)
                                                   : Prompter::current().chooseFileToOpen(nullptr, panel);
        // A cancelled panel gives no path, which is distinct from an empty one.
        EXPECT_EQ(chosen, std::nullopt);
        return shown;
    }
};

TEST_F(FilePanelTest, ThePanelShowsItsMessageAndHiddenFilesWhenAsked)
{
    struct Case {
        const char *name;
        const char *message;
        bool showsHiddenFiles;
        bool save;
    };
    const Case cases[] = {
        {"open with a message and hidden files", "Choose a private key used to authenticate with the remote host.",
         true, false},
        {"save with a message", "Choose where SQLite Tindle should create the new database file.", false, true},
        {"open with a message only", "Choose an existing SQLite file.", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Prompter::FilePanel panel;
        panel.title = QStringLiteral("Panel");
        panel.directory = folder();
        panel.message = QString::fromUtf8(c.message);
        panel.showsHiddenFiles = c.showsHiddenFiles;
        const ShownPanel shown = show(panel, c.save);
        ASSERT_TRUE(shown.found);
        EXPECT_EQ(shown.message, panel.message);
        EXPECT_EQ(shown.listsHiddenFiles, c.showsHiddenFiles);
    }
}

} // namespace
