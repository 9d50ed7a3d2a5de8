// Version comparison of the update feed reader; what whole feeds come to is
// tested through a served feed in tests/app/updater_check_test.cpp.

#include "control/UpdateFeed.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

TEST(UpdateFeed, VersionsCompareByNumberPerPart)
{
    struct Case {
        const char* a;
        const char* b;
        std::optional<int> sign;
    };
    const std::vector<Case> cases = {
        {"1.10", "1.9", 1}, {"1.0", "1.0.0", 0}, {"1.0.1", "1.0", 1}, {"2", "10", -1},
        {"1.2.3.4", "1.2.3.5", -1}, {"Unknown", "1.0", std::nullopt}, {"1..2", "1.2", std::nullopt},
        {"1.2.3.4.5", "1", std::nullopt}, {"", "1", std::nullopt}, {"-1", "1", std::nullopt},
    };
    for (const auto& c : cases) {
        auto r = updatefeed::compareVersions(QString::fromUtf8(c.a), QString::fromUtf8(c.b));
        ASSERT_EQ(r.has_value(), c.sign.has_value()) << c.a << " vs " << c.b;
        if (r) {
            EXPECT_EQ((*r > 0) - (*r < 0), *c.sign) << c.a << " vs " << c.b;
        }
    }
    // A build without a version takes any feed version as newer.
    auto r = updatefeed::evaluate(R"j({"version": "1.0", "page": "https://example.org/"})j", "Unknown");
    EXPECT_EQ(r.outcome, UpdateCheckResult::Outcome::UpdateAvailable);
}
