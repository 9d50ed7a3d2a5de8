// The report-only update check against a feed served on loopback: a newer
// version, the same one, bad feeds and unreachable servers; which feed
// addresses are used at all; the command's dialog. Version comparison is
// tested with the feed reader (tests/control/update_feed_test.cpp).

#include "app/UpdaterController.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>

namespace {

// Answers every request with one fixed HTTP response and remembers what
// was asked.
class FeedServer {
public:
    // Listens on loopback port 0, so the system picks a free port, which url() reads back. Each
    // accepted socket collects request bytes until the header block ends. It then records the
    // request, writes the current status and body as one response, and closes the connection.
    FeedServer()
    {
        server_.listen(QHostAddress::LocalHost, 0);
        // One newConnection signal can stand for several waiting clients, so the loop drains every
        // pending socket.
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                // Passing the socket as the context object ties this handler to that socket's
                // lifetime.
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    // A request can arrive over several reads. All sockets share the one buffer,
                    // and the tests make one request at a time.
                    buffer_ += s->readAll();
                    // A blank line ends the HTTP headers. A GET carries no body, so the request is
                    // complete at that point.
                    if (!buffer_.contains("\r\n\r\n"))
                        return;
                    requests.push_back(buffer_);
                    buffer_.clear();
                    // The reply is built from status and body at reply time, so a test can change
                    // them between checks. Content-Length is body.size(), and "Connection: close"
                    // tells the client the response ends with the connection.
                    QByteArray reply = "HTTP/1.1 " + status
                        + "\r\nContent-Type: application/json\r\n"
                          "Content-Length: "
                        + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
                    s->write(reply);
                    // disconnectFromHost first sends any data still waiting to be written, so the
                    // reply is not cut off.
                    s->disconnectFromHost();
                });
                // Each socket frees itself once the client has gone. Sockets still open are
                // children of server_ and go with it.
                QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    // The default path is the one the first request line is checked against at the end of the
    // first test.
    QUrl url(const QString& path = QStringLiteral("/quorvane/feed.json")) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path));
    }

    // status and body are served to every later request until a test changes them. requests keeps
    // the raw header block of each request, in arrival order.
    QByteArray status = "200 OK";
    QByteArray body;
    std::vector<QByteArray> requests;

private:
    QTcpServer server_;
    QByteArray buffer_;
};

// Runs one check and returns its result, or nullopt if none arrives within 20 seconds. It also
// expects checkFinished to be emitted exactly once per check().
std::optional<UpdateCheckResult> runCheck(UpdaterController& updater)
{
    std::optional<UpdateCheckResult> result;
    int emitted = 0;
    auto c = QObject::connect(&updater, &UpdaterController::checkFinished, [&](const UpdateCheckResult& r) {
        result = r;
        ++emitted;
    });
    updater.check();
    QElapsedTimer t;
    t.start();
    // processEvents runs for at most 20 ms per round, so the loop checks the clock often and stops
    // soon after the result arrives.
    while (!result && t.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Nothing more arrives for the same check.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // The lambda captures this function's locals by reference. Disconnecting stops later checks on
    // the same updater from writing into a finished frame.
    QObject::disconnect(c);
    EXPECT_EQ(emitted, 1);
    return result;
}

using Outcome = UpdateCheckResult::Outcome;

} // namespace

