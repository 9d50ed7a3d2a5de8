/*
 * Runs the update check. check() sends one GET for the feed and gathers the body as it arrives.
 * onReplyFinished turns the outcome into an UpdateCheckResult and emits it through finish. reply_
 * doubles as the busy flag, while tooLarge_ and deadlinePassed_ record why a reply was aborted, so
 * the finish path can name the cause. checkForUpdates hooks one dialog from present onto the next
 * result before starting or joining a check.
 */
#include "app/UpdaterController.h"

#include "app/AppVersion.h"
#include "app/BuildConfig.h"

#include <QDesktopServices>
#include <QHostAddress>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPushButton>
#include <QTimer>

using updatefeed::failed;

namespace {

constexpr int kTransferTimeoutMs = 15000;

bool isLoopbackHost(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

UpdaterController& UpdaterController::shared()
{
    // Function-local static: made once, also when first reached from two
    // threads; never destroyed before exit.
    static UpdaterController* instance =
        new UpdaterController(QUrl(QString::fromUtf8(QUORVANE_UPDATE_FEED_URL)),
                              QString::fromStdString(runningShortVersion(BuildVersionProvider())));
    return *instance;
}

UpdaterController::UpdaterController(QUrl feed, QString currentVersion, QObject* parent)
    : QObject(parent),
      feed_(std::move(feed)),
      currentVersion_(std::move(currentVersion))
{
    // Registered so the result type can travel through queued signal connections.
    qRegisterMetaType<UpdateCheckResult>();
    enabled_ = isUsableFeedUrl(feed_);
}

UpdaterController::~UpdaterController()
{
    if (reply_)
        reply_->abort();
}

bool UpdaterController::isUsableFeedUrl(const QUrl& url)
{
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    return url.scheme() == QLatin1String("http") && isLoopbackHost(url.host());
}

void UpdaterController::check()
{
    if (reply_)
        return; // the running check's result will be emitted
    if (!enabled_) {
        UpdateCheckResult r;
        r.outcome = UpdateCheckResult::Outcome::Off;
        r.currentVersion = currentVersion_;
        // Queued, so callers see the same order of events as for a real check.
        QTimer::singleShot(0, this, [this, r] { emit checkFinished(r); });
        return;
    }
    // Made on the first real check and kept, owned by this object, for later ones.
    if (!network_)
        network_ = new QNetworkAccessManager(this);
    QNetworkRequest request(feed_);
    request.setTransferTimeout(kTransferTimeoutMs);
    // Qt's default policy follows redirects but never from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QStringLiteral("Quorvane/%1 (update check)").arg(currentVersion_));
    // Per-check state is reset before the request goes out, so flags from an aborted earlier check
    // cannot leak into this one.
    body_.clear();
    tooLarge_ = false;
    deadlinePassed_ = false;
    reply_ = network_->get(request);
    // Built once and restarted per check; its handler ignores a timeout when no reply is running.
    if (!deadlineTimer_) {
        deadlineTimer_ = new QTimer(this);
        deadlineTimer_->setSingleShot(true);
        connect(deadlineTimer_, &QTimer::timeout, this, [this] {
            if (!reply_)
                return;
            deadlinePassed_ = true;
            reply_->abort();
        });
    }
    deadlineTimer_->start(deadline_);
    connect(reply_, &QNetworkReply::readyRead, this, [this] {
        if (!reply_ || tooLarge_)
            return;
        body_ += reply_->readAll();
        // Past the 64 KiB cap the reply is aborted; finished still follows, and onReplyFinished
        // reports the size through tooLarge_.
        if (body_.size() > kMaxFeedBytes) {
            tooLarge_ = true;
            reply_->abort();
        }
    });
    connect(reply_, &QNetworkReply::finished, this, &UpdaterController::onReplyFinished);
}

void UpdaterController::onReplyFinished()
{
    // reply_ is cleared first, so isChecking() is false and a check() started by a checkFinished
    // receiver sends a new request instead of joining this one.
    QNetworkReply* reply = reply_;
    reply_ = nullptr;
    if (!reply)
        return;
    // Deleted later, since this runs inside the reply's own finished signal.
    reply->deleteLater();
    if (deadlineTimer_)
        deadlineTimer_->stop();
    // The abort reasons are tested before reply->error(): an aborted reply carries a cancellation
    // error that would hide the real cause. With the 30000 ms default the text reads "within 30
    // seconds".
    if (deadlinePassed_) {
        finish(failed(currentVersion_,
                      QStringLiteral("the update feed did not arrive within %1 seconds")
                          .arg(static_cast<double>(deadline_.count()) / 1000.0)));
        return;
    }
    if (tooLarge_) {
        finish(failed(currentVersion_, QStringLiteral("the update feed is larger than %1 bytes").arg(kMaxFeedBytes)));
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        finish(failed(currentVersion_, reply->errorString()));
        return;
    }
    // Redirects have been followed, so this is the final answer's status; a missing status
    // converts to 0 and is reported as HTTP 0.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 200) {
        finish(failed(currentVersion_, QStringLiteral("the update feed answered HTTP %1").arg(status)));
        return;
    }
    // Picks up bytes that arrived without a readyRead being handled before finished.
    body_ += reply->readAll();
    if (body_.size() > kMaxFeedBytes) {
        finish(failed(currentVersion_, QStringLiteral("the update feed is larger than %1 bytes").arg(kMaxFeedBytes)));
        return;
    }
    finish(updatefeed::evaluate(body_, currentVersion_));
}

void UpdaterController::finish(const UpdateCheckResult& result)
{
    body_.clear();
    emit checkFinished(result);
}

void UpdaterController::checkForUpdates()
{
    // One dialog per command, even when a check is already running.
    connect(
        this, &UpdaterController::checkFinished, this, [](const UpdateCheckResult& r) { present(r); },
        Qt::SingleShotConnection);
    check();
}

void UpdaterController::present(const UpdateCheckResult& r)
{
    // Parentless and deleted on close, so each dialog lives until the operator dismisses it.
    auto* box = new QMessageBox;
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(QStringLiteral("Software Update"));
    box->setTextFormat(Qt::PlainText);
    switch (r.outcome) {
    case UpdateCheckResult::Outcome::Off:
        box->setIcon(QMessageBox::Information);
        box->setText(QStringLiteral("Update checks are turned off in this build of Quorvane."));
        break;
    case UpdateCheckResult::Outcome::UpToDate:
        box->setIcon(QMessageBox::Information);
        box->setText(QStringLiteral("Quorvane %1 is the newest version.").arg(r.currentVersion));
        break;
    case UpdateCheckResult::Outcome::UpdateAvailable: {
        box->setIcon(QMessageBox::Information);
        // Everything in the one plain-text label: the informative label
        // would take markup from the feed as rich text.
        box->setText(QStringLiteral("Quorvane %1 is available; you are running %2.\n\n%3")
                         .arg(r.latestVersion, r.currentVersion, r.page.toString()));
        QPushButton* open = box->addButton(QStringLiteral("Open Page"), QMessageBox::AcceptRole);
        box->addButton(QStringLiteral("Later"), QMessageBox::RejectRole);
        const QUrl page = r.page;
        // The page is captured by value and checked again as a web page at click time; anything
        // else leaves the button doing nothing beyond closing the box.
        QObject::connect(open, &QPushButton::clicked, box, [page] {
            if (updatefeed::isWebPage(page))
                QDesktopServices::openUrl(page);
        });
        break;
    }
    case UpdateCheckResult::Outcome::Failed:
        box->setIcon(QMessageBox::Warning);
        box->setText(QStringLiteral("The update check failed.\n\n%1").arg(r.error));
        break;
    }
    box->show();
}
