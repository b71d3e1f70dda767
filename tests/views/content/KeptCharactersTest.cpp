#include "ContentViewFixture.h"

#include "viewmodel/RemoteViewModelFixture.h"
#include "views/common/FocusedCellEditorSheet.h"
#include "views/common/RowEditorSheet.h"
#include "views/query/QueryEditorView.h"
#include "views/query/SQLEditor.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextCursor>

#include <functional>

namespace {

using namespace ContentViewTesting;

// The code points a text widget keeps for itself or treats apart: its frame marks and the other
// noncharacters (also beyond the first plane), its block and line separators, the object
// replacement character, a no-break space and a byte-order mark.
const char32_t keptCodePoints[] = {0xFDD0, 0xFDD1, 0xFDDA, 0xFDEF, 0xFFFE, 0xFFFF, 0x1FFFE, 0x10FFFF,
                                   0x2028, 0x2029, 0xFFFC, 0x00A0, 0xFEFF};

// Each code point at the start, in the middle and at the end of a text, once short and once
// longer than the 2,000 characters a page reads of a cell.
struct KeptText {
    QString name;
    QByteArray bytes;
    bool isLong = false;
    char32_t codePoint = 0;
};

QList<KeptText> keptTexts()
{
    QList<KeptText> texts;
    for (const bool isLong : {false, true}) {
        for (const char32_t codePoint : keptCodePoints) {
            // Not through QString::fromUcs4, which drops a leading U+FEFF.
            QString character;
            if (QChar::requiresSurrogates(codePoint)) {
                character.append(QChar(QChar::highSurrogate(codePoint)));
                character.append(QChar(QChar::lowSurrogate(codePoint)));
            } else {
                character.append(QChar(char16_t(codePoint)));
            }
            const QByteArray mark = character.toUtf8();
            const QByteArray x = isLong ? QByteArray(1200, 'x') : QByteArray("x");
            const QByteArray y = isLong ? QByteArray(1200, 'y') : QByteArray("y");
            texts.append({QStringLiteral("U+%1%2").arg(uint(codePoint), 4, 16, QLatin1Char('0')).arg(isLong ? " long" : ""),
                          mark + x + mark + y + mark, isLong, codePoint});
        }
    }
    return texts;
}

QString castOf(const QByteArray &bytes)
{
    return QStringLiteral("CAST(X'%1' AS TEXT)").arg(QString::fromLatin1(bytes.toHex()));
}

// Every editor of a cell, in the Content and the Query mode, on a local file and on one behind
// the helper: a letter typed at the end of a text holding one of these code points stores the
// text with only that letter added, and a save of an untouched editor writes nothing. `t` is a
// TEXT column (value editor, multi-line row editor field), `u` a VARCHAR one (inline editor,
// one-line row editor field).
class KeptCharactersTest : public RemoteServerTest<ContentViewTest>, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        RemoteServerTest<ContentViewTest>::SetUp();
        texts = keptTexts();
        QString schema = QStringLiteral("CREATE TABLE k(id INTEGER PRIMARY KEY, t TEXT, u VARCHAR);"
                                        "CREATE TABLE writes(id INTEGER);"
                                        "CREATE TRIGGER k_written AFTER UPDATE ON k BEGIN INSERT INTO writes VALUES (new.id); END;");
        start(QStringLiteral("kept.sqlite"), schema);
        storePageSize(100);
        if (GetParam()) {
            await(model->connectTo(remoteConnection(file)).future(), 60000);
            ASSERT_TRUE(model->isConnected()) << error().toStdString();
        } else {
            connectFully();
        }
        settle();
        screen = std::make_unique<TableContentView>(model.get());
        screen->resize(900, 600);
        screen->show();
    }

    void TearDown() override
    {
        query.reset();
        RemoteServerTest<ContentViewTest>::TearDown();
    }

    // Writes every text into both columns again, behind the view's back, and shows the table.
    void reseed()
    {
        QString sql = QStringLiteral("DELETE FROM k; DELETE FROM writes;");
        for (qsizetype i = 0; i < texts.size(); ++i)
            sql += QStringLiteral("INSERT INTO k VALUES (%1, %2, %2);").arg(i + 1).arg(castOf(texts.at(i).bytes));
        SqliteFile::run(file, sql);
        if (query)
            return;
        select(table("k"));
        ASSERT_EQ(model->content().tableData()->rows.size(), texts.size());
    }

    // The stored texts of both columns, in hex, by row.
    Rows stored() const { return rows(QStringLiteral("SELECT hex(t), hex(u) FROM k ORDER BY id")); }
    Rows written() const { return rows(QStringLiteral("SELECT id FROM writes")); }

    // What a letter typed at the end of the columns named makes of the texts.
    Rows expected(bool typedInT, bool typedInU, const std::function<bool(const KeptText &)> &applies) const
    {
        Rows all;
        for (const KeptText &text : texts) {
            const QString hex = QString::fromLatin1(text.bytes.toHex().toUpper());
            const bool typed = applies(text);
            all.append({hex + (typed && typedInT ? "5A" : ""), hex + (typed && typedInU ? "5A" : "")});
        }
        return all;
    }

    static void typeAtEnd(QWidget *field, bool type)
    {
        if (!type)
            return;
        if (auto *line = qobject_cast<QLineEdit *>(field)) {
            line->end(false);
            QTest::keyClicks(line, QStringLiteral("Z"));
        } else if (auto *editor = qobject_cast<QPlainTextEdit *>(field)) {
            editor->moveCursor(QTextCursor::End);
            QTest::keyClicks(editor, QStringLiteral("Z"));
        } else {
            FAIL() << "no text field";
        }
    }

    template <typename Sheet> Sheet *waitForSheet()
    {
        Sheet *sheet = nullptr;
        eventually([&] { return (sheet = prompter.lastSheet<Sheet>()) != nullptr; }, 60000);
        return sheet;
    }

    // Saves the value editor after typing, or not, and waits until it closed.
    void saveValueEditor(bool type)
    {
        // The sheet deletes itself once it closed.
        QPointer<FocusedCellEditorSheet> sheet = waitForSheet<FocusedCellEditorSheet>();
        ASSERT_NE(sheet, nullptr) << error().toStdString();
        typeAtEnd(sheet->editor(), type);
        await(sheet->submit().future(), 60000);
        ASSERT_TRUE(eventually([sheet] { return !sheet || !sheet->isVisible(); }, 60000)) << error().toStdString();
    }

    void saveRowEditor(bool type)
    {
        QPointer<RowEditorSheet> sheet = waitForSheet<RowEditorSheet>();
        ASSERT_NE(sheet, nullptr) << error().toStdString();
        ASSERT_NE(qobject_cast<QPlainTextEdit *>(sheet->fieldInput(QStringLiteral("t"))), nullptr);
        typeAtEnd(sheet->fieldInput(QStringLiteral("t")), type);
        typeAtEnd(sheet->fieldInput(QStringLiteral("u")), type);
        await(sheet->submit().future(), 60000);
        ASSERT_TRUE(eventually([sheet] { return !sheet || !sheet->isVisible(); }, 60000)) << error().toStdString();
    }

    // A double click on a cell of the grid, then the letter and Return in its inline editor.
    void editInline(NativeDataGrid *grid, int row, int column, bool type)
    {
        QTableView *view = grid->tableView();
        const QModelIndex index = view->model()->index(row, column + 1);
        view->scrollTo(index);
        const QPoint point = view->visualRect(index).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, point);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, point);
        QCoreApplication::processEvents();
        QLineEdit *line = nullptr;
        for (QLineEdit *edit : view->viewport()->findChildren<QLineEdit *>()) {
            if (edit->isVisible())
                line = edit;
        }
        ASSERT_NE(line, nullptr);
        ASSERT_TRUE(grid->activeInlineEdit().has_value());
        typeAtEnd(line, type);
        QTest::keyClick(line, Qt::Key_Return);
        // The write lands before the next edit starts, so each edit starts from the stored row.
        const QString id = QString::number(row + 1);
        ASSERT_TRUE(eventually([&] {
            settle();
            return !type || rows(QStringLiteral("SELECT hex(u) LIKE '%5A' FROM k WHERE id = ") + id) == Rows{{"1"}};
        }, 60000)) << error().toStdString();
        if (query) {
            ASSERT_TRUE(eventually([this] { return query->sourceProof().isFinished(); }, 60000));
        }
    }

    // Shows the Query mode with every row of the table, its source proven.
    void showQuery()
    {
        if (!query) {
            model->setActiveTab(ContentTab::query);
            query = std::make_unique<QueryEditorView>(model.get());
            query->resize(900, 700);
            query->show();
        }
        query->editor()->setText(QStringLiteral("SELECT id, t, u FROM k ORDER BY id"));
        query->runButton()->click();
        ASSERT_TRUE(eventually([this] {
            const std::optional<int> index = model->query().selectedQueryTabIndex();
            return index && !model->isRunningQuery() && model->query().queryTabs().at(*index).result.has_value()
                && query->sourceProof().isFinished();
        }, 60000));
        ASSERT_TRUE(query->provenSource().has_value());
    }

    // The texts the Content mode's inline editor edits: short, and without a line or paragraph
    // separator (such a text opens the value editor). The Query mode edits every short one inline.
    static bool editedInline(const KeptText &text)
    {
        return !text.isLong && text.codePoint != 0x2028 && text.codePoint != 0x2029;
    }
    static bool editedInlineInQuery(const KeptText &text) { return !text.isLong; }

    // Each text as stored (its hex in t and in u) against what a pass leaves: after a typed pass
    // the texts with the letter, after an untouched one the texts as seeded and no write at all.
    void expectStored(bool typed, const Rows &afterTyping)
    {
        EXPECT_EQ(model->errorMessage(), std::nullopt) << error().toStdString();
        const Rows now = stored();
        const Rows seeded = expected(false, false, [](const KeptText &) { return false; });
        ASSERT_EQ(now.size(), texts.size());
        for (qsizetype i = 0; i < texts.size(); ++i) {
            SCOPED_TRACE(texts.at(i).name.toStdString());
            const QStringList &want = typed ? afterTyping.at(i) : seeded.at(i);
            EXPECT_EQ(now.at(i).join(QLatin1Char(' ')).toStdString(), want.join(QLatin1Char(' ')).toStdString());
        }
        if (!typed) {
            EXPECT_EQ(written().size(), 0);
        }
    }

    // Runs `edit` on every row of the seeded table, each under its text's name.
    void editEachRow(const std::function<void(int)> &edit)
    {
        for (int row = 0; row < texts.size(); ++row) {
            SCOPED_TRACE(texts.at(row).name.toStdString());
            edit(row);
        }
    }

    QList<KeptText> texts;
    std::unique_ptr<QueryEditorView> query;
};

