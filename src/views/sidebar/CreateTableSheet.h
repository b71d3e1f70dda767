#pragma once

#include "viewmodel/Outcome.h"

#include "views/common/WorkspaceSheet.h"

#include <QPointer>

#include <functional>

class AppViewModel;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QWidget;

// The "New Table" sheet: a table name and one first column (name, type, primary key, auto
// increment). It does no database work itself: "Create Table" hands the five values, as
// typed, to its create callback and closes when the callback reports that the table was
// created; otherwise it stays open and shows the view model's error text in its banner.
class CreateTableSheet : public WorkspaceSheet {
    Q_OBJECT

public:
    // Resolves to done when the table was created.
    using CreateCallback = std::function<Task<ChangeOutcome>(QString name, QString columnName, QString columnType,
                                                             bool isPrimaryKey, bool isAutoIncrement)>;

    CreateTableSheet(AppViewModel *vm, const QString &database, CreateCallback onCreate, QWidget *parent = nullptr);

    // Name, column name and type each hold more than white space.
    bool isValid() const;
    // True from a press of "Create Table" until its callback has answered.
    bool isCreating() const { return m_isCreating; }
    // What "Create Table" does: nothing while invalid or while a create runs.
    Task<> create();

    QLineEdit *tableNameField() const { return m_tableName; }
    QLineEdit *columnNameField() const { return m_columnName; }
    QLineEdit *columnTypeField() const { return m_columnType; }
    QCheckBox *primaryKeyBox() const { return m_primaryKey; }
    QCheckBox *autoIncrementBox() const { return m_autoIncrement; }
    QToolButton *presetsButton() const { return m_presets; }
    QPushButton *createButton() const { return m_createButton; }
    // The error banner; visible while the view model holds an error text.
    QWidget *errorBanner() const { return m_banner; }
    QLabel *errorText() const { return m_bannerText; }

private:
    void updateCreateButton();
    void updateBanner();
    void setCreating(bool creating);

    QPointer<AppViewModel> m_vm;
    CreateCallback m_onCreate;
    bool m_isCreating = false;

    QLineEdit *m_tableName = nullptr;
    QLineEdit *m_columnName = nullptr;
    QLineEdit *m_columnType = nullptr;
    QCheckBox *m_primaryKey = nullptr;
    QCheckBox *m_autoIncrement = nullptr;
    QToolButton *m_presets = nullptr;
    QPushButton *m_createButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QWidget *m_banner = nullptr;
    QWidget *m_bannerDivider = nullptr;
    QLabel *m_bannerText = nullptr;
};
