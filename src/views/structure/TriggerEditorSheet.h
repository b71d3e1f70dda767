#pragma once

#include "models/DatabaseObjectInfo.h"
#include "viewmodel/Outcome.h"
#include "viewmodel/Task.h"
#include "views/structure/StructureSheet.h"

#include <QPointer>

#include <functional>
#include <optional>

class AppViewModel;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// Writes a new trigger from the starter template, or changes the statement of an existing one.
// It closes when the save was made and otherwise shows why in its banner.
class TriggerEditorSheet : public StructureSheet {
    Q_OBJECT

public:
    // Editing names the trigger and its current definition; creating names neither.
    struct Mode {
        std::optional<DatabaseObjectInfo> object;
        QString definition;
        bool isEdit() const { return object.has_value(); }
    };
    using SaveAction = std::function<Task<ChangeOutcome>(QString name, QString definition)>;

    static constexpr int plainHeight = 520;
    static constexpr int bannerHeight = 592;

    TriggerEditorSheet(AppViewModel *vm, const Mode &mode, SaveAction onSave, QWidget *parent = nullptr);

    QLineEdit *nameField() const { return m_name; }
    QPlainTextEdit *definitionEditor() const { return m_definition; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *resetTemplateButton() const { return m_reset; }

    bool canSave() const;
    Task<> save();
    void resetTemplate();

protected:
    void heldChanged() override;
    void bannerChanged(bool shown) override;

private:
    void updateState();

    Mode m_mode;
    SaveAction m_onSave;
    bool m_hasDefinition = false;
    QLineEdit *m_name = nullptr;
    QPlainTextEdit *m_definition = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_reset = nullptr;
};
