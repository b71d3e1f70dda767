#pragma once

#include "models/ColumnInfo.h"
#include "viewmodel/Outcome.h"
#include "views/common/EditingSheet.h"

#include <functional>
#include <optional>

class AppViewModel;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

// The single-value editor: one cell's text in a large monospaced editor with the "Format" menu
// of value tools. It stores nothing itself; "Save Changes" hands the text to the submit
// callback and closes when that answers true. A save of text the user left as it was (also
// after undoing every change) writes nothing and just closes, so a value is never rewritten by
// the round trip through the editor. Tool failures go to the view model's error text, which
// the banner shows.
class FocusedCellEditorSheet : public EditingSheet {
    Q_OBJECT

public:
    // Answers done when the value was stored.
    using SubmitCallback = std::function<Task<Outcome<>>(QString value)>;

    FocusedCellEditorSheet(AppViewModel *vm, const QString &title, const QString &subtitle, ColumnInfo column,
                           QString initialValue, SubmitCallback onSubmit, QWidget *parent = nullptr);

    // Marks the initial value as SQL NULL: the empty editor shows the "NULL" placeholder.
    void setShowsNull(bool isNull);

    // The text as a save would hand it over: the initial value exactly while the user changed
    // nothing, else the initial value with only the span the user changed replaced, so every
    // character the editor's document rewrote outside it (line breaks, its frame marks U+FDD0
    // and U+FDD1) stays as it was. A text the editor cannot hold in full is shown read-only.
    QString value() const;
    // Whether the text differs from the loaded value by an edit that was not undone.
    bool isTouched() const;
    // What "Save Changes" does: nothing while a save runs; closes without a write when untouched.
    Task<> submit() override;
    // Runs one entry of the "Format" menu by its title ("Format JSON", …, "Format TSV").
    void runTool(const QString &title);

    QPlainTextEdit *editor() const { return m_editor; }
    QToolButton *formatButton() const { return m_formatButton; }
    QMenu *formatMenu() const { return m_formatMenu; }
    QPushButton *saveButton() const { return m_saveButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    // The error banner; visible while the view model holds an error text.
    QWidget *errorBanner() const { return m_banner; }
    QLabel *errorText() const { return m_bannerText; }
    // Why the editor is read-only, under it, for a text it cannot hold in full; null otherwise.
    QLabel *note() const { return m_note; }

protected:
    void updateControls() override;

private:
    ColumnInfo m_column;
    QString m_initialValue;
    // The editor's text right after the initial value was put in, which edits are compared with.
    QString m_shown;
    SubmitCallback m_onSubmit;

    QPlainTextEdit *m_editor = nullptr;
    QToolButton *m_formatButton = nullptr;
    QMenu *m_formatMenu = nullptr;
    QPushButton *m_saveButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QWidget *m_banner = nullptr;
    QLabel *m_bannerText = nullptr;
    QLabel *m_note = nullptr;
};