// Each case runs against the same server and controller, with running version 1.9.0. "1.10.0" must
// count as newer, which holds only if each part is compared as a number (10 > 9) and not as text.
// "1.9" must equal "1.9.0".
TEST(UpdaterCheck, TheFeedIsComparedWithTheRunningVersion)
{
    struct Case {
        const char* name;
        QByteArray status;
        QByteArray body;
        Outcome outcome;
        const char* latest;
        const char* errorPart;
    };
    // The padding alone is kMaxFeedBytes long, so the whole body is larger than the limit whatever
    // the rest adds.
    const QByteArray big = "{\"version\": \"9.9.9\", \"page\": \"https://example.org/\", \"pad\": \""
        + QByteArray(UpdaterController::kMaxFeedBytes, 'x') + "\"}";
    const std::vector<Case> cases = {
        {"newer", "200 OK", R"j({"version": "1.10.0", "page": "https://example.org/quorvane/1.10.0"})j",
         Outcome::UpdateAvailable, "1.10.0", ""},
        {"same", "200 OK", R"j({"version": "1.9", "page": "https://example.org/quorvane/1.9"})j", Outcome::UpToDate,
         "1.9", ""},
        {"older", "200 OK", R"j({"version": "1.8.7", "page": "https://example.org/q"})j", Outcome::UpToDate, "1.8.7",
         ""},
        {"not JSON", "200 OK", "<html>moved</html>", Outcome::Failed, "", "not a JSON object"},
        {"no version", "200 OK", R"j({"page": "https://example.org/"})j", Outcome::Failed, "", "version"},
        {"version is no version", "200 OK", R"j({"version": "2.0-beta", "page": "https://example.org/"})j",
         Outcome::Failed, "", "version"},
        {"page runs code", "200 OK", R"j({"version": "2.0", "page": "javascript:alert(1)"})j", Outcome::Failed, "",
         "http or https"},
        {"page is a file", "200 OK", R"j({"version": "2.0", "page": "file:///etc/passwd"})j", Outcome::Failed, "",
         "http or https"},
        {"not found", "404 Not Found", "{}", Outcome::Failed, "", ""},
        {"too large", "200 OK", big, Outcome::Failed, "", "larger than"},
    };
    FeedServer server;
    // One controller serves all cases, which also checks that it is ready for another check after
    // each outcome.
    UpdaterController updater(server.url(), QStringLiteral("1.9.0"));
    ASSERT_TRUE(updater.enabled());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.status = c.status;
        server.body = c.body;
        auto r = runCheck(updater);
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->outcome, c.outcome) << r->error.toStdString();
        EXPECT_EQ(r->currentVersion, QStringLiteral("1.9.0"));
        EXPECT_EQ(r->latestVersion.toStdString(), c.latest);
        // An empty errorPart is contained in any text, so those cases put no demand on the error.
        EXPECT_TRUE(r->error.contains(QLatin1String(c.errorPart))) << r->error.toStdString();
        if (c.outcome == Outcome::Failed) {
            // A failed check must not hand on any page address, not even one taken from the feed.
            EXPECT_FALSE(r->page.isValid());
        }
        EXPECT_FALSE(updater.isChecking());
    }
    // Only the first request is inspected, for its path and for a User-Agent that carries the
    // running version.
    ASSERT_FALSE(server.requests.empty());
    EXPECT_TRUE(server.requests.front().startsWith("GET /quorvane/feed.json HTTP/1.1\r\n"));
    EXPECT_TRUE(server.requests.front().contains("User-Agent: Quorvane/1.9.0"));
}

TEST(UpdaterCheck, AnUnreachableFeedFailsAndAnEmptyAddressMeansOff)
{
    // The server is destroyed at the end of the block, so the address points at a port whose
    // listener has closed.
    QUrl closed;
    {
        FeedServer gone;
        closed = gone.url();
    }
    UpdaterController unreachable(closed, QStringLiteral("1.0.0"));
    auto r = runCheck(unreachable);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->outcome, Outcome::Failed);
    EXPECT_FALSE(r->error.isEmpty());

    // An empty address disables the controller. A check still reports exactly once, with the Off
    // outcome.
    UpdaterController off(QUrl(), QStringLiteral("1.0.0"));
    EXPECT_FALSE(off.enabled());
    r = runCheck(off);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->outcome, Outcome::Off);
}

