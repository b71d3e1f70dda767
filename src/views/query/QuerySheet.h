#pragma once

#include <QDialog>
#include <QList>
#include <QUuid>

#include <optional>

class QFont;
class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QStackedWidget;

// The keyboard of the query workspace's sheets: Escape cancels (QDialog's own), Ctrl+Return
// submits, and plain Return presses nothing, since no button of these sheets is a default.
class QuerySheet : public QDialog {
    Q_OBJECT

public:
    using QDialog::QDialog;

protected:
    // Ctrl+Return / Ctrl+Enter; does nothing unless the sheet has a primary action.
    virtual void submit() {}
    void keyPressEvent(QKeyEvent *event) override;

    // A read-only, selectable box of monospaced text (SQL, cell values): plain text by nature.
    static QPlainTextEdit *textBox(const QString &text, QWidget *parent);
    // A label of text from data or of the sheet's own wording, never read as markup.
    static QLabel *plainLabel(const QString &text, QWidget *parent, int pixels, QFont::Weight weight,
                              bool secondary);
    static QFrame *verticalDivider(QWidget *parent);
    // Asks "<title>" / "This cannot be undone." through the prompter; true on "Delete".
    static bool confirmDeletion(QWidget *parent, const QString &title);

    // The list column of the history and saved-query sheets: a header with the title, a count
    // line and room for buttons, a divider, the filter field, and a stack of the list (added by
    // the sheet) over the empty-state text.
    struct ListPane {
        QWidget *pane = nullptr;
        QHBoxLayout *headerButtons = nullptr;
        QLabel *count = nullptr;
        QLineEdit *filter = nullptr;
        QStackedWidget *stack = nullptr;
        QLabel *empty = nullptr;
    };
    static ListPane listPane(QWidget *parent, int width, const QString &title, const QString &filterPlaceholder);

    // The item a list sheet's detail shows: the selected one, looked up among all items (the
    // filter may hide it), else the first item the filter shows.
    template <typename Item>
    static std::optional<Item> shownItem(const QList<Item> &all, const QList<Item> &filtered,
                                         const std::optional<QUuid> &selectedID)
    {
        if (!selectedID)
            return filtered.isEmpty() ? std::nullopt : std::optional<Item>(filtered.first());
        return itemWithID(all, *selectedID);
    }

    template <typename Item>
    static std::optional<Item> itemWithID(const QList<Item> &all, const QUuid &id)
    {
        for (const Item &item : all)
            if (item.id == id)
                return item;
        return std::nullopt;
    }

    template <typename Item>
    static std::optional<QUuid> firstID(const QList<Item> &all)
    {
        return all.isEmpty() ? std::nullopt : std::optional<QUuid>(all.first().id);
    }

    // When the number of items changes (and on the first showing, `knownCount` -1), nothing
    // selected selects the first item; a selection is never replaced.
    template <typename Item>
    static void selectFirstOnNewCount(const QList<Item> &all, qsizetype &knownCount, std::optional<QUuid> &selectedID)
    {
        if (all.size() == knownCount)
            return;
        knownCount = all.size();
        if (!selectedID)
            selectedID = firstID(all);
    }
};
