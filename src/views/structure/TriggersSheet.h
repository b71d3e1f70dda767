#pragma once

#include "models/DatabaseObjectInfo.h"
#include "views/structure/StructureSheet.h"
#include "views/structure/TriggerEditorSheet.h"

#include <QPointer>

class AppViewModel;
class QLabel;
class QListView;
class QProgressBar;
class QStackedLayout;
class QStandardItemModel;
class QToolButton;
class ReadOnlyCodeView;
class TrashRowDelegate;

// The triggers of one schema with the definition of the selected one. Every definition load
// is tagged with the selection it was started for: the shown text, and what Copy, "Export",
// "Open as SQL" and "Edit" act on, always belong to the selected trigger, and those buttons
// wait until its definition has arrived.
class TriggersSheet : public StructureSheet {
    Q_OBJECT

public:
    TriggersSheet(AppViewModel *vm, const QString &database, QWidget *parent = nullptr);

    QListView *triggerList() const { return m_list; }
    QStandardItemModel *triggerModel() const { return m_model; }
    TrashRowDelegate *rowDelegate() const { return m_delegate; }
    ReadOnlyCodeView *definitionView() const { return m_code; }
    QLabel *titleText() const { return m_selectedTitle; }
    QLabel *placeholderText() const { return m_emptyDetail; }
    QPushButton *newButton() const { return m_new; }
    QPushButton *doneButton() const { return m_done; }
    QPushButton *copyButton() const { return m_copy; }
    QPushButton *exportButton() const { return m_export; }
    QPushButton *openAsSQLButton() const { return m_openAsSQL; }
    QPushButton *editButton() const { return m_edit; }
    QToolButton *refreshButton() const { return m_refresh; }
    TriggerEditorSheet *editor() const { return m_editor; }

    std::optional<DatabaseObjectInfo> selectedObject() const { return m_selected; }
    // The definition of the selected trigger once it has arrived; empty until then.
    QString definitionText() const { return m_definition; }

    Task<> reloadObjects();
    void selectObject(const std::optional<DatabaseObjectInfo> &object);
    void copyDefinition();
    void exportDefinition();
    void openDefinitionAsSQL();
    void showEditor(bool edit);
    void confirmDrop(const DatabaseObjectInfo &object);

    // "Delete trigger <name>?"
    static QString dropMessage(const DatabaseObjectInfo &object);

protected:
    void heldChanged() override;

private:
    Task<> loadDefinition(quint64 run, DatabaseObjectInfo object);
    Task<> drop(DatabaseObjectInfo object);
    Task<ChangeOutcome> saveFromEditor(std::optional<DatabaseObjectInfo> replaced, QString name, QString definition);
    void showObjects();
    void updateDetail();
    void showExportError(const QString &message);

    QPointer<AppViewModel> m_vm;
    QString m_database;
    QList<DatabaseObjectInfo> m_objects;
    std::optional<DatabaseObjectInfo> m_selected;
    QString m_definition;
    bool m_hasDefinition = false;
    std::optional<QString> m_loadError;
    bool m_loadingObjects = false;
    bool m_loadingDefinition = false;
    quint64 m_objectsRun = 0;
    quint64 m_definitionRun = 0;

    QListView *m_list = nullptr;
    QStandardItemModel *m_model = nullptr;
    TrashRowDelegate *m_delegate = nullptr;
    QStackedLayout *m_listStack = nullptr;
    QLabel *m_emptyList = nullptr;
    QStackedLayout *m_detailStack = nullptr;
    ReadOnlyCodeView *m_code = nullptr;
    QLabel *m_emptyDetail = nullptr;
    QLabel *m_selectedTitle = nullptr;
    QLabel *m_selectedKind = nullptr;
    QPushButton *m_new = nullptr;
    QPushButton *m_done = nullptr;
    QPushButton *m_copy = nullptr;
    QPushButton *m_export = nullptr;
    QPushButton *m_openAsSQL = nullptr;
    QPushButton *m_edit = nullptr;
    QToolButton *m_refresh = nullptr;
    QPointer<TriggerEditorSheet> m_editor;
};
