/*
 * Checks the LCD colour scheme enum against its text form: listing, parsing, hashing and JSON
 * coding all go through rawValue, so each scheme's text is what ties them together and must
 * round-trip exactly.
 */
#include "ui/LCDColours.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

TEST(LCDColours, ListsTheFourSchemesInOrderAndReadsOnlyTheirExactTexts)
{
    std::vector<std::string> listed;
    for (enumLCDColours c : allLCDColours()) {
        listed.emplace_back(rawValue(c));
        // Each listed scheme must parse back from its own text to the same value.
        EXPECT_EQ(lcdColoursFromRaw(rawValue(c)), c);
    }
    EXPECT_EQ(listed, (std::vector<std::string>{"Cool blue", "Warm white", "Green black", "White black"}));
    EXPECT_EQ(lcdColoursFromRaw("White black"), enumLCDColours::WhiteBlack);
    // Matching is exact: a different case, a trailing space or an empty text all give no scheme.
    for (const char* other : {"white black", "White black ", "", "Cool Blue"})
        EXPECT_EQ(lcdColoursFromRaw(other), std::nullopt) << other;
}

TEST(LCDColours, HashesAsItsTextAndIsCodedAsItsText)
{
    for (enumLCDColours c : allLCDColours()) {
        // The enum hashes exactly as its text does, so both hash alike in a std::hash container.
        EXPECT_EQ(std::hash<enumLCDColours>{}(c), std::hash<std::string_view>{}(rawValue(c)));

        // Inside a keyed container, as a stored document would hold it.
        const QJsonObject doc{{QStringLiteral("LCDPanelColour"), encodeLCDColours(c)}};
        const QByteArray text = QJsonDocument(doc).toJson(QJsonDocument::Compact);
        EXPECT_EQ(text.toStdString(), "{\"LCDPanelColour\":\"" + std::string(rawValue(c)) + "\"}");
        const auto back =
            decodeLCDColours(QJsonDocument::fromJson(text).object().value(QStringLiteral("LCDPanelColour")));
        ASSERT_TRUE(back);
        EXPECT_EQ(back.value(), c);
    }
}

TEST(LCDColours, DecodingATextThatNamesNoSchemeFails)
{
    const auto unknown = decodeLCDColours(QJsonValue(QStringLiteral("Hot pink")));
    ASSERT_FALSE(unknown);
    // An unknown text fails as corrupted data and names the text; a number or a null value fails
    // too.
    EXPECT_EQ(unknown.error().kind, DecodingErrorKind::DataCorrupted);
    EXPECT_TRUE(unknown.error().description.contains(QStringLiteral("Hot pink")));
    EXPECT_FALSE(decodeLCDColours(QJsonValue(3)));
    EXPECT_FALSE(decodeLCDColours(QJsonValue()));
}

} // namespace
