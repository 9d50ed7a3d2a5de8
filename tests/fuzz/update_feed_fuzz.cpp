// The update feed reader over any body: it never fails to answer, a failure
// carries its reason and no page, and an offered page is always a web
// address the browser may be sent to.
#include "FuzzCheck.h"
#include "control/UpdateFeed.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

using fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (const QString& running : {QStringLiteral("1.2.0"), QStringLiteral("Unknown")}) {
        const UpdateCheckResult r = updatefeed::evaluate(body, running);
        check(r.currentVersion == running);
        switch (r.outcome) {
        case UpdateCheckResult::Outcome::Failed:
            check(!r.error.isEmpty() && r.latestVersion.isEmpty() && r.page.isEmpty());
            break;
        case UpdateCheckResult::Outcome::UpToDate:
        case UpdateCheckResult::Outcome::UpdateAvailable: {
            check(r.error.isEmpty() && updatefeed::isWebPage(r.page));
            const auto newer = updatefeed::compareVersions(r.latestVersion, running);
            check(newer || running == QLatin1String("Unknown"));
            check((r.outcome == UpdateCheckResult::Outcome::UpdateAvailable) == (!newer || *newer > 0));
            // Comparison is antisymmetric.
            if (newer)
                check(updatefeed::compareVersions(running, r.latestVersion) == -*newer);
            break;
        }
        case UpdateCheckResult::Outcome::Off: check(false);
        }
    }
    return 0;
}
