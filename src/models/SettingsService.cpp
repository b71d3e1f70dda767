/*
 * Reads and writes the user settings through short-lived QSettings objects, keeping no cached
 * values. A numeric read goes from the raw stored value through storedNumber to storedInt or
 * storedDouble, which give nothing for an unusable value, and then through the setting's own
 * read(), which applies default and bounds. The setters all go through setValue, which stores
 * first and then signals. The page size migration writes to QSettings directly and emits no
 * signal.
 */
#include "models/SettingsService.h"

#include <QGlobalStatic>
#include <QSettings>

#include <cmath>
#include <limits>
#include <optional>

// Created on the first call of shared(); Q_GLOBAL_STATIC makes that first creation thread-safe.
Q_GLOBAL_STATIC(SettingsService, sharedSettingsService)

namespace {

// A stored number as a double: numbers as they are, texts (as the settings file gives them
// back) when they read as a number; none otherwise.
std::optional<double> storedNumber(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    switch (value.typeId()) {
    // Lets a boolean serve as 1 or 0, which boolValue relies on when QSettings returns a real
    // bool.
    case QMetaType::Bool:
        return value.toBool() ? 1.0 : 0.0;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble();
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        bool ok = false;
        const double number = value.toString().trimmed().toDouble(&ok);
        if (ok)
            return number;
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

} // namespace

SettingsService &SettingsService::shared()
{
    return *sharedSettingsService();
}

SettingsService::SettingsService(QObject *parent) : QObject(parent) {}

std::optional<int> SettingsService::storedInt(const QString &key)
{
    const QVariant value = QSettings().value(key);
    // Whole numbers are read exactly; a fractional one is cut toward zero.
    if (value.typeId() == QMetaType::QString) {
        // A text such as "12.7" fails here and goes on to the double path, which cuts it to 12.
        bool ok = false;
        const int whole = value.toString().trimmed().toInt(&ok);
        if (ok)
            return whole;
    }
    const std::optional<double> number = storedNumber(value);
    // NaN has to be stopped here, because both range comparisons below would be false for it and
    // let it reach the cast.
    if (!number || !std::isfinite(*number))
        return std::nullopt;
    const double truncated = std::trunc(*number);
    // Casting a double outside the int range is undefined, so a stored 3000000000 counts as no
    // value and the setting reads as its default.
    if (truncated < std::numeric_limits<int>::min() || truncated > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(truncated);
}

std::optional<double> SettingsService::storedDouble(const QString &key)
{
    const std::optional<double> number = storedNumber(QSettings().value(key));
    // "inf" and "nan" read as numbers from the settings file, but no setting can use them.
    if (!number || !std::isfinite(*number))
        return std::nullopt;
    return number;
}

bool SettingsService::boolValue(const QString &key, bool defaultValue)
{
    const QVariant value = QSettings().value(key);
    // The words are matched here because storedNumber does not know them. Other texts fall
    // through, so "0" reads as false, "1" or "2" as true, and "maybe" as the default.
    if (value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray) {
        const QString text = value.toString().trimmed().toLower();
        if (text == QLatin1String("true") || text == QLatin1String("yes"))
            return true;
        if (text == QLatin1String("false") || text == QLatin1String("no"))
            return false;
    }
    if (const std::optional<double> number = storedNumber(value))
        return *number != 0;
    return defaultValue;
}

// For the table page size, whose default is 100 within 25 to 5000, a stored 10 reads as 25, 9000
// as 5000, and 0 or "abc" as 100.
int SettingsService::read(const SettingValue<int> &setting) { return setting.read(storedInt(setting.key)); }
double SettingsService::read(const SettingValue<double> &setting) { return setting.read(storedDouble(setting.key)); }

int SettingsService::tablePageSize() const { return read(tablePageSizeSetting); }
int SettingsService::selectSnippetLimit() const { return read(selectSnippetLimitSetting); }
int SettingsService::querySafetyLimit() const { return read(querySafetyLimitSetting); }
double SettingsService::queryEditorHeight() const { return read(queryEditorHeightSetting); }
bool SettingsService::showTindleWisdom() const { return boolValue(SettingsKeys::showTindleWisdom, defaultShowTindleWisdom); }
double SettingsService::sidebarWidth() const { return read(sidebarWidthSetting); }

// The setters store the value as given and bounds apply only on reading: after
// setTablePageSize(10) the key holds 10 but tablePageSize() returns 25.
void SettingsService::setTablePageSize(int value) { setValue(SettingsKeys::tablePageSize, value); }
void SettingsService::setSelectSnippetLimit(int value) { setValue(SettingsKeys::selectSnippetLimit, value); }
void SettingsService::setQuerySafetyLimit(int value) { setValue(SettingsKeys::querySafetyLimit, value); }
void SettingsService::setQueryEditorHeight(double value) { setValue(SettingsKeys::queryEditorHeight, value); }
void SettingsService::setShowTindleWisdom(bool value) { setValue(SettingsKeys::showTindleWisdom, value); }
void SettingsService::setSidebarWidth(double value) { setValue(SettingsKeys::sidebarWidth, value); }

void SettingsService::setValue(const QString &key, const QVariant &value)
{
    QSettings().setValue(key, value);
    // Emitted after the write, so a directly connected slot that reads the setting again gets the
    // new value.
    emit changed(key);
}

void SettingsService::migrateTablePageSizeIfNeeded()
{
    // The marker makes this run once; without it, a user who later picks 500 on purpose would be
    // put back to 100 at the next start.
    if (boolValue(SettingsKeys::tablePageSizeMigrated, false))
        return;
    QSettings settings;
    // 500 was once the default page size and proved too slow; users who never chose it
    // themselves get the new default.
    if (storedInt(SettingsKeys::tablePageSize) == 500)
        settings.setValue(SettingsKeys::tablePageSize, defaultTablePageSize);
    // Set whether or not the size was 500, so users with another size or none are also done.
    settings.setValue(SettingsKeys::tablePageSizeMigrated, true);
    settings.sync();
}
