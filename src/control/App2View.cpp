/*
 * Converts an App2View to and from a compact JSON text and hashes it, so the value can be stored,
 * passed as text and used as a hash key.
 */
#include "control/App2View.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace {
constexpr auto kContains = "containsConnectionID";
constexpr auto kConnection = "connectionID";
} // namespace

// For example, a named view encodes as {"containsConnectionID":true,"connectionID":"<id text>"}
// with no spaces.
QByteArray App2View::encode() const
{
    // Written by hand so the two keys keep their order; QJsonObject sorts.
    QByteArray out = "{\"";
    out += kContains;
    out += "\":";
    out += containsConnectionID ? "true" : "false";
    out += ",\"";
    out += kConnection;
    out += "\":\"";
    out += QByteArray::fromStdString(connectionID.toString());
    out += "\"}";
    return out;
}

std::optional<App2View> App2View::decode(const QByteArray& coded)
{
    // Malformed JSON, a top-level array or a scalar all give no value.
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(coded, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject object = doc.object();
    const QJsonValue contains = object.value(QLatin1String(kContains));
    const QJsonValue connection = object.value(QLatin1String(kConnection));
    if (!contains.isBool() || !connection.isString())
        return std::nullopt;
    // An identifier string that does not parse rejects the whole value.
    const auto id = qvstore::Uuid::fromString(connection.toString().toStdString());
    if (!id)
        return std::nullopt;
    return App2View(contains.toBool(), *id);
}

std::size_t std::hash<App2View>::operator()(const App2View& v) const noexcept
{
    // Mixes the identifier's hash into the flag's hash together with shifts of the running value,
    // so both fields affect the result.
    std::size_t h = std::hash<bool>{}(v.containsConnectionID);
    h ^= std::hash<qvstore::Uuid>{}(v.connectionID) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    return h;
}
