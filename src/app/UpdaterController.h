#pragma once

// The report-only software update check.
//
// Responsibilities: fetches the build's update feed, a small JSON document
//   {"version": "1.2.0", "page": "https://example.org/quorvane/1.2.0"}
// (read by control/UpdateFeed) and reports whether that version is newer than the running one, with the
// page where the operator can read about it. It never downloads or runs
// anything: the page is only offered for the browser.
//
// The feed address is fixed when the program is built; an empty address
// turns checks off. Only https addresses are used, and plain http only on a
// loopback host (so tests can serve a feed locally).
//
// Threads: main thread only. checkFinished is emitted on the main thread,
// once per check, after the event loop has run.
//
// Lifetime: shared() makes the program's one instance on first use (start-up
// does so) and keeps it until the process ends. Tests make their own.

#include "control/UpdateFeed.h"

#include <QByteArray>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <chrono>

class QNetworkAccessManager;
class QTimer;

class UpdaterController final : public QObject {
    Q_OBJECT
public:
    // The process's one instance, for the build's feed and version.
    static UpdaterController& shared();

    UpdaterController(QUrl feed, QString currentVersion, QObject* parent = nullptr);
    ~UpdaterController() override;

    // False when the build has no (usable) feed address: the menu item says
    // that checks are off.
    bool enabled() const { return enabled_; }
    QUrl feedUrl() const { return feed_; }
    QString currentVersion() const { return currentVersion_; }
    bool isChecking() const { return reply_ != nullptr; }

    // Starts one check; emits checkFinished when it ends. While a check runs,
    // another call only waits for the same result.
    void check();

    // The "Check for Updates…" command: a check whose outcome is shown in a
    // small dialog (with a button that opens the page in the browser).
    void checkForUpdates();

    // A feed address this checker will use: https, or http on a loopback host.
    static bool isUsableFeedUrl(const QUrl& url);

    // Feeds larger than this are refused.
    static constexpr qint64 kMaxFeedBytes = qint64{64} * 1024;

    // A check that has not ended by then is given up and fails, however
    // the feed trickles in (the transfer time-out restarts with every byte).
    static constexpr std::chrono::milliseconds kCheckDeadline{30000};
    // For tests: another deadline for the checks that start afterwards.
    void setCheckDeadline(std::chrono::milliseconds deadline) { deadline_ = deadline; }

signals:
    void checkFinished(const UpdateCheckResult& result);

private:
    void finish(const UpdateCheckResult& result);
    void onReplyFinished();
    static void present(const UpdateCheckResult& result);

    QUrl feed_;
    QString currentVersion_;
    bool enabled_ = false;
    QNetworkAccessManager* network_ = nullptr;
    QPointer<QNetworkReply> reply_;
    QByteArray body_;
    bool tooLarge_ = false;
    std::chrono::milliseconds deadline_ = kCheckDeadline;
    QTimer* deadlineTimer_ = nullptr;
    bool deadlinePassed_ = false;
};

Q_DECLARE_METATYPE(UpdateCheckResult)
