#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTabWidget;

// The content of the Settings window: the five user settings on two tabs, General and Query.
// Every control writes its setting the moment it changes (there is no apply step) and shows
// at once what other parts of the application write to the same keys.
class SettingsView : public QWidget {
    Q_OBJECT

public:
    // The tabs in display order; the raw values are the tab labels.
    enum class SettingsTab { general, query };
    static QString rawValue(SettingsTab tab);
    static std::optional<SettingsTab> fromRawValue(const QString &text);

    explicit SettingsView(QWidget *parent = nullptr);

    SettingsTab selectedTab() const;
    void setSelectedTab(SettingsTab tab);

    // Write the tab's defaults into the settings, so the keys then hold them explicitly.
    void resetGeneralDefaults();
    void resetQueryDefaults();

    QTabWidget *tabs() const { return m_tabs; }
    QSpinBox *tablePageSizeStepper() const { return m_tablePageSize; }
    QCheckBox *showTindleWisdomToggle() const { return m_showTindleWisdom; }
    QSpinBox *snippetLimitStepper() const { return m_snippetLimit; }
    QSpinBox *safetyLimitStepper() const { return m_safetyLimit; }
    QDoubleSpinBox *editorHeightStepper() const { return m_editorHeight; }
    QPushButton *resetGeneralButton() const { return m_resetGeneral; }
    QPushButton *resetQueryButton() const { return m_resetQuery; }

protected:
    void changeEvent(QEvent *event) override;

private:
    QWidget *buildGeneralForm();
    QWidget *buildQueryForm();
    QLabel *note(const QString &text, QWidget *parent);
    void showSetting(const QString &key);
    void applyColors();

    QTabWidget *m_tabs = nullptr;
    QSpinBox *m_tablePageSize = nullptr;
    QCheckBox *m_showTindleWisdom = nullptr;
    QSpinBox *m_snippetLimit = nullptr;
    QSpinBox *m_safetyLimit = nullptr;
    QDoubleSpinBox *m_editorHeight = nullptr;
    QPushButton *m_resetGeneral = nullptr;
    QPushButton *m_resetQuery = nullptr;
    QList<QLabel *> m_notes;
};
