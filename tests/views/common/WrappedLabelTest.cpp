/*
 * Checks that fitWrappedLabel gives a word-wrapping label a fixed size within a maximum width, and
 * no height when its text is empty. Each case builds a fresh label in its own parent, prepares the
 * text, fits the label and shows the parent while a message handler collects Qt warnings. The
 * warnings must be compared before the collector goes out of scope, because its destructor empties
 * the list.
 */
#include "views/common/PlainTexts.h"
#include "views/common/WrappedLabel.h"

#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The warnings Qt logs while it lives, so a test sees what a run's log would show.
class WrappedLabelWarnings {
public:
    WrappedLabelWarnings() { previous = qInstallMessageHandler(&WrappedLabelWarnings::record); }
    ~WrappedLabelWarnings()
    {
        qInstallMessageHandler(previous);
        logged().clear();
    }

    // A Qt message handler is a plain function pointer without an object, so the messages live in
    // a static list.
    static QStringList &logged()
    {
        static QStringList messages;
        return messages;
    }

private:
    static void record(QtMsgType type, const QMessageLogContext &, const QString &message)
    {
        // Other message types are dropped while this handler is installed.
        if (type == QtWarningMsg)
            logged().append(message);
    }

    QtMessageHandler previous = nullptr;
};

TEST(WrappedLabelTest, EveryMessageGetsASizeAndEmptyOnesTakeNoRoom)
{
    const QString longMessage = QStringLiteral("The structure of this table could not be read because the file is "
                                               "locked by another program; close it there and try again.");
    struct Case {
        const char *name;
        // The label as its screen leaves it before fitting it.
        std::function<void(QLabel *)> prepare;
        bool empty;
        bool wraps;
    };
    const Case cases[] = {
        // The Structure screen's load error while there is none: its text was never set.
        {"never given a text", [](QLabel *label) { label->setText(QString()); }, true, false},
        {"emptied after a message",
         [](QLabel *label) {
             // A real message first, so a size left over from it would be noticed.
             label->setText(QStringLiteral("gone"));
             label->setText(QString());
         },
         true, false},
        {"one line", [](QLabel *label) { label->setText(QStringLiteral("No rows")); }, false, false},
        {"wrapped", [&longMessage](QLabel *label) { label->setText(longMessage); }, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget column;
        QLabel *label = PlainTexts::label(QString(), &column);
        label->setWordWrap(true);
        c.prepare(label);
        {
            WrappedLabelWarnings warnings;
            fitWrappedLabel(label, 420);
            column.show();
            EXPECT_EQ(WrappedLabelWarnings::logged(), QStringList());
        }
        EXPECT_GE(label->minimumHeight(), 0);
        // Equal minimum and maximum sizes mean the layout can neither stretch nor squeeze the
        // label.
        EXPECT_EQ(label->minimumSize(), label->maximumSize());
        EXPECT_LE(label->width(), 420);
        // The height of one text line separates the cases: wrapped text must exceed it, and a
        // single line must at least reach it.
        const int line = label->fontMetrics().height();
        if (c.empty)
            EXPECT_EQ(label->height(), 0);
        else if (c.wraps)
            EXPECT_GT(label->height(), line);
        else
            EXPECT_GE(label->height(), line);
    }
}

} // namespace
