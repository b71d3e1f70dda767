#pragma once

#include "viewmodel/Task.h"
#include "models/DatabaseImportProgress.h"
#include "views/transfer/StatusLine.h"
#include "views/transfer/TransferSheet.h"

#include <QPointer>

#include <optional>

class AppViewModel;
class ProgressPacer;
class QLabel;
class QProgressBar;
class QPushButton;

// "Import SQL": runs one SQL script file against the schema the tab works in, through the
// view model's import (backup, run, reload, status line). Closes itself on success; a failure
// stays in the sheet's status card.
class DatabaseImportSheet : public TransferSheet {
    Q_OBJECT

public:
    explicit DatabaseImportSheet(AppViewModel &vm, QWidget *parent = nullptr);

    std::optional<QString> selectedFile() const { return m_selectedFile; }
    std::optional<QString> errorMessage() const { return m_errorMessage; }
    bool canImport() const;

    void chooseFile();
    void startImport();

    QPushButton *fileButton() const { return m_fileButton; }
    QPushButton *importButton() const { return m_importButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    QProgressBar *progressBar() const { return m_progress; }
    QLabel *progressDetail() const { return m_progressDetail; }
    QLabel *byteCounts() const { return m_byteCounts; }
    // Paces the progress lines while an import counts its bytes.
    ProgressPacer *progressPacer() const { return m_progressPacer; }
    StatusLine *statusLine() const { return m_status; }
    QLabel *fileNameLabel() const { return m_fileName; }

private:
    Task<> runImport(QString database, QString path);
    void refresh();

    QPointer<AppViewModel> m_vm;
    std::optional<QString> m_selectedFile;
    std::optional<QString> m_errorMessage;
    bool m_running = false;

    QLabel *m_fileName = nullptr;
    QLabel *m_filePath = nullptr;
    QPushButton *m_fileButton = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_progressDetail = nullptr;
    QLabel *m_byteCounts = nullptr;
    ProgressPacer *m_progressPacer = nullptr;
    std::optional<DatabaseImportProgress> m_shownProgress;
    StatusLine *m_status = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QPushButton *m_importButton = nullptr;
};
