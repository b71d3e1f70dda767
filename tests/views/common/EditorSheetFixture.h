#pragma once

#include "viewmodel/ConnectedViewModelFixture.h"
#include "viewmodel/Outcome.h"

#include <QKeyEvent>
#include <QPromise>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

// The editor sheets over a real view model on a real file: a table whose rows the tests edit
// through the view model's own writes, and a way to answer a submission later.
namespace EditorSheetTesting {

using namespace ViewModelTesting;

inline QString text(const char16_t *utf16)
{
    return QString::fromUtf16(utf16);
}

// A submission the test answers when it likes, so the sheet can be seen while it waits.
class PendingAnswer {
public:
    PendingAnswer() { m_promise.start(); }
    Task<Outcome<>> task() { return Task<Outcome<>>(m_promise.future()); }
    void answer(bool saved)
    {
        m_promise.addResult(saved ? Outcome<>::done() : Outcome<>::failed(QStringLiteral("Not saved")));
        m_promise.finish();
    }

private:
    QPromise<Outcome<>> m_promise;
};

inline void pressCtrlReturn(QWidget *target)
{
    QTest::keyClick(target, Qt::Key_Return, Qt::ControlModifier);
}

class EditorSheetTest : public ConnectedViewModelTest<AppViewModel> {
public:
    void startWith(const QString &schema)
    {
        start(QStringLiteral("editors.sqlite"), schema);
        storePreviewSizedPages();
        connect();
    }

    void select(const QString &name)
    {
        const SidebarItem item = table(name);
        await(model->selectItem(item).future());
        await(model->structure().ensureEditableMetadata(item).future());
        settle();
    }

    // The first cell of the query's first row; hex() of a column compares line breaks and
    // spaces exactly.
    QString single(const QString &sql) const { return rows(sql).value(0).value(0); }

    static QString hexOf(const QString &value) { return QString::fromLatin1(value.toUtf8().toHex().toUpper()); }
};

} // namespace EditorSheetTesting
