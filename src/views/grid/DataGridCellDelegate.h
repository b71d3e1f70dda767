#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPointer>
#include <QStyledItemDelegate>

#include <functional>

// Draws the grid's cells (row numbers, texts, "NULL", the cell selection) and runs the inline
// editor: Return, Enter, Tab and Backtab commit, Escape abandons, focus leaving the field commits.
class DataGridCellDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit DataGridCellDelegate(QObject *parent = nullptr);

    // Whether the grid still has an inline edit open; a closing editor without one commits nothing.
    std::function<bool()> hasActiveEdit;
    // Commit the editor's text for the grid's active inline edit.
    std::function<void(const QString &text)> commitEdit;
    // Abandon the grid's active inline edit.
    std::function<void()> abortEdit;

    // Ends the open editor, committing its text or not, as its own keys would.
    void finishCurrentEditor(bool commit);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

protected:
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    // A font with what drawing a cell needs to know of it, measured once.
    struct TextFont {
        explicit TextFont(const QFont &font);
        QFont font;
        QFontMetrics metrics;
        int ellipsisAdvance = 0;
        int widestAsciiAdvance = 0;
        int widestDigitAdvance = 0;
        bool fixedPitch = false;
    };

    // The text cut to the width, ending in an ellipsis when it was cut.
    static QString fittedText(const TextFont &font, const QString &text, int width);
    void finishEditing(QLineEdit *editor, bool commit);

    mutable QPointer<QLineEdit> m_currentEditor;
    TextFont m_cellFont;
    TextFont m_rowNumberFont;
};
