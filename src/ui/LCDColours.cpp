/*
 * Converts each LCD colour scheme to and from its stored raw text and its JSON form. rawValue is
 * the one table of texts. lcdColoursFromRaw searches that table through the list of all schemes,
 * and the JSON encoder and decoder both go through these two functions, so the stored text, the
 * coded form and the hash always agree.
 */
#include "ui/LCDColours.h"

namespace {

// Listed in enum declaration order, so allLCDColours hands pickers the schemes in that order.
constexpr std::array<enumLCDColours, 4> kAll{enumLCDColours::CoolBlue, enumLCDColours::WarmWhite,
                                             enumLCDColours::GreenBlack, enumLCDColours::WhiteBlack};

} // namespace

std::string_view rawValue(enumLCDColours value)
{
    switch (value) {
    case enumLCDColours::CoolBlue: return "Cool blue";
    case enumLCDColours::WarmWhite: return "Warm white";
    case enumLCDColours::GreenBlack: return "Green black";
    case enumLCDColours::WhiteBlack: return "White black";
    }
    // Reached only for a value outside the four enumerators; the empty view names no scheme when
    // read back.
    return {};
}

std::optional<enumLCDColours> lcdColoursFromRaw(std::string_view text)
{
    // Linear scan with exact, case-sensitive comparison: "cool blue" or "Cool blue " finds nothing
    // and yields nullopt.
    for (enumLCDColours c : kAll) {
        if (rawValue(c) == text)
            return c;
    }
    return std::nullopt;
}

std::span<const enumLCDColours> allLCDColours()
{
    return kAll;
}

QJsonValue encodeLCDColours(enumLCDColours value)
{
    const std::string_view raw = rawValue(value);
    return QJsonValue(QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size())));
}

Decoded<enumLCDColours> decodeLCDColours(const QJsonValue& coded)
{
    // Any non-text JSON value, null included, fails here before its content is looked at.
    if (!coded.isString())
        return DecodingError{DecodingErrorKind::TypeMismatch, QStringLiteral("An LCD colour scheme is coded as text")};
    // The text is turned into UTF-8 bytes so it can be compared against the raw texts as a
    // string_view.
    const QByteArray text = coded.toString().toUtf8();
    if (auto scheme = lcdColoursFromRaw(std::string_view(text.constData(), static_cast<std::size_t>(text.size()))))
        return *scheme;
    return DecodingError{
        DecodingErrorKind::DataCorrupted,
        QStringLiteral("Cannot initialize enumLCDColours from invalid String value %1").arg(coded.toString())};
}