TEST(UpdaterCheck, AFeedThatTricklesInEndsAtTheDeadlineAsAFailure)
{
    // Answers with a feed of 1,000 bytes and then sends one byte of it
    // every 20 ms: each byte would restart a transfer time-out, so only the
    // check's own deadline ends it.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    int trickled = 0;
    QTimer drip;
    // QPointer becomes null when the socket is deleted, so the timer stops writing to it.
    QPointer<QTcpSocket> peer;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        peer = server.nextPendingConnection();
        QObject::connect(peer, &QTcpSocket::readyRead, peer, [&] {
            // The drip's running state marks that the response has been sent, so later reads never
            // start a second one.
            if (!peer->readAll().contains("\r\n\r\n") || drip.isActive())
                return;
            // The headers promise 1000 bytes of body, and only spaces follow, one per tick.
            peer->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 1000\r\n\r\n");
            // At one byte per 20 ms the full body would take about 20 seconds. A 400 ms deadline
            // ends the check after roughly 20 bytes.
            drip.start(20);
        });
    });
    QObject::connect(&drip, &QTimer::timeout, [&] {
        if (peer && peer->state() == QAbstractSocket::ConnectedState) {
            peer->write(" ");
            ++trickled;
        }
    });

    UpdaterController updater(QUrl(QStringLiteral("http://127.0.0.1:%1/feed.json").arg(server.serverPort())),
                              QStringLiteral("1.0.0"));
    // The error message gives the deadline in seconds, so 400 ms appears as "0.4 seconds".
    updater.setCheckDeadline(std::chrono::milliseconds(400));
    auto r = runCheck(updater);
    // Stopping the drip before the assertions ends further writes to the socket.
    drip.stop();
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->outcome, Outcome::Failed);
    EXPECT_TRUE(r->error.contains(QLatin1String("did not arrive within 0.4 seconds"))) << r->error.toStdString();
    EXPECT_FALSE(updater.isChecking());
    // The feed was still arriving when the check gave up.
    EXPECT_LT(trickled, 1000);
}

// The rule these cases encode: https to any host, plain http only to a loopback address or to
// localhost, and every other scheme, relative path or empty address refused.
TEST(UpdaterCheck, OnlyHttpsFeedsOrLoopbackHttpAreUsed)
{
    const std::vector<std::pair<const char*, bool>> cases = {
        {"https://updates.example.org/quorvane.json", true},
        {"http://127.0.0.1:8080/feed.json", true},
        {"http://[::1]/feed.json", true},
        {"http://localhost/feed.json", true},
        {"http://updates.example.org/quorvane.json", false},
        {"ftp://updates.example.org/quorvane.json", false},
        {"file:///tmp/feed.json", false},
        {"/feed.json", false},
        {"", false},
    };
    for (const auto& [url, usable] : cases) {
        EXPECT_EQ(UpdaterController::isUsableFeedUrl(QUrl(QString::fromUtf8(url))), usable) << url;
        // enabled() must agree with isUsableFeedUrl for each address.
        EXPECT_EQ(UpdaterController(QUrl(QString::fromUtf8(url)), QStringLiteral("1.0")).enabled(), usable) << url;
    }
}

// The menu command runs the same check and then shows the outcome in a message box.
TEST(UpdaterCheck, TheMenuCommandShowsTheOutcomeAsPlainText)
{
    FeedServer server;
    server.body = R"j({"version": "3.0.0", "page": "https://example.org/quorvane/3.0.0"})j";
    UpdaterController updater(server.url(), QStringLiteral("1.0.0"));
    std::optional<UpdateCheckResult> result;
    QObject::connect(&updater, &UpdaterController::checkFinished, [&](const UpdateCheckResult& r) { result = r; });
    updater.checkForUpdates();
    QElapsedTimer t;
    t.start();
    while (!result && t.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(result.has_value());
    // One more round of events lets the box appear after the result has been delivered.
    QCoreApplication::processEvents();

    // The last visible message box among the top-level widgets is taken.
    QMessageBox* box = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible())
            box = b;
    ASSERT_NE(box, nullptr);
    // Plain text keeps the feed's version and page address from being read as markup.
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_TRUE(box->text().startsWith(QStringLiteral("Quorvane 3.0.0 is available; you are running 1.0.0.\n\n"
                                                      "https://example.org/")))
        << box->text().toStdString();
    EXPECT_TRUE(box->informativeText().isEmpty());
    // Closing the box and running events keeps it from staying open into later tests.
    box->close();
    QCoreApplication::processEvents();
}
