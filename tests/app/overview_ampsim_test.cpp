/*
 * Drives the main overview window through the fixture's router and a saved store, checking its
 * grid of connection rows, headers, hint, alert and keyboard stops, partly against a simulated
 * amplifier on a pseudo-terminal. The fixture helpers insert settings, window-type and connection
 * rows into the context. The tests open "Main", take the OverviewView from that window's central
 * widget, and read its row cells, header texts and log line counts. Rows saved while the view is
 * open are expected to show up, move or vanish in it at once. Link state and counters change
 * asynchronously, so those checks poll with waitUntil.
 */
#include "operator_test_support.h"
#include "router_test_support.h"

#include "peers/ampsim/AmpSim.h"
#include "ui/FloatControl.h"
#include "ui/activation/OverviewView.h"
#include "ui/widgets/LED.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QTest>
#include <QToolButton>

using namespace windowtest;

namespace {

class OverviewTest : public WindowFixture {
protected:
    // Saves a settings row with first launch off; the database-alert test turns first launch back
    // on itself. The save is expected to succeed here, so a failure shows up at the call site of
    // any test.
    std::shared_ptr<DBModelApp> settings(bool stats = false)
    {
        auto row = DBModelApp::make();
        row->setShowStatistics(stats);
        row->setFirstLaunch(false);
        context().insert(row);
        EXPECT_TRUE(context().save().ok());
        return row;
    }

    // Uses the machine name for both fields and only inserts the type; the caller must save it
    // together with the default windows that point at it.
    std::shared_ptr<DBModelWindowType> windowType(const std::string& machineName)
    {
        auto type = DBModelWindowType::make(machineName, machineName);
        context().insert(type);
        return type;
    }

    // Uses comms interface 1 and saves at once, so a view that is already open receives the row.
    // The default device path is never backed by a simulator, so such rows stay at "Interface
    // closed".
    std::shared_ptr<DBModelConnection> row(const std::string& name, bool enabled = true, bool autoConnect = false,
                                           const std::string& device = "/dev/null-quorvane-test")
    {
        auto r = DBModelConnection::make();
        r->setName(name);
        r->setEnabled(enabled);
        r->setAutoConnect(autoConnect);
        r->setCommsInterface(1);
        r->setInterface(device);
        context().insert(r);
        EXPECT_TRUE(context().save().ok());
        return r;
    }

    // Yields null when no "Main" window is open, or when its central widget is not an
    // OverviewView; the tests assert on this before they touch the view.
    OverviewView* overview()
    {
        const auto windows = router_->windows("Main");
        if (windows.empty())
            return nullptr;
        return qobject_cast<OverviewView*>(windows.front()->centralWidget());
    }

    // Reads names in the view's own row order, so comparing against a list also checks the sort.
    static QStringList names(const OverviewView& view)
    {
        QStringList out;
        for (const auto& r : view.rows())
            out << r.name->text();
        return out;
    }

