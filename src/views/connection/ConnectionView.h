#pragma once

#include "models/SavedConnection.h"
#include "viewmodel/Task.h"
#include "views/connection/ConnectionDrag.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class AppViewModel;
class ConnectionProbe;
class InlineHelpButton;
class NewGroupSheet;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QToolButton;
class SavedConnectionList;

// The screen of a workspace tab that has no open database: the saved SQLite files on the
// left (groups, colours, drag and drop), and on the right a form for one local or remote
// file with its safety options and the actions Test, Save, Open and Create.
//
// Test and Create work on temporary services of their own (ConnectionProbe); Open and a successful
// Create end in the tab's AppViewModel::connectTo. Alerts, confirmations, file panels and
// the "New Group" sheet all go through Prompter.
class ConnectionView : public QWidget {
    Q_OBJECT

public:
    // Where a group made in the "New Group" prompt goes: only into the group list, or also
    // into the form's record.
    enum class NewGroupTarget { sidebar, draft };

    explicit ConnectionView(AppViewModel *vm, QWidget *parent = nullptr);
    ~ConnectionView() override;

    // Tells whether any workspace tab has the file at a path open. Creating a database never
    // replaces such a file. Without one, no file counts as open.
    void setIsPathOpen(std::function<bool(const QString &path)> isPathOpen);

    // ---- State ----
    const SavedConnection &draft() const { return m_draft; }
    const std::optional<SavedConnection> &selectedSaved() const { return m_selectedSaved; }
    const std::optional<QString> &testResult() const { return m_testResult; }
    bool isTestingConnection() const { return m_isTestingConnection; }
    bool isCreatingDatabase() const { return m_isCreatingDatabase; }
    std::optional<QString> hoveredDropTarget() const;
    SavedConnectionList *savedConnectionsList() const { return m_list; }

    // ---- Shared operations ----
    // An empty form with a new record; nothing selected, no outcome line.
    void resetToNewConnection();
    // Reloads the selected record, and the form with it, from the stored list (unsaved edits
    // are dropped); an empty form when it is no longer stored.
    void refreshSelectionFromStore();
    void deleteSavedConnection(const SavedConnection &connection);
    void beginNewGroup(NewGroupTarget target);

    // ---- The list's actions ----
    void selectConnection(const SavedConnection &connection);
    // Double click: selects and opens, unless the tab is loading or a test runs.
    void openSavedConnection(const SavedConnection &connection);
    // Saves a copy named "<name> Copy" (or "… Copy 2", …) and selects it.
    void duplicateConnection(const SavedConnection &connection);
    void removeFromGroup(const SavedConnection &connection);
    // Ask for confirmation first; the question comes once the current event is handled.
    void requestConnectionDelete(const SavedConnection &connection);
    void requestGroupDelete(const QString &group);
    // A drop within the list: a group lands before the target's group, a connection joins it.
    void applyDroppedPayload(const ConnectionDrag::Payload &payload, const std::optional<QString> &targetGroup);

    // ---- The form's actions ----
    // Opens a temporary service on the form's record under the time limit and shows the
    // outcome line; the tab stays as it is.
    Task<> testConnection();
    // Stores the form's record (a blank name becomes the file name, an empty schema "main")
    // and selects it.
    SavedConnection saveDraft();
    void openDraft();
    void chooseDatabaseFile();
    void chooseIdentityFile();
    // Asks where to create a new database, then creates it there.
    void chooseCreateLocation();
    // Creates an empty database at the path through a temporary file in the same folder;
    // an existing file is replaced only when `replaceConfirmed`. Then saves and opens it.
    Task<> createDatabase(QString path, bool replaceConfirmed);

    // The limit of the connection test; tests lower it so a time-out takes a moment.
    static void setTestTimeLimitForTesting(double seconds);
    // The file types the create panel offers: sqlite, sqlite3 and db.
    static QStringList databaseNameFilters();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // Building (ConnectionViewForm.cpp)
    QWidget *buildColumn();
    QWidget *buildFormArea();
    QWidget *buildHeader();
    QWidget *buildBody();
    QWidget *buildFooter();
    QWidget *buildSafetySection();
    QWidget *fieldRow(const QString &title, QWidget *content, QWidget *buddy);
    void connectFormEdits();
    void showColorPicker();
    void showGroupPicker();

