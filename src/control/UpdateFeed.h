#pragma once

// The update feed and what it says about the running version.
//
// The feed is a small JSON document,
//   {"version": "1.2.0", "page": "https://example.org/quorvane/1.2.0"}
// fetched by the report-only update check (app/UpdaterController). Reading
// it needs no network and no window, so it lives here, where it can be
// tested and fuzzed on its own. Pure functions: any thread.

#include <QString>
#include <QUrl>

#include <optional>

class QByteArray;

struct UpdateCheckResult {
    enum class Outcome {
        Off,             // no feed address in this build
        UpToDate,        // the feed's version is not newer
        UpdateAvailable, // the feed's version is newer; see latestVersion and page
        Failed,          // unreachable, not HTTP 200, or not a valid feed; see error
    };
    Outcome outcome = Outcome::Off;
    QString currentVersion;
    QString latestVersion;
    QUrl page;
    QString error;
};

namespace updatefeed {

// Reads a feed body and compares its version with currentVersion. A running
// version that is no version ("Unknown") counts as older than any.
UpdateCheckResult evaluate(const QByteArray& body, const QString& currentVersion);

// A failed check with its reason.
UpdateCheckResult failed(const QString& currentVersion, QString why);

// Dotted numeric versions ("1", "1.2", "1.2.10", at most four parts of at
// most nine digits); missing parts count as 0. Returns <0, 0 or >0, or
// nothing when either text is not a version.
std::optional<int> compareVersions(const QString& a, const QString& b);

// A page the browser may be sent to: an absolute http or https address with
// a host, without a user name or password (which can make an address read
// as another host) and without text-direction control characters (which
// can make it read backwards), decoded or not.
bool isWebPage(const QUrl& url);

} // namespace updatefeed