    // A blank extra cell reads as a single space, so a row with no figures gives a list like {" ",
    // " "}.
    static QStringList extras(const OverviewView::RowCells& cells)
    {
        QStringList out;
        for (QLabel* l : cells.extra)
            out << l->text();
        return out;
    }
};

TEST_F(OverviewTest, AutoStartsOncePerShowingAndOpensEachDefaultWindowOnce)
{
    ampsim::AmpSim sim(ampsim::Family::Type1);
    const std::string device = sim.startPty();
    ASSERT_FALSE(device.empty());
    settings();
    auto amp = row("Linear", true, true, device);
    // Only two of the three typed default windows are selected. The unselected LEDPanel one checks
    // that selection, not mere existence, decides what opens.
    for (const auto& [name, selected] :
         std::vector<std::pair<std::string, bool>>{{"LCDButtons", true}, {"LCDPanel", true}, {"LEDPanel", false}}) {
        auto w = DBModelDefaultWindow::make(amp, windowType(name));
        w->setSelected(selected);
    }
    // A selected default window with no type; the checks below only count windows of the named
    // types.
    DBModelDefaultWindow::make(amp, nullptr)->setSelected(true);
    row("Not marked", true, false);
    ASSERT_TRUE(context().save().ok());
    // This value is the key findWindow uses to locate the LCDButtons window opened for this
    // connection.
    const App2View value(true, amp->ConnectionID());
    const std::string id = amp->ConnectionID().toString();

    router_->open("Main");
    OverviewView* view = overview();
    ASSERT_NE(view, nullptr);
    // An exact count of 1 shows that a single showing makes a single request. "Not marked" has
    // auto-connect off, so it logs none.
    EXPECT_EQ(logCount("OverviewView doOnAppear(): Requesting auto start of connection: Linear, ConnectionID: " + id),
              1u);
    EXPECT_EQ(logCount("Requesting auto start of connection: Not marked"), 0u);
    EXPECT_EQ(logCount("OverviewView doOnAppear(): Opening window LCDButtons for connection " + id), 1u);
    EXPECT_EQ(logCount("OverviewView doOnAppear(): Opening window LCDPanel for connection " + id), 1u);
    EXPECT_EQ(router_->windows("LCDButtons").size(), 1u);
    EXPECT_EQ(router_->windows("LCDPanel").size(), 1u);
    EXPECT_NE(router_->findWindow("LCDButtons", value), nullptr);
    EXPECT_TRUE(router_->windows("LEDPanel").empty());

    // State text and lamp follow the link.
    ASSERT_TRUE(waitUntil([&] { return view->rows()[0].state->text() == "Connected to amplifier"; }));
    EXPECT_EQ(view->rows()[0].led->colour(), Colour::green());
    EXPECT_EQ(view->rows()[1].state->text(), QStringLiteral("Interface closed"));
    EXPECT_EQ(view->rows()[1].led->colour(), Colour::clear());

    // Restoring a minimised window is no new showing. QTest's helper marks
    // the event as the window system's (sendEvent would clear the mark, so
    // the event goes straight to the view).
    QShowEvent restored;
    QSpontaneKeyEvent::setSpontaneous(&restored);
    ASSERT_TRUE(restored.spontaneous());
    static_cast<QObject*>(view)->event(&restored);
    EXPECT_EQ(logCount("Requesting auto start of connection: Linear"), 1u);

    // Closing and reopening is: the running connection's start is refused
    // and no window is opened twice.
    router_->windows("Main").front()->close();
    // Lets the close finish, and its disappear handler log, before the window opens again.
    settle();
    EXPECT_EQ(logCount("OverviewView doOnDisappear(): Closing OverviewView"), 1u);
    router_->open("Main");
    EXPECT_EQ(logCount("Requesting auto start of connection: Linear"), 2u);
    EXPECT_EQ(logCount("Connection is already running."), 1u);
    // logCount matches substrings, so this counts the view's first-showing line (checked at 223)
    // plus the manager's line. The reopen adds neither: 1 + 1 = 2.
    EXPECT_EQ(logCount("Opening window LCDButtons for connection " + id), 1u + 1u); // the manager's own line once
    EXPECT_EQ(router_->windows("LCDButtons").size(), 1u);
    EXPECT_EQ(router_->windows("LCDPanel").size(), 1u);

    // The amplifier goes silent: the link falls to Disconnected.
    view = overview();
    ASSERT_EQ(view->rows()[0].state->text(), QStringLiteral("Connected to amplifier"));
    sim.setSilent(true);
    // A wider wait than the default, because the drop is only seen after the amplifier has stayed
    // silent for a while.
    ASSERT_TRUE(waitUntil([&] { return view->rows()[0].state->text() == "Disconnected from amplifier"; },
                          std::chrono::seconds(8)));
    EXPECT_EQ(view->rows()[0].led->colour(), Colour::orange());
}

TEST_F(OverviewTest, StatisticsFollowTheSettingAndTheLink)
{
    ampsim::AmpSim sim(ampsim::Family::Type1);
    const std::string device = sim.startPty();
    ASSERT_FALSE(device.empty());
    auto app = settings(false);
    row("Amp A", true, true, device);
    row("Amp B", true, false);

    router_->open("Main");
    OverviewView* view = overview();
    ASSERT_NE(view, nullptr);
    // With statistics off, only the two fixed columns exist.
    EXPECT_EQ(view->headerTexts(), (QStringList{"Connection", "State"}));
    // A live connection without statistics shows no extra cell; a row that
    // never started shows one blank cell.
    EXPECT_TRUE(view->rows()[0].extra.empty());
    EXPECT_EQ(extras(view->rows()[1]), QStringList{" "});

    // Turning the setting on in the live settings row reshapes the open view without a reopen.
    app->setShowStatistics(true);
    EXPECT_EQ(view->headerTexts(), (QStringList{"Connection", "State", "Tx Messages", "Rx Messages", "Last Message"}));
    EXPECT_EQ(extras(view->rows()[1]), (QStringList{" ", " ", " ", " "}));

    // The live row gets three cells (Tx, Rx, last message); the wait holds until at least three
    // messages have been received.
    ASSERT_TRUE(waitUntil([&] {
        const auto cells = view->rows()[0].extra;
        return cells.size() == 3 && cells[1]->text().toULongLong() >= 3;
    }));
    const auto cells = view->rows()[0].extra;
    bool ok = false;
    EXPECT_GE(cells[0]->text().toULongLong(&ok), 3u);
    EXPECT_TRUE(ok) << cells[0]->text().toStdString();
    // The last-message cell is a timestamp: two-digit day, three-letter month with a capital,
    // four-digit year, then time to milliseconds.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{2}-[A-Z][a-z]{2}-\\d{4} \\d{2}:\\d{2}:\\d{2}\\.\\d{3}$"))
                    .match(cells[2]->text())
                    .hasMatch())
        << cells[2]->text().toStdString();

