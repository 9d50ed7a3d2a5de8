// The value panel windows are opened with: equality, hashing and its keyed
// coded form.

#include "control/App2View.h"
#include "control/WindowActions.h"

#include <gtest/gtest.h>

#include <unordered_set>

using qvstore::Uuid;

TEST(App2ViewValue, ComparesAndHashesByBothFields)
{
    const Uuid a = Uuid::random();
    const Uuid b = Uuid::random();
    // Equality needs both the flag and the identifier to match.
    EXPECT_EQ(App2View(true, a), App2View(true, a));
    EXPECT_NE(App2View(true, a), App2View(false, a));
    EXPECT_NE(App2View(true, a), App2View(true, b));

    // Four values with one duplicate pair leave three entries, which needs the hash to agree with
    // equality.
    std::unordered_set<App2View> set{App2View(true, a), App2View(true, a), App2View(false, a), App2View(true, b)};
    EXPECT_EQ(set.size(), 3u);
    EXPECT_EQ(std::hash<App2View>{}(App2View(true, a)), std::hash<App2View>{}(App2View(true, a)));

    // A window value holding a panel value, a group identifier or nothing.
    EXPECT_NE(WindowValue(App2View(true, a)), WindowValue(a));
    EXPECT_EQ(WindowValue(App2View(true, a)), WindowValue(App2View(true, a)));
    EXPECT_NE(WindowValue(), WindowValue(a));

    // unnamed() yields a value without the connection flag and a fresh identifier on each call, so
    // two results differ.
    const App2View unnamed = App2View::unnamed();
    EXPECT_FALSE(unnamed.containsConnectionID);
    EXPECT_NE(unnamed.connectionID, App2View::unnamed().connectionID);
}

TEST(App2ViewValue, CodedFormWritesBothKeysInOrderAndRoundTrips)
{
    const auto id = Uuid::fromString("0F8FAD5B-D9CB-469F-A165-70867728950E").value();
    const App2View value(true, id);
    // The keys come out containsConnectionID first, then connectionID, with the identifier in
    // upper case.
    EXPECT_EQ(value.encode(),
              QByteArray(R"({"containsConnectionID":true,"connectionID":"0F8FAD5B-D9CB-469F-A165-70867728950E"})"));
    EXPECT_EQ(App2View::decode(value.encode()), value);
    EXPECT_EQ(App2View::decode(App2View(false, id).encode()), App2View(false, id));
}

TEST(App2ViewValue, DecodingNeedsBothKeysWithTheirTypes)
{
    const auto id = Uuid::fromString("0F8FAD5B-D9CB-469F-A165-70867728950E").value();
    struct Case {
        const char* coded;
        std::optional<App2View> expected;
    };
    // Decoding accepts either key order, a lower-case identifier and extra keys. It rejects a
    // missing key, a string in place of the flag, an unparsable identifier, a key with different
    // capitals, an array and empty input.
    const Case cases[] = {
        {R"({"connectionID":"0f8fad5b-d9cb-469f-a165-70867728950e","containsConnectionID":true})", App2View(true, id)},
        {R"({"containsConnectionID":false,"connectionID":"0F8FAD5B-D9CB-469F-A165-70867728950E","other":1})",
         App2View(false, id)},
        {R"({"containsConnectionID":true})", std::nullopt},
        {R"({"connectionID":"0F8FAD5B-D9CB-469F-A165-70867728950E"})", std::nullopt},
        {R"({"containsConnectionID":"true","connectionID":"0F8FAD5B-D9CB-469F-A165-70867728950E"})", std::nullopt},
        {R"({"containsConnectionID":true,"connectionID":"not an identifier"})", std::nullopt},
        {R"({"ContainsConnectionID":true,"connectionID":"0F8FAD5B-D9CB-469F-A165-70867728950E"})", std::nullopt},
        {R"([true,"0F8FAD5B-D9CB-469F-A165-70867728950E"])", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(App2View::decode(QByteArray(c.coded)), c.expected) << c.coded;
}
