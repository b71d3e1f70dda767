/*
 * Writes a connection as a flat JSON object, reads it back and hashes it. Reading starts from a
 * default connection and passes each field through one TolerantReader, which overwrites a field
 * only when its key holds a usable value. The reader remembers the first failure, so fromJson can
 * list its reads in a row and check the outcome once at the end.
 */
#include "models/SavedConnection.h"

#include "models/StoredJson.h"

QJsonObject SavedConnection::toJson() const
{
    return {
        {QStringLiteral("id"), StoredJson::fromUuid(id)},
        {QStringLiteral("name"), name},
        {QStringLiteral("filePath"), filePath},
        {QStringLiteral("database"), database},
        {QStringLiteral("location"), rawValue(location)},
        {QStringLiteral("sshHost"), sshHost},
        {QStringLiteral("sshPort"), sshPort},
        {QStringLiteral("sshUser"), sshUser},
        {QStringLiteral("sshIdentityFile"), sshIdentityFile},
        {QStringLiteral("colorTag"), rawValue(colorTag)},
        {QStringLiteral("group"), group},
        {QStringLiteral("isReadOnly"), isReadOnly},
        {QStringLiteral("productionSafeguardsEnabled"), productionSafeguardsEnabled},
        {QStringLiteral("productionSafetyRowLimit"), productionSafetyRowLimit},
    };
}

namespace {

// Reads one key tolerantly: a missing or null key leaves the field at its default, a present
// value must convert or the whole record fails.
class TolerantReader {
public:
    explicit TolerantReader(const QJsonObject &object) : m_object(object) {}

    // T is deduced from the field alone, and convert must return something that initialises a
    // std::optional<T>. That lets the StoredJson functions and the lambda in readEnum share this
    // one path.
    template <typename T, typename Convert>
    void read(const char *key, T &field, Convert convert)
    {
        const QLatin1String name(key);
        // After one failure the later reads do nothing, so m_ok never returns to true and a good
        // key cannot hide a bad one.
        if (!m_ok || StoredJson::isAbsent(m_object, name))
            return;
        if (const std::optional<T> value = convert(m_object.value(name)))
            field = *value;
        else
            m_ok = false;
    }

    // Matches the text through fromRawValue, which is exact and case-sensitive: "local" is
    // accepted for a location, "Local" fails the record. A value that is not a string fails the
    // same way, because both cases yield no value to read().
    template <typename Enum>
    void readEnum(const char *key, Enum &field)
    {
        read(key, field, [](const QJsonValue &value) -> std::optional<Enum> {
            const auto text = StoredJson::toString(value);
            return text ? fromRawValue<Enum>(*text) : std::nullopt;
        });
    }

    bool ok() const { return m_ok; }

private:
    // Held by reference, so the JSON object must outlive the reader. In fromJson it is the
    // caller's argument, which does.
    const QJsonObject &m_object;
    bool m_ok = true;
};

} // namespace

std::optional<SavedConnection> SavedConnection::fromJson(const QJsonObject &object)
{
    SavedConnection connection; // every field starts at its default, the id a new random one
    TolerantReader reader(object);
    reader.read("id", connection.id, StoredJson::toUuid);
    reader.read("name", connection.name, StoredJson::toString);
    reader.read("filePath", connection.filePath, StoredJson::toString);
    reader.read("database", connection.database, StoredJson::toString);
    reader.readEnum("location", connection.location);
    reader.read("sshHost", connection.sshHost, StoredJson::toString);
    reader.read("sshPort", connection.sshPort, StoredJson::toInt);
    reader.read("sshUser", connection.sshUser, StoredJson::toString);
    reader.read("sshIdentityFile", connection.sshIdentityFile, StoredJson::toString);
    reader.readEnum("colorTag", connection.colorTag);
    reader.read("group", connection.group, StoredJson::toString);
    reader.read("isReadOnly", connection.isReadOnly, StoredJson::toBool);
    reader.read("productionSafeguardsEnabled", connection.productionSafeguardsEnabled,
                StoredJson::toBool);
    // A stored 0 or -5 converts without error here and becomes 1 after the check below, so a low
    // limit does not reject the record.
    reader.read("productionSafetyRowLimit", connection.productionSafetyRowLimit, StoredJson::toInt);
    // Checked only after the last read; until then the connection may hold a mix of stored values
    // and defaults.
    if (!reader.ok())
        return std::nullopt;
    // A limit below one would make every preflight risky; the port is left for the session to judge.
    connection.productionSafetyRowLimit = std::max(connection.productionSafetyRowLimit, 1);
    return connection;
}

// Covers the same fourteen fields as the equality operator, split over two calls with the first
// result seeding the second. A new field should join both toJson and fromJson as well, or it is
// lost on saving.
size_t qHash(const SavedConnection &c, size_t seed)
{
    seed = qHashMulti(seed, c.id, c.name, c.filePath, c.database, rawValue(c.location), c.sshHost,
                      c.sshPort);
    return qHashMulti(seed, c.sshUser, c.sshIdentityFile, rawValue(c.colorTag), c.group,
                      c.isReadOnly, c.productionSafeguardsEnabled, c.productionSafetyRowLimit);
}
