#pragma once

#include "models/SettingsKeys.h"

#include <QObject>
#include <QString>
#include <QVariant>

// Typed access to the user settings, one reading rule per key: a key that holds no value, or
// a value that is not a (finite) number where a number is expected, reads as the default.
// Every read goes to QSettings, so a value written by anyone is seen at once; every write
// through the service is announced by changed(key).
class SettingsService : public QObject {
    Q_OBJECT

public:
    // The process-wide service; views, the shell and the view model all read through it.
    static SettingsService &shared();

    explicit SettingsService(QObject *parent = nullptr);

    static constexpr int defaultTablePageSize = 100;
    static constexpr int defaultSelectSnippetLimit = 100;
    static constexpr int defaultQuerySafetyLimit = 1000;
    static constexpr double defaultQueryEditorHeight = 210;
    static constexpr bool defaultShowTindleWisdom = true;
    static constexpr double defaultSidebarWidth = 240;
    // The sidebar keeps its width within these, and every reader sees it so.
    static constexpr double minimumSidebarWidth = 220;
    static constexpr double maximumSidebarWidth = 340;

    int tablePageSize() const;
    int selectSnippetLimit() const;
    int querySafetyLimit() const;
    double queryEditorHeight() const;
    bool showTindleWisdom() const;
    // Within minimumSidebarWidth … maximumSidebarWidth.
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
    static int intValue(const QString &key, int defaultValue);
    static double doubleValue(const QString &key, double defaultValue);
    static bool boolValue(const QString &key, bool defaultValue);
};
