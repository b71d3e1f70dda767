#pragma once

#include "views/query/SQLEditor.h"
#include "views/query/SQLHighlighter.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTextBlock>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <memory>

// An SQL editor shown on the offscreen platform, with the means to read what it coloured.
class SQLEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        editor = std::make_unique<SQLEditor>();
        editor->resize(600, 400);
        editor->show();
    }

    SQLTextView *view() const { return editor->textView(); }

    // Lets colouring that an edit left for later finish; false if it never does.
    bool coloured(int timeoutMs = 30000) const
    {
        QDeadlineTimer deadline(timeoutMs);
        while (editor->isColouringPending() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return !editor->isColouringPending();
    }

    // The role whose colour the character at `position` shows, or "text" for none.
    QString roleAt(int position) const
    {
        const QTextBlock block = editor->document()->findBlock(position);
        const int offset = position - block.position();
        QColor shown;
        for (const QTextLayout::FormatRange &range : block.layout()->formats()) {
            if (offset >= range.start && offset < range.start + range.length && range.format.hasProperty(QTextFormat::ForegroundBrush))
                shown = range.format.foreground().color();
        }
        if (!shown.isValid())
            return QStringLiteral("text");
        using Role = SQLHighlighter::Role;
        const std::pair<Role, const char *> roles[] = {{Role::keyword, "keyword"}, {Role::function, "function"},
                                                       {Role::string, "string"},   {Role::number, "number"},
                                                       {Role::comment, "comment"}, {Role::backtickName, "name"}};
        for (const auto &[role, name] : roles) {
            if (SQLHighlighter::colorFor(role, view()->palette()) == shown)
                return QString::fromLatin1(name);
        }
        return QStringLiteral("unknown ") + shown.name(QColor::HexArgb);
    }

    // The one role of every character of text[from, from + length), or a list of them all.
    QString roleOf(int from, int length) const
    {
        QStringList roles;
        for (int i = from; i < from + length; ++i) {
            const QString role = roleAt(i);
            if (roles.isEmpty() || roles.last() != role)
                roles.append(role);
        }
        return roles.join(QLatin1Char('+'));
    }

    // Puts the caret (and the anchor, for a selection) at positions in the text.
    void select(int anchor, int position)
    {
        QTextCursor cursor(editor->document());
        cursor.setPosition(anchor);
        cursor.setPosition(position, QTextCursor::KeepAnchor);
        view()->setTextCursor(cursor);
    }

    bool listShown() const { return editor->completer()->popup()->isVisible(); }

    std::unique_ptr<SQLEditor> editor;
};
