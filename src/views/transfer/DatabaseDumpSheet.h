#pragma once

#include "models/DatabaseDumpObject.h"
#include "models/DatabaseDumpOptions.h"
#include "models/DatabaseDumpProgress.h"
#include "viewmodel/Task.h"
#include "views/transfer/StatusLine.h"
#include "views/transfer/TransferSheet.h"

#include <QHash>
#include <QPointer>

#include <optional>
#include <vector>

class AppViewModel;
class DumpObjectListModel;
class QCheckBox;
class QLabel;
class QListView;
class QProgressBar;
class QPushButton;

// "Export SQL": the user picks tables and views of the schema and what the dump carries; the
// tab's database service writes the file while the sheet shows the run's progress. Closes on
// success; a failure stays in the status card with the choices as they were.
class DatabaseDumpSheet : public TransferSheet {
    Q_OBJECT

public:
    explicit DatabaseDumpSheet(AppViewModel &vm, QWidget *parent = nullptr);
    ~DatabaseDumpSheet() override;

    QList<DatabaseDumpObject> availableObjects() const { return m_available; }
    QList<DatabaseDumpObject> selectedObjects() const;
    bool allVisibleObjectsSelected() const;
    QString modeSummary() const;
    bool isExporting() const { return m_isExporting; }
    std::optional<DatabaseDumpProgress> exportProgress() const { return m_exportProgress; }
    std::optional<QString> errorMessage() const { return m_errorMessage; }
    // The schema the sheet works on: the selected one, else "main".
    QString schema() const;

    void toggleAllVisibleObjects();
    void setObjectSelected(const DatabaseDumpObject &object, bool selected);
    void exportDump();

    QCheckBox *createStatementsToggle() const { return m_createToggle; }
    QCheckBox *dataToggle() const { return m_dataToggle; }
    QCheckBox *viewsToggle() const { return m_viewsToggle; }
    QCheckBox *triggersToggle() const { return m_triggersToggle; }
    QPushButton *selectAllButton() const { return m_selectAll; }
    QPushButton *exportButton() const { return m_exportButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    QListView *objectList() const { return m_list; }
    QLabel *objectCountLabel() const { return m_objectCount; }
    QLabel *modeLabel() const { return m_mode; }
    QLabel *selectionCountLabel() const { return m_selectionCount; }
    QLabel *emptyListLabel() const { return m_emptyList; }
    StatusLine *statusLine() const { return m_status; }
    QProgressBar *progressBar() const { return m_progress; }
    QLabel *progressDetail() const { return m_progressDetail; }
    QLabel *progressCount() const { return m_progressCount; }

signals:
    // After every load of the object list, successful or not. The first load starts once the
    // event loop runs, so a listener connected right after construction hears it.
    void objectsLoaded();

private:
    Task<> loadObjects();
    Task<> runExport(QString schema, QList<DatabaseDumpObject> objects, DatabaseDumpOptions options, QString path);
    void showProgress(quint64 run, const DatabaseDumpProgress &progress);
    void optionsChanged();
    void showVisibleObjects();
    void choose(int position, bool chosen);
    qsizetype selectedVisibleCount() const;
    void refresh();
    void schemaMaybeChanged();

    QPointer<AppViewModel> m_vm;
    DatabaseDumpOptions m_options;
    QList<DatabaseDumpObject> m_available;
    // One flag per available object, hidden ones included, so a hidden view keeps its choice.
    std::vector<char> m_chosen;
    qsizetype m_chosenCount = 0;
    QHash<QString, int> m_positionByID;
    bool m_isExporting = false;
    std::optional<DatabaseDumpProgress> m_exportProgress;
    std::optional<QString> m_errorMessage;
    QString m_loadedSchema;
    quint64 m_loadRun = 0;
    quint64 m_exportRun = 0;

    DumpObjectListModel *m_model = nullptr;
    QCheckBox *m_createToggle = nullptr;
    QCheckBox *m_dataToggle = nullptr;
    QCheckBox *m_viewsToggle = nullptr;
    QCheckBox *m_triggersToggle = nullptr;
    QPushButton *m_selectAll = nullptr;
    QPushButton *m_exportButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QListView *m_list = nullptr;
    QLabel *m_objectCount = nullptr;
    QLabel *m_mode = nullptr;
    QLabel *m_selectionCount = nullptr;
    QLabel *m_emptyList = nullptr;
    StatusLine *m_status = nullptr;
    QWidget *m_progressBlock = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_progressDetail = nullptr;
    QLabel *m_progressCount = nullptr;
};
