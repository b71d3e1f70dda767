#pragma once

#include <QLatin1String>
#include <QObject>
#include <QString>
#include <QVariant>

// The user settings keys, exactly as stored.
namespace SettingsKeys {
inline constexpr QLatin1String tablePageSize{"preferences.tablePageSize"};
inline constexpr QLatin1String selectSnippetLimit{"preferences.selectSnippetLimit"};
inline constexpr QLatin1String querySafetyLimit{"preferences.querySafetyLimit"};
inline constexpr QLatin1String queryEditorHeight{"preferences.queryEditorHeight"};
inline constexpr QLatin1String showTindleWisdom{"preferences.showTindleWisdom"};
inline constexpr QLatin1String sidebarWidth{"preferences.sidebarWidth"};
} // namespace SettingsKeys

// Typed access to the user settings. Every read goes to QSettings, since other code writes
// the same keys directly; a key that holds no value, or a value that is not a number where a
// number is expected, reads as the default.
class AppSettings : public QObject {
    Q_OBJECT

public:
    static AppSettings &shared();

    explicit AppSettings(QObject *parent = nullptr);

    static constexpr int defaultTablePageSize = 100;
    static constexpr int defaultSelectSnippetLimit = 100;
    static constexpr int defaultQuerySafetyLimit = 1000;
    static constexpr double defaultQueryEditorHeight = 210;
    static constexpr bool defaultShowTindleWisdom = true;
    static constexpr double defaultSidebarWidth = 240;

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

    // The raw readers behind the typed getters, for any key.
    static int intValue(const QString &key, int defaultValue);
    static double doubleValue(const QString &key, double defaultValue);
    static bool boolValue(const QString &key, bool defaultValue);

    // Writes the key and emits changed(key), also when the value is the same.
    void setValue(const QString &key, const QVariant &value);

signals:
    void changed(const QString &key);
};
