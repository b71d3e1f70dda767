#pragma once

#include "viewmodel/Outcome.h"
#include "viewmodel/Task.h"
#include "views/structure/StructureSheet.h"

#include <QPointer>

#include <functional>
#include <optional>

class AppViewModel;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

// Adds one column: name, declared type (free text or a preset), Allow NULL and a default SQL
// value. The sheet closes when the change was made and otherwise shows why in its banner.
class AddColumnSheet : public StructureSheet {
    Q_OBJECT

public:
    using AddAction = std::function<Task<ChangeOutcome>(QString name, QString type, bool isNullable,
                                                        std::optional<QString> defaultValue)>;

    static const QStringList typePresets;

    AddColumnSheet(AppViewModel *vm, const QString &tableName, AddAction onAdd, QWidget *parent = nullptr);

    QLineEdit *nameField() const { return m_name; }
    QLineEdit *typeField() const { return m_type; }
    QCheckBox *allowNullBox() const { return m_allowNull; }
    QLineEdit *defaultField() const { return m_default; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *cancelButton() const { return m_cancel; }
    QToolButton *presetsButton() const { return m_presets; }

    bool canAdd() const;
    Task<> submit();

protected:
    void heldChanged() override;
    void bannerChanged(bool shown) override;

private:
    void updateState();

    AddAction m_onAdd;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_type = nullptr;
    QToolButton *m_presets = nullptr;
    QCheckBox *m_allowNull = nullptr;
    QLineEdit *m_default = nullptr;
    QLabel *m_note = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_cancel = nullptr;
};
