#pragma once

#include "models/ColumnInfo.h"
#include "viewmodel/Outcome.h"
#include "views/common/EditingSheet.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

class AppViewModel;
class QLabel;
class QPushButton;
class QScrollArea;

// How a field the user did not change reaches the validator and the submit callback.
enum class RowEditorUntouchedFields {
    handedBack, // exactly as loaded
    leftOut,    // absent from the values (so also from validation)
};

struct RowEditorOptions {
    RowEditorUntouchedFields untouched = RowEditorUntouchedFields::handedBack;
    // Column names shown read-only and left out of the values.
    QSet<QString> readOnlyFields;
    // Column names whose loaded value is SQL NULL: seeded empty (as the caller's values give
    // them) and shown under the "NULL" placeholder, so they differ from the text NULL and ''.
    QSet<QString> nullFields;
    // Why a read-only field cannot be edited, shown under it, by column name.
    QMap<QString, QString> fieldNotes;
};

// The form of one table row: one card per editable column (every column but auto-increment
// ones), seeded from the given values, else the column's default text, else empty. It never
// touches the database: "submit" validates the values with the caller's validator, shows its
// messages under their fields and, when there are none, hands the values to the caller's submit
// callback, closing when that answers true. A field the user did not change reaches both
// exactly as it was loaded, or, when the caller asks for it (a new row), not at all, so the
// engine fills in the column's default; only the fields the user changed are held to the
// validator's messages, so a stored value of an odd form never blocks a save. Cut page cells
// must be read whole before they seed a field. Read-only fields (cells the page shows only as a BLOB
// placeholder) are shown but never handed back. Date and time columns get a picker while their
// text reads as such; any other text stays in an editable field, never replaced by a made-up
// moment. A field seeded with a value shows the "NULL" placeholder only where empty means NULL:
// a NULL left alone, or a value a save would turn into NULL by emptying it; '' shows empty. A
// generated column is never written: shown read-only when the row gives its value, else left
// out.
class RowEditorSheet : public EditingSheet {
    Q_OBJECT

public:
    using Values = QMap<QString, QString>;
    // One message per failing column name; empty when the values are valid.
    using Validator = std::function<Values(const Values &values)>;
    // Answers done when the row was written.
    using SubmitCallback = std::function<Task<Outcome<>>(Values values)>;

    using UntouchedFields = RowEditorUntouchedFields;
    using Options = RowEditorOptions;

    RowEditorSheet(AppViewModel *vm, const QString &title, const QString &subtitle, const QString &submitLabel,
                   QList<ColumnInfo> columns, Values initialValues, std::optional<QString> initialScrollField,
                   Validator validate, SubmitCallback onSubmit, Options options = {}, QWidget *parent = nullptr);
    ~RowEditorSheet() override;

    // The columns that get a card: all but those whose extra text names auto increment.
    static QList<ColumnInfo> editableFields(const QList<ColumnInfo> &columns);
    // The editable field to bring into view first for the named column: that field itself,
    // else the first editable one after the column, else the nearest before it; the first
    // field for a name no column has; none without a name or without editable fields.
    static std::optional<QString> initialScrollTarget(const QList<ColumnInfo> &columns,
                                                      const std::optional<QString> &field);
    // The text of a date or time field as its picker reads it: the column kind's form, or it
    // without seconds for date-times and times; none for any other text.
    static std::optional<QDateTime> parseDateInput(const QString &text, const QString &type);

    // The values a submission would hand over now, and the fields the user changed.
    Values values() const;
    QSet<QString> touchedFields() const;
    // The current messages of the last validation, by column name.
    Values validationErrors() const;
    // What the submit button does: nothing while a submission runs or without editable fields.
    Task<> submit() override;

    // The field's input: a QLineEdit, a QPlainTextEdit, or for a date or time column the row
    // holding its picker (a QDateTimeEdit), its text field (shown while the picker cannot read
    // the text) and its buttons; null for a name without a card.
    QWidget *fieldInput(const QString &field) const;
    QLabel *fieldError(const QString &field) const;
    // The note under a read-only field; null without one.
    QLabel *fieldNote(const QString &field) const;
    QWidget *fieldCard(const QString &field) const;
    // The column scrolled into view when the sheet was shown.
    std::optional<QString> scrollTarget() const { return m_scrollTarget; }
    QScrollArea *scrollArea() const { return m_scroll; }
    QPushButton *submitButton() const { return m_submitButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    QWidget *errorBanner() const { return m_banner; }
    QLabel *errorText() const { return m_bannerText; }

protected:
    void firstShown() override;
    void updateControls() override;

private:
    struct Field;
    Field *field(const QString &name) const;
    QWidget *buildInput(Field *field);
    QWidget *buildDateInput(Field *field);
    void setFieldText(Field *field, const QString &text);
    void showDateText(Field *field);
    static QString placeholderOf(const Field *field);
    void changed(Field *field);
    void scrollToTarget();

    Validator m_validate;
    SubmitCallback m_onSubmit;
    Options m_options;
    QList<Field *> m_fields;
    Values m_validationErrors;
    std::optional<QString> m_scrollTarget;

    QScrollArea *m_scroll = nullptr;
    QPushButton *m_submitButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QWidget *m_banner = nullptr;
    QLabel *m_bannerText = nullptr;
};
