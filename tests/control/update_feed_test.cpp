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
        {"1.10", "1.9", 1},
        {"1.0", "1.0.0", 0},
        {"1.0.1", "1.0", 1},
        {"2", "10", -1},
        {"1.2.3.4", "1.2.3.5", -1},
        {"Unknown", "1.0", std::nullopt},
        {"1..2", "1.2", std::nullopt},
        {"1.2.3.4.5", "1", std::nullopt},
        {"", "1", std::nullopt},
        {"-1", "1", std::nullopt},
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

TEST(UpdateFeed, APageThatCanReadAsAnotherAddressIsNotOffered)
{
    struct Case {
        const char* page;    // as the feed's JSON text holds it
        const char* refusal; // part of the error; empty: offered
    };
    const std::vector<Case> cases = {
        {"https://example.org/quorvane/1.2", ""},
        {"http://example.org/", ""},
        {"https://example.org/caf%C3%A9", ""},
        {"https://xn--bcher-kva.example/", ""},
        {"https://user:pass@example.org/", "user name or password"},
        {"https://example.org@evil.example/", "user name or password"},
        {"https://example.org/\\u202Eexe.pdf", "text-direction"},
        {"https://example.org/%E2%80%AEexe.pdf", "text-direction"},
        {"https://example.org/?q=\\u2066x\\u2069", "text-direction"},
        {"https://example.org/#\\u200F", "text-direction"},
        {"https://example.org/%D8%9C", "text-direction"},
        {"ftp://example.org/", "http or https"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        const QByteArray feed = QByteArray(R"({"version": "9.0", "page": ")") + c.page + "\"}";
        const UpdateCheckResult r = updatefeed::evaluate(feed, QStringLiteral("1.0"));
        if (*c.refusal == '\0') {
            EXPECT_EQ(r.outcome, UpdateCheckResult::Outcome::UpdateAvailable) << r.error.toStdString();
            EXPECT_TRUE(updatefeed::isWebPage(r.page));
        } else {
            EXPECT_EQ(r.outcome, UpdateCheckResult::Outcome::Failed);
            EXPECT_TRUE(r.error.contains(QLatin1String(c.refusal))) << r.error.toStdString();
            EXPECT_FALSE(r.page.isValid());
        }
    }
    // The guard before the browser is asked holds on its own, however the
    // address was made.
    EXPECT_FALSE(updatefeed::isWebPage(QUrl(QStringLiteral("https://a:b@example.org/"))));
    EXPECT_FALSE(updatefeed::isWebPage(QUrl(QString::fromUtf8("https://example.org/\u202Etxt.exe"))));
    EXPECT_TRUE(updatefeed::isWebPage(QUrl(QStringLiteral("https://example.org/"))));
}
