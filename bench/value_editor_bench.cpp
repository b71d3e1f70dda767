// value_editor_bench
//     The single-value editor on large values, offscreen: opening it on one-line values of
//     100 KB and 1 MB, a keystroke in each, a keystroke in 1 MB of short lines, and the
//     "Format JSON" tool on 1 MB of minified JSON beside a bare setPlainText of its result in
//     an editor set up the same way. Each step is timed on the GUI thread from the call until
//     the editor is laid out and painted; the best of three runs counts.
//
// Prints one line per step with its budget and exits 1 when any step is over it.
#include "views/common/FocusedCellEditorSheet.h"

#include <QApplication>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextCursor>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

constexpr int runs = 3;

// CPU time of the calling thread, in milliseconds.
double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Lets the editor lay itself out, then paints it, as the next frame would.
void settle(QWidget *widget)
{
    QApplication::processEvents();
    widget->repaint();
    QApplication::processEvents();
}

double timed(const std::function<void()> &step)
{
    const double started = threadCpuMs();
    step();
    return threadCpuMs() - started;
}

// The best of `runs` rounds; `prepare` runs untimed before each.
double best(const std::function<void()> &prepare, const std::function<void()> &step)
{
    double fastest = 1e18;
    for (int run = 0; run < runs; ++run) {
        prepare();
        fastest = std::min(fastest, timed(step));
    }
    return fastest;
}

// Words without line breaks, like a long text or a serialized value in one cell.
QString oneLine(qsizetype size)
{
    QString text;
    text.reserve(size);
    static const QStringList words{"alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta"};
    for (int i = 0; text.size() < size; ++i)
        text += words.at(i % words.size()) + QLatin1Char(i % 13 == 0 ? ',' : ' ');
    text.truncate(size);
    return text;
}

QString shortLines(qsizetype size)
{
    QString text;
    text.reserve(size);
    for (int i = 0; text.size() < size; ++i)
        text += QStringLiteral("line %1 of a log\n").arg(i);
    text.truncate(size);
    return text;
}

QString minifiedJSON(qsizetype size)
{
    QString text = QStringLiteral("[");
    for (int i = 0; text.size() < size; ++i) {
        if (i > 0)
            text += QLatin1Char(',');
        text += QStringLiteral("{\"id\":%1,\"name\":\"item %1\",\"tags\":[\"a\",\"b\"],\"price\":%2.5,\"ok\":true}")
                    .arg(i)
                    .arg(i % 100);
    }
    text += QLatin1Char(']');
    return text;
}

std::unique_ptr<FocusedCellEditorSheet> sheetOn(const QString &value)
{
    auto sheet = std::make_unique<FocusedCellEditorSheet>(nullptr, QStringLiteral("Edit value"), QStringLiteral("TEXT"),
                                                          ColumnInfo{}, value, [](QString) {
                                                              return Task<Outcome<>>(readyFuture(Outcome<>::done()));
                                                          });
    sheet->show();
    return sheet;
}

void typeKey(QPlainTextEdit *editor)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QApplication::sendEvent(editor, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QApplication::sendEvent(editor, &release);
    settle(editor);
}

void placeCursorInTheMiddle(QPlainTextEdit *editor)
{
    QTextCursor cursor = editor->textCursor();
    cursor.setPosition(editor->document()->characterCount() / 2);
    editor->setTextCursor(cursor);
    settle(editor);
}

bool report(const char *step, double ms, double budgetMs)
{
    const bool over = ms > budgetMs;
    std::printf("value editor: %-44s %9.2f ms (budget %.0f ms) %s\n", step, ms, budgetMs, over ? "OVER" : "ok");
    return over;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The one-time costs of a first editor (fonts, glyph caches) are not the value's.
    sheetOn(QStringLiteral("warm up"));

    bool over = false;
    std::unique_ptr<FocusedCellEditorSheet> sheet;
    const auto openAndType = [&](const char *openStep, const char *keyStep, const QString &value, double openBudget,
                                 double keyBudget) {
        const double open = best([&] { sheet.reset(); }, [&] {
            sheet = sheetOn(value);
            settle(sheet.get());
        });
        placeCursorInTheMiddle(sheet->editor());
        const double key = best([] {}, [&] { typeKey(sheet->editor()); });
        over |= report(openStep, open, openBudget);
        over |= report(keyStep, key, keyBudget);
    };
    openAndType("opens 100 KB on one line", "keystroke in 100 KB on one line", oneLine(100 * 1024), 200, 50);
    openAndType("opens 1 MB on one line", "keystroke in 1 MB on one line", oneLine(1024 * 1024), 2000, 1000);

    sheet = sheetOn(shortLines(1024 * 1024));
    settle(sheet.get());
    placeCursorInTheMiddle(sheet->editor());
    over |= report("keystroke in 1 MB of short lines", best([] {}, [&] { typeKey(sheet->editor()); }), 16);

    // Format JSON: the tool and the display of its result, against only displaying that result.
    const QString json = minifiedJSON(1024 * 1024);
    const double tool = best([&] {
        sheet = sheetOn(json);
        settle(sheet.get());
    }, [&] {
        sheet->runTool(QStringLiteral("Format JSON"));
        settle(sheet.get());
    });
    const QString formatted = sheet->editor()->toPlainText();
    if (formatted == json) {
        std::fprintf(stderr, "Format JSON left the value unchanged\n");
        return 1;
    }
    QPlainTextEdit bare;
    bare.setWordWrapMode(QTextOption::WrapAnywhere);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(13);
    bare.setFont(mono);
    bare.resize(sheet->editor()->size());
    bare.show();
    const double plain = best([&] {
        bare.setPlainText(json);
        settle(&bare);
    }, [&] {
        bare.setPlainText(formatted);
        settle(&bare);
    });
    over |= report("Format JSON on 1 MB, tool and display", tool, 1.5 * plain);
    std::printf("value editor: (a bare setPlainText of the formatted JSON: %.2f ms; budget 1.5 x that)\n", plain);
    return over ? 1 : 0;
}
