#pragma once

#include "models/CSVImportOptions.h"
#include "models/CSVImportProgress.h"
#include "models/CSVImportResult.h"
#include "models/ColumnInfo.h"
#include "models/SidebarItem.h"
#include "viewmodel/Task.h"
#include "views/transfer/CSVImportAnalysis.h"
#include "views/transfer/StatusLine.h"
#include "views/transfer/TransferSheet.h"

#include <QHash>
#include <QMap>
#include <QPointer>
#include <QSet>

#include <memory>
#include <optional>

class AppViewModel;
class CSVMappingModel;
class CSVPreviewModel;
class ProgressPacer;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QModelIndex;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableView;

// "Import CSV": parses a CSV file away from the GUI thread, maps its columns onto the columns
// of the table the sheet was opened for, shows warnings and a preview, and imports the rows
// in batches into that table. It stays open after an import; the user closes it.
class TableCSVImportSheet : public TransferSheet {
    Q_OBJECT

public:
    // Longest text shown of one cell or sample; a field of megabytes is cut for display only.
    static constexpr qsizetype shownTextLimit = 2000;
    static constexpr int previewRowLimit = 8;

    TableCSVImportSheet(AppViewModel &vm, SidebarItem table, QWidget *parent = nullptr);
    ~TableCSVImportSheet() override;

    const SidebarItem &table() const { return m_table; }
    const CSVImportOptions &options() const { return m_options; }
    const QMap<int, QString> &mappings() const { return m_mappings; }
    std::optional<QString> selectedFile() const { return m_selectedFile; }
    std::optional<QString> errorMessage() const { return m_errorMessage; }
    std::optional<CSVImportResult> latestImportResult() const { return m_latestResult; }
    bool isParsingFile() const { return m_isParsing; }
    const QList<ColumnInfo> &tableColumns() const { return m_columns; }

    // Derived values, read from the analysis made when the file was parsed.
    QStringList headerNames() const;
    qsizetype dataRowCount() const;
    QList<QStringList> previewRows() const;
    QSet<QString> duplicateTargets() const;
    QStringList importWarnings() const;
    QList<ColumnInfo> mappedColumns() const;
    bool canImport() const;
    QString sampleValue(int index) const;
    std::optional<QString> targetBadges(int index) const;
    std::optional<ColumnInfo> targetColumn(int index) const;
    static QString normalisedName(const QString &name);

    void autoMap();
    void chooseFile();
    // Sets the target of one CSV column; the empty text skips it.
    void setTarget(int index, const QString &target);
    void setFirstRowIsHeader(bool on);
    void startImport();
    // Shows the outcome of parsing `path`, as the end of the sheet's own parse does.
    void showParsedFile(const QString &path, const CSVImportAnalysis &parsed);

    QPushButton *autoMapButton() const { return m_autoMapButton; }
    QPushButton *fileButton() const { return m_fileButton; }
    QPushButton *importButton() const { return m_importButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    QCheckBox *headerToggle() const { return m_headerToggle; }
    QCheckBox *trimToggle() const { return m_trimToggle; }
    QComboBox *duplicatePicker() const { return m_duplicatePicker; }
    QSpinBox *batchSizeStepper() const { return m_batchSize; }
    QLabel *footerTarget() const { return m_footerTarget; }
    QLabel *fileNameLabel() const { return m_fileName; }
    // The status card's lines, top to bottom, as shown.
    QStringList statusTexts() const;
    QList<QLabel *> warningLabels() const { return m_warningLabels; }
    QTableView *previewTable() const { return m_preview; }
    QLabel *previewEmptyLabel() const { return m_previewEmpty; }
    QTableView *mappingView() const { return m_mappingView; }
    CSVMappingModel *mappingModel() const { return m_mappingModel; }
    // Paces the status card while an import counts its rows.
    ProgressPacer *statusPacer() const { return m_statusPacer; }

signals:
    // The parse of the chosen file ended, with a document or an error.
    void parseFinished();
    void importFinished();

private:
    Task<> loadColumns();
    Task<> parseSelectedFile(QString path);
    Task<> runImport();
    void readColumns();
    void openTargetPicker(const QModelIndex &cell);
    void refresh();
    void refreshControls();
    void refreshMappingRows();
    void refreshPreview();
    void refreshStatus();
    void refreshWarnings();
    void scrollToTopLater();
    QString shownText(const QString &text) const;
    // Between the parts of a target column's description.
    static QString bullet();

    QPointer<AppViewModel> m_vm;
    SidebarItem m_table;
    std::optional<QString> m_selectedFile;
    std::shared_ptr<const CSVImportAnalysis> m_analysis;
    CSVImportOptions m_options;
    QMap<int, QString> m_mappings;
    std::optional<QString> m_errorMessage;
    bool m_isParsing = false;
    bool m_running = false;
    std::optional<CSVImportResult> m_latestResult;
    QList<ColumnInfo> m_columns;
    quint64 m_parseRun = 0;

    QPushButton *m_autoMapButton = nullptr;
    QLabel *m_fileName = nullptr;
    QLabel *m_filePath = nullptr;
    QWidget *m_parsingIndicator = nullptr;
    QPushButton *m_fileButton = nullptr;
    QCheckBox *m_headerToggle = nullptr;
    QCheckBox *m_nullToggle = nullptr;
    QCheckBox *m_trimToggle = nullptr;
    QComboBox *m_duplicatePicker = nullptr;
    QLabel *m_duplicateDescription = nullptr;
    QSpinBox *m_batchSize = nullptr;
    QProgressBar *m_progress = nullptr;
    QList<StatusLine *> m_statusLines;
    ProgressPacer *m_statusPacer = nullptr;
    std::optional<CSVImportProgress> m_shownProgress;
    QWidget *m_warningsCard = nullptr;
    QList<QLabel *> m_warningLabels;
    QLabel *m_mappingEmpty = nullptr;
    QTableView *m_mappingView = nullptr;
    CSVMappingModel *m_mappingModel = nullptr;
    QPointer<QMenu> m_targetPicker;
    QTableView *m_preview = nullptr;
    CSVPreviewModel *m_previewModel = nullptr;
    QLabel *m_previewEmpty = nullptr;
    QLabel *m_footerTarget = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QPushButton *m_importButton = nullptr;
};