TEST_P(KeptCharactersTest, TheContentEditorsChangeOnlyWhatWasTyped)
{
    const int t = 1;
    const int u = 2;
    const auto all = [](const KeptText &) { return true; };
    for (const bool type : {false, true}) {
        SCOPED_TRACE(type ? "typed" : "untouched");
        reseed();
        editEachRow([&](int row) {
            screen->requestCellEdit(row, t);
            saveValueEditor(type);
        });
        expectStored(type, expected(true, false, all));

        reseed();
        editEachRow([&](int row) {
            await(screen->openRowEditor(row).future(), 60000);
            saveRowEditor(type);
            waitIdle();
        });
        expectStored(type, expected(true, true, all));

        reseed();
        editEachRow([&](int row) {
            EXPECT_EQ(screen->usesExternalCellEditor(row, u), !editedInline(texts.at(row)));
            if (editedInline(texts.at(row))) {
                editInline(screen->grid(), row, u, type);
            }
        });
        waitIdle();
        expectStored(type, expected(false, true, editedInline));
    }
}

TEST_P(KeptCharactersTest, TheQueryResultEditorsChangeOnlyWhatWasTyped)
{
    const int t = 1;
    const int u = 2;
    const auto all = [](const KeptText &) { return true; };
    for (const bool type : {false, true}) {
        SCOPED_TRACE(type ? "typed" : "untouched");
        reseed();
        showQuery();
        editEachRow([&](int row) {
            query->openResultCellEditor(row, t);
            saveValueEditor(type);
        });
        expectStored(type, expected(true, false, all));

        reseed();
        showQuery();
        editEachRow([&](int row) {
            query->openResultRowEditor(row, std::nullopt);
            saveRowEditor(type);
        });
        expectStored(type, expected(true, true, all));

        reseed();
        showQuery();
        editEachRow([&](int row) {
            const bool inlineEdit = !query->usesExternalCellEditor(row, u);
            EXPECT_EQ(inlineEdit, editedInlineInQuery(texts.at(row)));
            if (inlineEdit) {
                editInline(query->resultGrid(), row, u, type);
            }
        });
        ASSERT_TRUE(eventually([this] { return !model->isRunningQuery(); }, 60000));
        settle();
        expectStored(type, expected(false, true, editedInlineInQuery));
    }
}

INSTANTIATE_TEST_SUITE_P(Connections, KeptCharactersTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return info.param ? std::string("Remote") : std::string("Local");
                         });

} // namespace
