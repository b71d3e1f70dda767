// query_editor_bench [kilobytes]
//     Types a statement into the middle of a SQL script of <kilobytes> KB (1,000 by default) in
//     the SQL editor, one key at a time, and the same into a plain QPlainTextEdit of the same
//     font without colouring; then opens the whole script in a new editor. Runs on the offscreen
//     platform unless QT_QPA_PLATFORM says otherwise.
//
// A keystroke is timed from the key event until the editor is painted again. The statement
// opens and closes string literals, so some keystrokes change what the rest of the script
// starts in: the editor colours the lines after such an edit in slices between events, each
// timed as a frame of its own (as many slices run between two keystrokes as fit a fast
// typist's pace; the rest are drained, and timed, after the round).
//
// Prints one summary line; exits 1 when over a budget: the median coloured keystroke at most 4x
// the plain one, no keystroke or slice over one frame (16 ms), and opening the script coloured
// and painted under 500 ms. The statement is typed five times; the worst keystroke and slice
// that decide are the medians of the five rounds' worst, so one stray slow frame does not,
// while one that is slow every time does. Times are the GUI thread's CPU time; the opening's
// wall time is printed beside it.
#include "BenchSupport.h"
#include "views/query/SQLEditor.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextBlock>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

using BenchSupport::threadCpuMs;

namespace {

constexpr double frameBudgetMs = 16.0;
constexpr double medianRatioBudget = 4.0;
constexpr double openBudgetMs = 500.0;
constexpr int rounds = 5;
// Slices of background colouring between two keystrokes: a fast typist's 50 ms or so.
constexpr int slicesBetweenKeys = 8;

// A script like a long migration: statements, strings, comments and numbers on every line.
QString script(int kilobytes)
{
    const QStringList lines{
        QStringLiteral("INSERT INTO orders (id, customer, note, total) VALUES (%1, 'customer %1', 'it''s fine', 12.50);"),
        QStringLiteral("-- order %1: hold the shipment until the payment clears"),
        QStringLiteral("UPDATE `order items` SET quantity = quantity + 1 WHERE order_id = %1 AND sku LIKE 'A-%';"),
        QStringLiteral("SELECT count(*), max(total) FROM orders WHERE created_at > '2024-01-01' /* %1 */;"),
        QStringLiteral("/* a block comment over two lines, %1,"),
        QStringLiteral("   ending here */ DELETE FROM sessions WHERE expires < %1;"),
    };
    QString text;
    text.reserve(kilobytes * 1024 + 200);
    for (int i = 0; text.size() < kilobytes * 1024; ++i)
        text += lines.at(i % lines.size()).arg(i) + QLatin1Char('\n');
    return text;
}

void sendKey(QWidget *target, QChar c)
{
    int key = c.toUpper().unicode();
    if (c == QLatin1Char('\n'))
        key = Qt::Key_Return;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, c == QLatin1Char('\n') ? QString() : QString(c));
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString());
    QCoreApplication::sendEvent(target, &release);
}

// What one typed key costs: the key event, the edit's own colouring, and the next frame.
double keystrokeMs(QPlainTextEdit *text, QChar c)
{
    const double started = threadCpuMs();
    sendKey(text, c);
    QCoreApplication::sendPostedEvents();
    text->viewport()->repaint();
    return threadCpuMs() - started;
}