    app->setShowStatistics(false);
    // Turning it off again drops the three statistics columns from the header.
    EXPECT_EQ(view->headerTexts().size(), 2);
}

TEST_F(OverviewTest, RowsKeepTheirCellsAndTheirLinkWhileOtherRowsComeAndGo)
{
    ampsim::AmpSim sim(ampsim::Family::Type1);
    const std::string device = sim.startPty();
    ASSERT_FALSE(device.empty());
    settings(true);
    auto mike = row("Mike", true, true, device);
    router_->open("Main");
    OverviewView* view = overview();
    ASSERT_NE(view, nullptr);
    // Waits for a received count so the live row's cells hold figures before their pointers are
    // copied.
    ASSERT_TRUE(waitUntil([&] { return view->rows()[0].extra[1]->text().toULongLong() >= 1; }));
    // Copies the cell pointers, so later checks can tell whether the view kept the same widgets or
    // rebuilt them.
    const OverviewView::RowCells live = view->rows()[0];

    // Rows before and after it: the live row moves down the grid with its
    // own cells, and each row sits on its own grid line.
    auto alpha = row("Alpha");
    auto zulu = row("Zulu");
    ASSERT_EQ(names(*view), (QStringList{"Alpha", "Mike", "Zulu"}));
    // Equal pointers prove the row moved down the grid with the widgets it already had, rather
    // than getting new ones.
    EXPECT_EQ(view->rows()[1].name, live.name);
    EXPECT_EQ(view->rows()[1].extra, live.extra);
    settle();
    for (std::size_t i = 0; i < view->rows().size(); ++i) {
        const auto& cells = view->rows()[i];
        // The state label's parent widget is compared, because the state sits inside a container
        // in its grid cell.
        EXPECT_EQ(cells.state->parentWidget()->geometry().center().y(), cells.name->geometry().center().y()) << i;
        EXPECT_EQ(cells.extra.back()->geometry().center().y(), cells.name->geometry().center().y()) << i;
        if (i > 0) {
            EXPECT_GT(cells.name->y(), view->rows()[i - 1].name->y()) << i;
        }
    }
    // Its counters and its state still reach it where it now is.
    const qulonglong before = live.extra[1]->text().toULongLong();
    EXPECT_TRUE(waitUntil([&] { return live.extra[1]->text().toULongLong() > before; }));
    // Alpha never started, so with statistics on it shows four blank cells.
    EXPECT_EQ(extras(view->rows()[0]), (QStringList{" ", " ", " ", " "}));

    // A rename in place shows at once; a row that goes takes its cells.
    zulu->setName("Yankee");
    EXPECT_EQ(names(*view), (QStringList{"Alpha", "Mike", "Yankee"}));
    // The QPointer turns null once the label is deleted, which shows that removing the row frees
    // its widgets.
    QPointer<QLabel> gone = view->rows()[0].name;
    context().remove(alpha);
    ASSERT_TRUE(context().save().ok());
    EXPECT_EQ(names(*view), (QStringList{"Mike", "Yankee"}));
    EXPECT_TRUE(gone.isNull());
    EXPECT_EQ(view->rows()[0].state, live.state);

    // Stopping through the manager must still update the copied state label, now in the first row.
    ASSERT_TRUE(connectionManager_->Stop(mike, *router_));
    EXPECT_TRUE(waitUntil([&] { return live.state->text() == QStringLiteral("Interface closed"); }))
        << live.state->text().toStdString();
}