    // Following the state (ConnectionViewUpdates.cpp)
    void refreshColors();
    void updateForm();
    void updateList();
    void updateEnabledStates();
    void updateCardHeight();
    void updateColumnWidth();

    // Dialogs (ConnectionView.cpp)
    void showConnectionDeleteConfirmation();
    void showGroupDeleteConfirmation();
    void addNewGroup(const QString &name);
    void showRowMenu(const SavedConnection &connection, const QPoint &globalPosition);

    bool isPathOpen(const QString &path) const;

    QPointer<AppViewModel> m_vm;
    // Runs the tests and creations; their remote waits are cut short if the screen goes.
    std::unique_ptr<ConnectionProbe> m_probe;
    std::function<bool(const QString &)> m_isPathOpen;

    SavedConnection m_draft;
    std::optional<SavedConnection> m_selectedSaved;
    bool m_isTestingConnection = false;
    bool m_isCreatingDatabase = false;
    std::optional<QString> m_testResult;
    NewGroupTarget m_newGroupTarget = NewGroupTarget::draft;
    QPointer<NewGroupSheet> m_newGroupSheet;
    std::optional<SavedConnection> m_pendingConnectionDelete;
    std::optional<QString> m_pendingGroupDelete;
    bool m_updatingForm = false;

    // Saved-connections column
    QWidget *m_column = nullptr;
    QLabel *m_savedCountLabel = nullptr;
    QToolButton *m_newGroupButton = nullptr;
    QToolButton *m_newFileButton = nullptr;
    SavedConnectionList *m_list = nullptr;

    // Form
    QWidget *m_formArea = nullptr;
    QWidget *m_card = nullptr;
    QLabel *m_headerIcon = nullptr;
    QLabel *m_headerSubtitle = nullptr;
    QLabel *m_fileBadge = nullptr;
    QScrollArea *m_bodyScroll = nullptr;
    QLineEdit *m_nameField = nullptr;
    QToolButton *m_colorButton = nullptr;
    QPushButton *m_groupButton = nullptr;
    QLabel *m_groupIcon = nullptr;
    QLabel *m_groupText = nullptr;
    QLabel *m_groupChevron = nullptr;
    QToolButton *m_newGroupFormButton = nullptr;
    QPushButton *m_localButton = nullptr;
    QPushButton *m_remoteButton = nullptr;
    QWidget *m_localRows = nullptr;
    QLineEdit *m_pathField = nullptr;
    QPushButton *m_chooseFileButton = nullptr;
    QPushButton *m_createButton = nullptr;
    QWidget *m_remoteRows = nullptr;
    QLineEdit *m_hostField = nullptr;
    QLineEdit *m_portField = nullptr;
    QLineEdit *m_userField = nullptr;
    QLineEdit *m_identityField = nullptr;
    QToolButton *m_clearIdentityButton = nullptr;
    QPushButton *m_chooseIdentityButton = nullptr;
    QLineEdit *m_remotePathField = nullptr;
    QLabel *m_remoteNote = nullptr;
    QLabel *m_safetyHeading = nullptr;
    QCheckBox *m_readOnlyBox = nullptr;
    InlineHelpButton *m_readOnlyHelp = nullptr;
    QCheckBox *m_safeguardsBox = nullptr;
    InlineHelpButton *m_safeguardsHelp = nullptr;
    QSpinBox *m_rowLimitBox = nullptr;
    QWidget *m_outcomeRow = nullptr;
    QLabel *m_outcomeIcon = nullptr;
    QLabel *m_outcomeText = nullptr;
    QPushButton *m_testButton = nullptr;
    QWidget *m_spinner = nullptr;
    QPushButton *m_saveButton = nullptr;
    QPushButton *m_openButton = nullptr;
    QPointer<QFrame> m_colorPopover;
    QPointer<QFrame> m_groupPopover;
    QList<QLabel *> m_secondaryLabels;
};