// One slice of background colouring, if one waits, with the frame it leads to.
double sliceMs(SQLEditor &editor)
{
    const double started = threadCpuMs();
    QCoreApplication::processEvents();
    editor.textView()->viewport()->repaint();
    return threadCpuMs() - started;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// Each round types at another place of the script's middle half, so each finds the lines after
// it as the script has them.
void placeCaret(QPlainTextEdit *text, int round)
{
    const int blocks = text->document()->blockCount();
    QTextCursor cursor(text->document()->findBlockByNumber(blocks / 4 + blocks / 2 * round / rounds));
    text->setTextCursor(cursor);
    text->centerCursor();
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int kilobytes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
    const QString sql = script(kilobytes);
    const QString typed =
        QStringLiteral("SELECT o.id, 'it''s -- not a comment' AS note FROM orders o WHERE o.total > 42.5; -- don't\n");

    // The first widget a process paints loads fonts and the style; a small editor takes that.
    {
        SQLEditor warmUp;
        warmUp.setText(QStringLiteral("SELECT 1"));
        warmUp.resize(800, 600);
        warmUp.show();
        QApplication::processEvents();
        warmUp.repaint();
    }

    // Opening: a new editor shown, the whole script pushed, coloured and painted.
    std::vector<double> openCpu;
    std::vector<double> openWall;
    for (int run = 0; run < 3; ++run) {
        SQLEditor editor;
        editor.resize(800, 600);
        editor.show();
        QApplication::processEvents();
        QElapsedTimer wall;
        wall.start();
        const double started = threadCpuMs();
        editor.setText(sql);
        QApplication::processEvents();
        editor.repaint();
        openCpu.push_back(threadCpuMs() - started);
        openWall.push_back(double(wall.nsecsElapsed()) / 1e6);
        if (editor.isColouringPending()) {
            std::fprintf(stderr, "the opened script is not coloured when first painted\n");
            return 1;
        }
    }

    // Typing into the plain editor, for the baseline.
    QPlainTextEdit plain;
    plain.setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    plain.document()->setDocumentMargin(8);
    plain.resize(800, 600);
    plain.setPlainText(sql);
    plain.show();
    QApplication::processEvents();
    std::vector<double> plainKeys;
    for (int round = 0; round < rounds; ++round) {
        placeCaret(&plain, round);
        for (QChar c : typed)
            plainKeys.push_back(keystrokeMs(&plain, c));
    }

    // Typing into the SQL editor.
    SQLEditor editor;
    editor.resize(800, 600);
    editor.setText(sql);
    editor.show();
    QApplication::processEvents();
    std::vector<double> colouredKeys;
    std::vector<double> roundWorstKey;
    std::vector<double> roundWorstSlice;
    int slices = 0;
    for (int round = 0; round < rounds; ++round) {
        placeCaret(editor.textView(), round);
        double worstKey = 0;
        double worstSlice = 0;
        for (QChar c : typed) {
            const double key = keystrokeMs(editor.textView(), c);
            colouredKeys.push_back(key);
            worstKey = std::max(worstKey, key);
            for (int i = 0; i < slicesBetweenKeys && editor.isColouringPending(); ++i, ++slices)
                worstSlice = std::max(worstSlice, sliceMs(editor));
        }
        while (editor.isColouringPending()) {
            worstSlice = std::max(worstSlice, sliceMs(editor));
            ++slices;
        }
        roundWorstKey.push_back(worstKey);
        roundWorstSlice.push_back(worstSlice);
    }
    if (!editor.text().contains(typed)) {
        std::fprintf(stderr, "the typed statement is not in the editor's text\n");
        return 1;
    }

    const double plainMedian = median(plainKeys);
    const double colouredMedian = median(colouredKeys);
    const double ratio = plainMedian > 0 ? colouredMedian / plainMedian : 0;
    const double worstKey = median(roundWorstKey);
    const double worstSlice = median(roundWorstSlice);
    const double open = median(openCpu);
    const bool over = ratio > medianRatioBudget || worstKey > frameBudgetMs || worstSlice > frameBudgetMs
                      || open > openBudgetMs;
    std::printf("sql editor, %d KB script: keystroke median %.2f ms coloured, %.2f ms plain (%.2fx, budget %.0fx), "
                "worst %.2f ms, worst background slice %.2f ms of %d (budget %.0f ms); open coloured and painted "
                "%.1f ms (wall %.1f ms, budget %.0f ms) (GUI thread CPU, median of %d rounds) %s\n",
                kilobytes, colouredMedian, plainMedian, ratio, medianRatioBudget, worstKey, worstSlice, slices,
                frameBudgetMs, open, median(openWall), openBudgetMs, rounds, over ? "OVER" : "ok");
    return over ? 1 : 0;
}
