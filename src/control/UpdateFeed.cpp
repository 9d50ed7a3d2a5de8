/*
 * Parses and judges an update-feed body without any I/O. versionParts turns dotted text into
 * numbers, compareVersions orders two such texts, and evaluate checks the JSON shape and the page
 * address before comparing the feed's version with the running one. The address checks share
 * isHttpAddress and the direction-control scan, which is applied to the raw text and to the parsed
 * URL in both its decoded and encoded forms. Every rejection returns a Failed result with a
 * reason, and nothing throws.
 */
#include "control/UpdateFeed.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QStringList>

#include <algorithm>

namespace {

std::optional<QList<quint64>> versionParts(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    // split keeps empty parts, so "", "1." and "1..2" each hold an empty part and are refused
    // below. More than four parts are refused here.
    if (parts.isEmpty() || parts.size() > 4)
        return std::nullopt;
    QList<quint64> out;
    for (const QString& p : parts) {
        // A limit of nine digits keeps each part far below quint64's maximum, so toULongLong
        // cannot overflow.
        if (p.isEmpty() || p.size() > 9)
            return std::nullopt;
        for (const QChar c : p)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
        out.push_back(p.toULongLong());
    }
    return out;
}

// Marks that change the direction text is shown in: an address holding
// one can read as a different address than the one it opens.
bool isDirectionControl(char32_t c)
{
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

bool holdsDirectionControl(const QString& text)
{
    for (const char32_t c : text.toUcs4())
        if (isDirectionControl(c))
            return true;
    return false;
}

bool isHttpAddress(const QUrl& url)
{
    return url.isValid() && !url.isRelative() && !url.host().isEmpty()
        && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"));
}

// The address as the operator would read it, percent escapes decoded.
bool readsAsAnotherAddress(const QUrl& url)
{
    // Both forms are scanned because a control character written as a percent escape only shows up
    // once decoded.
    return holdsDirectionControl(url.toString(QUrl::FullyDecoded))
        || holdsDirectionControl(url.toString(QUrl::FullyEncoded));
}

} // namespace

namespace updatefeed {

bool isWebPage(const QUrl& url)
{
    return isHttpAddress(url) && url.userInfo().isEmpty() && !readsAsAnotherAddress(url);
}

UpdateCheckResult failed(const QString& currentVersion, QString why)
{
    UpdateCheckResult r;
    r.outcome = UpdateCheckResult::Outcome::Failed;
    r.currentVersion = currentVersion;
    r.error = std::move(why);
    return r;
}

std::optional<int> compareVersions(const QString& a, const QString& b)
{
    auto pa = versionParts(a);
    auto pb = versionParts(b);
    if (!pa || !pb)
        return std::nullopt;
    // The shorter list is padded with zeros, so "1.2" equals "1.2.0". Parts compare as numbers, so
    // "1.10" is greater than "1.9".
    const auto n = std::max(pa->size(), pb->size());
    for (qsizetype i = 0; i < n; ++i) {
        const quint64 x = i < pa->size() ? pa->at(i) : 0;
        const quint64 y = i < pb->size() ? pb->at(i) : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

UpdateCheckResult evaluate(const QByteArray& body, const QString& currentVersion)
{
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject())
        return failed(currentVersion, QStringLiteral("the update feed is not a JSON object"));
    const QJsonObject o = doc.object();
    const QJsonValue version = o.value(QLatin1String("version"));
    const QJsonValue page = o.value(QLatin1String("page"));
    // The checks run in this order, and the first one that fails names the reason: JSON object,
    // version, page string, scheme and host, user info, then direction marks.
    if (!version.isString() || !versionParts(version.toString()))
        return failed(currentVersion, QStringLiteral("the update feed has no valid \"version\""));
    if (!page.isString())
        return failed(currentVersion, QStringLiteral("the update feed has no \"page\""));
    const QUrl pageUrl(page.toString(), QUrl::StrictMode);
    if (!isHttpAddress(pageUrl))
        return failed(currentVersion, QStringLiteral("the update feed's page is not an http or https address"));
    if (!pageUrl.userInfo().isEmpty())
        return failed(currentVersion, QStringLiteral("the update feed's page carries a user name or password"));
    // The raw page text is scanned as well as the parsed URL's forms.
    if (holdsDirectionControl(page.toString()) || readsAsAnotherAddress(pageUrl))
        return failed(currentVersion, QStringLiteral("the update feed's page holds text-direction control characters"));

    UpdateCheckResult r;
    r.currentVersion = currentVersion;
    r.latestVersion = version.toString();
    r.page = pageUrl;
    const auto cmp = compareVersions(r.latestVersion, currentVersion);
    // latestVersion is already known to parse, so a null comparison means currentVersion is not a
    // version, and that counts as an update. "1.2.0" against "1.2" compares as 0 and gives
    // UpToDate.
    r.outcome = (!cmp || *cmp > 0) ? UpdateCheckResult::Outcome::UpdateAvailable : UpdateCheckResult::Outcome::UpToDate;
    return r;
}

} // namespace updatefeed