TEST_F(OverviewTest, NamesAreShownAsPlainTextAndTheGridFollowsTheStore)
{
    settings();
    router_->open("Main");
    OverviewView* view = overview();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->hintLabel(), nullptr);
    // The hint stands in for the grid while no enabled connection exists.
    EXPECT_EQ(view->hintLabel()->text(), QStringLiteral("Add or enable an amplifier Connection"));

    // The name carries HTML tags and an ampersand; plain-text labels must show them literally
    // instead of rendering them.
    const std::string markup = "<b>Bold</b> & <a href=\"x\">link</a>";
    auto marked = row(markup);
    auto zulu = row("Zulu");
    auto hidden = row("Hidden", false);
    // Adding rows removes the hint. "Hidden" is disabled, so it adds no row.
    ASSERT_EQ(view->hintLabel(), nullptr);
    EXPECT_EQ(names(*view), (QStringList{QString::fromStdString(markup), "Zulu"}));
    EXPECT_EQ(view->rows()[0].name->textFormat(), Qt::PlainText);
    EXPECT_EQ(view->rows()[0].state->textFormat(), Qt::PlainText);

    // Renaming re-sorts; disabling removes the row at once.
    zulu->setName("#1");
    EXPECT_EQ(names(*view), (QStringList{"#1", QString::fromStdString(markup)}));
    marked->setEnabled(false);
    EXPECT_EQ(names(*view), QStringList{"#1"});
    // A row enabled elsewhere joins in name order once its change is saved.
    hidden->setEnabled(true);
    ASSERT_TRUE(context().save().ok());
    EXPECT_EQ(names(*view), (QStringList{"#1", "Hidden"}));
}

TEST_F(OverviewTest, ManyRowsScrollWithinTheScreenAndFewShowWhole)
{
    settings(true);
    for (const char* name : {"Alpha", "Bravo", "Charlie"})
        row(name);
    router_->open("Main");
    QMainWindow* window = router_->windows("Main").front();
    OverviewView* view = overview();
    ASSERT_NE(view, nullptr);
    QScrollArea* area = view->gridArea();
    const int screenHeight = window->screen()->availableGeometry().height();
    // A cell counts as in view only when its whole rectangle lies inside the scroll area's
    // viewport.
    const auto inView = [&](const QWidget* cell) {
        const QRect shown(cell->mapTo(area->viewport(), QPoint(0, 0)), cell->size());
        return area->viewport()->rect().contains(shown);
    };
    const auto check = [&](std::size_t rows, bool scrolls) {
        settle();
        ASSERT_EQ(view->rows().size(), rows);
        EXPECT_EQ(view->scrolls(), scrolls);
        EXPECT_EQ(area->verticalScrollBar()->isVisible(), scrolls);
        // With any row count, the window's frame must fit the screen's available height.
        EXPECT_LE(window->frameGeometry().height(), screenHeight);
        // No row is cut at the side, with or without the bar.
        EXPECT_GE(area->viewport()->width(), area->widget()->width());
        if (!scrolls) {
            for (const auto& cells : view->rows())
                EXPECT_TRUE(inView(cells.state)) << cells.name->text().toStdString();
        }
    };
    check(3, false);

    std::vector<std::shared_ptr<DBModelConnection>> many;
    // Adds 200 rows named "Linear 1000" to "Linear 1199" and saves them once, giving 3 + 200 = 203
    // rows. The fixed-width numbers sort after "Charlie", so "Linear 1199" comes last.
    for (int i = 0; i < 200; ++i) {
        auto& r = many.emplace_back(DBModelConnection::make());
        r->setName("Linear " + std::to_string(1000 + i));
        r->setEnabled(true);
        context().insert(r);
    }
    ASSERT_TRUE(context().save().ok());
    check(203, true);
    const OverviewView::RowCells last = view->rows().back();
    EXPECT_EQ(last.name->text(), QStringLiteral("Linear 1199"));
    EXPECT_FALSE(inView(last.name));
    // The rows scroll by keyboard.
    activate(window);
    // After activation the keyboard sits on the grid area, so End and Home reach its scroll bar.
    ASSERT_EQ(QApplication::focusWidget(), area);
    // A null target sends the key to whichever widget has focus.
    QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_End);
    EXPECT_TRUE(inView(last.name));
    EXPECT_TRUE(inView(last.extra.back()));
    QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Home);
    EXPECT_TRUE(inView(view->rows().front().name));

    // Back to a few rows: the window shrinks to them again.
    for (const auto& r : many)
        context().remove(r);
    ASSERT_TRUE(context().save().ok());
    check(3, false);
    // With the extra rows gone, the window must shrink back, here to under half the screen height.
    EXPECT_LT(window->height(), screenHeight / 2);
}

