// structure_view_bench
//     Three GUI-thread costs of the Structure mode, each against its budget:
//     - typing into the trigger editor holding a 1 MB, 20,000-line definition: the median
//       keystroke, from the key press until the editor is painted (one frame, 16 ms);
//     - a 1 MB CREATE statement of many lines shown in its sheet, from building the sheet
//       until it is painted (100 ms);
//     - a structure of 2,000 columns, from the view model's structureChanged until the
//       Structure view is painted (50 ms).
//     Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.
//
// Prints one summary line per measure and exits 1 when any is over its budget. Times are the
// GUI thread's CPU time, which other processes on a busy machine inflate far less than wall
// time; each one-off measure is the median of five runs.
#include "BenchSupport.h"
#include "../tests/support/WorkspaceTestAccess.h"

#include "models/UserDataStore.h"
#include "viewmodel/AppViewModel.h"
#include "views/structure/CreateStatementSheet.h"
#include "views/structure/TableStructureView.h"
#include "views/structure/TriggerEditorSheet.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextCursor>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using BenchSupport::threadCpuMs;

namespace {

constexpr double keystrokeBudgetMs = 16.0;
constexpr double statementBudgetMs = 100.0;
constexpr double structureBudgetMs = 50.0;
constexpr int runs = 5;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

void settle(QWidget &widget)
{
    QApplication::processEvents();
    widget.repaint();
}

// About `bytes` of statement text in `lines` lines.
QString manyLines(const QString &head, int lines, int bytes, const QString &tail)
{
    const int perLine = std::max(8, bytes / lines);
    QString text = head;
    text.reserve(bytes + head.size() + tail.size() + lines);
    for (int i = 0; i < lines; ++i) {
        QString line = QStringLiteral("    SELECT ") + QString::number(i) + QStringLiteral(", 'value ");
        line += QString(std::max(0, perLine - int(line.size()) - 4), QLatin1Char('x'));
        line += QStringLiteral("';\n");
        text += line;
    }
    return text + tail;
}

double typingMedian(AppViewModel &vm)
{
    TriggerEditorSheet::Mode mode;
    mode.object = DatabaseObjectInfo{DatabaseObjectInfo::Kind::trigger, QStringLiteral("big"), QStringLiteral("t"),
                                     std::nullopt};
    mode.definition = manyLines(QStringLiteral("CREATE TRIGGER big AFTER INSERT ON t BEGIN\n"), 20000, 1 << 20,
                                QStringLiteral("END"));
    TriggerEditorSheet editor(&vm, mode, {});
    editor.show();
    settle(editor);
    QPlainTextEdit *text = editor.definitionEditor();
    text->setFocus();
    QTextCursor cursor = text->textCursor();
    cursor.setPosition(int(mode.definition.size() / 2));
    text->setTextCursor(cursor);
    settle(editor);

    std::vector<double> perKeystroke;
    const QString typed = QStringLiteral("SELECT RAISE(IGNORE); -- typed by the benchmark");
    for (const QChar c : typed) {
        const double started = threadCpuMs();
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(text, &press);
        QApplication::sendEvent(text, &release);
        settle(editor);
        perKeystroke.push_back(threadCpuMs() - started);
    }
    return median(perKeystroke);
}

double statementShown(AppViewModel &vm)
{
    TableDetails details;
    details.createStatement = manyLines(QStringLiteral("CREATE VIEW big AS\n"), 20000, 1 << 20, QStringLiteral(""));
    const SidebarItem item{QStringLiteral("main"), QStringLiteral("big"), SidebarItem::Kind::view};
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        const double started = threadCpuMs();
        CreateStatementSheet sheet(&vm, details, item);
        sheet.show();
        settle(sheet);
        times.push_back(threadCpuMs() - started);
    }
    return median(times);
}

QList<ColumnInfo> columns(int count)
{
    QList<ColumnInfo> made;
    made.reserve(count);
    for (int i = 0; i < count; ++i) {
        ColumnInfo column;
        column.field = QStringLiteral("column_") + QString::number(i);
        column.type = i % 3 ? QStringLiteral("TEXT") : QStringLiteral("INTEGER");
        column.null = i ? QStringLiteral("YES") : QStringLiteral("NO");
        column.key = i ? QString() : QStringLiteral("PRI");
        if (i % 5 == 0)
            column.defaultValue = QStringLiteral("'x'");
        made.append(column);
    }
    return made;
}

double structureShown(AppViewModel &vm)
{
    TableStructureView view(&vm);
    view.resize(1400, 900);
    // A small structure first, so the view is in its content state and the one-time costs of
    // the first paint are not counted.
    vm.structure().setTableStructure(columns(3));
    vm.structure().setTableDetails(TableDetails{QStringLiteral("BASE TABLE"), 10, std::nullopt, QString(), false, false});
    WorkspaceTestAccess::setSelectedItem(vm, SidebarItem{QStringLiteral("main"), QStringLiteral("wide"), SidebarItem::Kind::table});
    view.show();
    settle(view);
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        const QList<ColumnInfo> wide = columns(2000);
        const double started = threadCpuMs();
        vm.structure().setTableStructure(wide);
        settle(view);
        times.push_back(threadCpuMs() - started);
        vm.structure().setTableStructure(columns(3));
        settle(view);
    }
    return median(times);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    UserDataStore store;
    AppViewModel vm(&store);

    const double keystroke = typingMedian(vm);
    const double statement = statementShown(vm);
    const double structure = structureShown(vm);
    const bool keystrokeOver = keystroke > keystrokeBudgetMs;
    const bool statementOver = statement > statementBudgetMs;
    const bool structureOver = structure > structureBudgetMs;
    std::printf("trigger editor, 1 MB in 20,000 lines: keystroke median %.2f ms (GUI thread CPU, budget %.0f ms) %s\n",
                keystroke, keystrokeBudgetMs, keystrokeOver ? "OVER" : "ok");
    std::printf("CREATE statement sheet, 1 MB in 20,000 lines: shown in %.2f ms (median of %d, budget %.0f ms) %s\n",
                statement, runs, statementBudgetMs, statementOver ? "OVER" : "ok");
    std::printf("structure of 2,000 columns: structureChanged to painted %.2f ms (median of %d, budget %.0f ms) %s\n",
                structure, runs, structureBudgetMs, structureOver ? "OVER" : "ok");
    return keystrokeOver || statementOver || structureOver ? 1 : 0;
}
