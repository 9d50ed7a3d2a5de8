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
    if (parts.isEmpty() || parts.size() > 4) return std::nullopt;
    QList<quint64> out;
    for (const QString& p : parts) {
        if (p.isEmpty() || p.size() > 9) return std::nullopt;
        for (const QChar c : p)
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
        out.push_back(p.toULongLong());
    }
    return out;
}

} // namespace

namespace updatefeed {

bool isWebPage(const QUrl& url)
{
    return url.isValid() && !url.isRelative() && !url.host().isEmpty() &&
           (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"));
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
    if (!pa || !pb) return std::nullopt;
    const auto n = std::max(pa->size(), pb->size());
    for (qsizetype i = 0; i < n; ++i) {
        const quint64 x = i < pa->size() ? pa->at(i) : 0;
        const quint64 y = i < pb->size() ? pb->at(i) : 0;
        if (x != y) return x < y ? -1 : 1;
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
    if (!version.isString() || !versionParts(version.toString()))
        return failed(currentVersion, QStringLiteral("the update feed has no valid \"version\""));
    if (!page.isString())
        return failed(currentVersion, QStringLiteral("the update feed has no \"page\""));
    const QUrl pageUrl(page.toString(), QUrl::StrictMode);
    if (!isWebPage(pageUrl))
        return failed(currentVersion, QStringLiteral("the update feed's page is not an http or https address"));

    UpdateCheckResult r;
    r.currentVersion = currentVersion;
    r.latestVersion = version.toString();
    r.page = pageUrl;
    const auto cmp = compareVersions(r.latestVersion, currentVersion);
    r.outcome = (!cmp || *cmp > 0) ? UpdateCheckResult::Outcome::UpdateAvailable
                                   : UpdateCheckResult::Outcome::UpToDate;
    return r;
}

} // namespace updatefeed