// The window opens with the keyboard on its rows, where Space does nothing:
// on the float pin it would pin the window.
TEST_F(OverviewTest, OpensOnItsRowsWhereSpacePinsNothingAndTabReachesThePin)
{
    settings();
    row("Amp");
    router_->open("Main");
    QMainWindow* window = router_->windows("Main").front();
    OverviewView* view = overview();
    ASSERT_NE(view, nullptr);
    activate(window);

    QWidget* start = QApplication::focusWidget();
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start, view->gridArea());
    // The first stop must not be a button, so Space there cannot press anything; it also needs an
    // accessible name.
    EXPECT_EQ(qobject_cast<QAbstractButton*>(start), nullptr) << start->metaObject()->className();
    EXPECT_FALSE(start->accessibleName().isEmpty());
    QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Space);
    EXPECT_FALSE(view->floatControl().floatWindow());
    EXPECT_EQ(QApplication::focusWidget(), start);

    // The pin is the next Tab stop, and Space there does pin.
    QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Tab);
    // One Tab from the rows lands on the pin, matching the view's tab order.
    EXPECT_EQ(QApplication::focusWidget(), view->floatControl().pinButton());
    QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Space);
    EXPECT_TRUE(view->floatControl().floatWindow());
}

TEST_F(OverviewTest, DatabaseAlertIsShownOnceAndSettingsOpenTheirWindows)
{
    auto app = settings();
    app->setFirstLaunch(true);
    app->setVoiceSythWindowOnStartup(true);
    app->setFloatWindow(true);
    // Set before the open, so the view's first showing finds the recreated-database state. The
    // view clears it once the alert is shown, as checked at 488.
    databaseRecreated_ = true;

    router_->open("Main");
    OverviewView* view = overview();
    ASSERT_NE(view, nullptr);
    QMessageBox* alert = view->databaseAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->windowTitle(), QStringLiteral("Database Recreated"));
    EXPECT_EQ(alert->text(),
              QStringLiteral("To resolve a database issue found in earlier versions it has been necessary "
                             "to reset all previous settings.  Please recreate Connections, Groups and "
                             "configure other Settings as required."));
    EXPECT_FALSE(databaseRecreated_);
    EXPECT_EQ(router_->windows("Welcome").size(), 1u);
    EXPECT_EQ(router_->windows("Announcements").size(), 1u);
    EXPECT_TRUE(view->floatControl().floatWindow());
    EXPECT_TRUE(view->floatControl().windowStaysOnTop());
    EXPECT_TRUE(app->FloatWindow()) << "the pin state is never written back";

    router_->windows("Main").front()->close();
    settle();
    // First launch is off before the reopen. The Welcome count stays at 1, the window from the
    // first showing, and the flag is already cleared, so no alert appears.
    app->setFirstLaunch(false);
    router_->open("Main");
    EXPECT_EQ(overview()->databaseAlert(), nullptr);
    EXPECT_EQ(router_->windows("Welcome").size(), 1u);
}

TEST_F(OverviewTest, WithoutSettingsRowNothingExtraOpens)
{
    // No settings row is saved, so the view falls back to two columns, no float window and no
    // extra windows beyond "Main".
    row("Amp");
    router_->open("Main");
    OverviewView* view = overview();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->headerTexts().size(), 2);
    EXPECT_FALSE(view->floatControl().floatWindow());
    EXPECT_EQ(router_->allWindows().size(), 1u);
    EXPECT_EQ(view->rows()[0].state->text(), QStringLiteral("Interface closed"));
}

} // namespace
