#pragma once

#include "models/SettingValue.h"
#include "models/SettingsKeys.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <optional>

// Typed access to the user settings, one reading rule per key: a key that holds no value, or
// a value that is not a (finite) number where a number is expected, reads as the default; a
// number reads within its setting's bounds (SettingValue).
// Every read goes to QSettings, so a value written by anyone is seen at once; every write
// through the service is announced by changed(key).
class SettingsService : public QObject {
    Q_OBJECT

public:
    // The process-wide service; views, the shell and the view model all read through it.
    static SettingsService &shared();

    explicit SettingsService(QObject *parent = nullptr);

    // Every numeric setting with its default and the range its readers get it within; the
    // accessors below read through these, so no reader applies a bound of its own.
    static constexpr SettingValue<int> tablePageSizeSetting{SettingsKeys::tablePageSize, 100, 25, 5000};
    static constexpr SettingValue<int> selectSnippetLimitSetting{SettingsKeys::selectSnippetLimit, 100, 1, 10000};
    static constexpr SettingValue<int> querySafetyLimitSetting{SettingsKeys::querySafetyLimit, 1000, 50, 100000};
    // Without bounds: the query editor stores the height a drag of its divider ends at, which
    // may lie beyond what the settings window offers, and keeps its own range when it starts.
    static constexpr SettingValue<double> queryEditorHeightSetting{SettingsKeys::queryEditorHeight, 210};
    static constexpr SettingValue<double> sidebarWidthSetting{SettingsKeys::sidebarWidth, 240, 220, 340};

    static constexpr int defaultTablePageSize = tablePageSizeSetting.defaultValue;
    static constexpr int defaultSelectSnippetLimit = selectSnippetLimitSetting.defaultValue;
    static constexpr int defaultQuerySafetyLimit = querySafetyLimitSetting.defaultValue;
    static constexpr double defaultQueryEditorHeight = queryEditorHeightSetting.defaultValue;
    static constexpr bool defaultShowTindleWisdom = true;

    // Numbers within their setting's bounds.
    int tablePageSize() const;
    int selectSnippetLimit() const;
    int querySafetyLimit() const;
    double queryEditorHeight() const;
    bool showTindleWisdom() const;
    double sidebarWidth() const;

    void setTablePageSize(int value);
    void setSelectSnippetLimit(int value);
    void setQuerySafetyLimit(int value);
    void setQueryEditorHeight(double value);
    void setShowTindleWisdom(bool value);
    void setSidebarWidth(double value);

    // Writes the key and emits changed(key), also when the value is the same.
    void setValue(const QString &key, const QVariant &value);

    // Turns a stored table page size of 500 into 100, once per user. Run once at start-up,
    // before anything reads the page size.
    static void migrateTablePageSizeIfNeeded();

signals:
    void changed(const QString &key);

private:
    // The stored number, when the key holds one that fits the type.
    static std::optional<int> storedInt(const QString &key);
    static std::optional<double> storedDouble(const QString &key);
    static int read(const SettingValue<int> &setting);
    static double read(const SettingValue<double> &setting);
    static bool boolValue(const QString &key, bool defaultValue);
};
