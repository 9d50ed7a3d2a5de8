// The application settings window as the program opens it: its two pages,
// the General page driving the real file logger, and the Support page's
// clipboard buttons.

#include "operator_test_support.h"
#include "router_test_support.h"

#include "ui/settings/AppSettingsView.h"
#include "ui/settings/GeneralView.h"
#include "ui/settings/SupportView.h"
#include "ui/widgets/FormParts.h"
#include "ui/widgets/Stepper.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QToolButton>

#include <SQLiteCpp/SQLiteCpp.h>

using namespace windowtest;

namespace {

// Drives the settings window through the router against a test store and the fixture's logger,
// then checks widgets, stored rows and logger state. openWindow opens the window by its router id
// and returns its central view. general and support cast the view's current page to one page type
// each, so at most one of them is non-null, and both are null while nothing is selected.
// storeSettings inserts and saves a row before the window opens, and loggerAt sets the logger as a
// stored row would have. settingsRowsOnDisk counts rows in the store's file directly, and probe
// writes a line whose text logCount can find later.
class AppSettingsWindow : public WindowFixture {
protected:
    // Records a failure and returns null if the router made no window. The cast also returns null
    // when the central widget is not an AppSettingsView, so callers assert on the result before
    // using it.
    AppSettingsView* openWindow()
    {
        router_->open("AppSettings");
        QMainWindow* window = router_->findWindow("AppSettings");
        EXPECT_NE(window, nullptr);
        return window ? qobject_cast<AppSettingsView*>(window->centralWidget()) : nullptr;
    }
    GeneralView* general(AppSettingsView* view) { return qobject_cast<GeneralView*>(view->page()); }
    SupportView* support(AppSettingsView* view) { return qobject_cast<SupportView*>(view->page()); }

    // The optional edit runs before insertion, so the saved row already holds the test's values.
    // The returned pointer lets tests compare the page's row by identity and watch the row change
    // as the page edits it.
    std::shared_ptr<DBModelApp> storeSettings(const std::function<void(DBModelApp&)>& edit = {})
    {
        auto row = DBModelApp::make();
        if (edit)
            edit(*row);
        context().insert(row);
        // The save must succeed, or settingsRowsOnDisk and a freshly built page would not see this
        // row.
        EXPECT_TRUE(context().save());
        return row;
    }

    // The logger as start-up would have configured it from a row.
    void loggerAt(bool enabled, enumLogLevel level, std::uint64_t size, std::uint64_t count)
    {
        logger_->SetLogEnabled(enabled);
        logger_->SetLogLevel(level);
        logger_->SetLogMaxFileSize(size);
        logger_->SetLogRotationCount(count);
    }

    // Opens the store's file read-only on its own connection, so only rows a save actually wrote
    // are counted, not rows still pending in the context.
    std::int64_t settingsRowsOnDisk()
    {
        SQLite::Database db(store_->filePath().string(), SQLite::OPEN_READONLY);
        return db.execAndGet("SELECT COUNT(*) FROM DBModelApp").getInt64();
    }

    // Logs under a fixed category and caller. The text is the key that logCount looks for, so each
    // probe in a test uses distinct text.
    void probe(const std::string& text, enumLogLevel level = enumLogLevel::warning)
    {
        logger_->Log(level, "Probe", "probe()", text);
    }
};

TEST_F(AppSettingsWindow, OpensOnGeneralAndShowsThePromptWithoutASelection)
{
    AppSettingsView* view = openWindow();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(router_->findWindow("AppSettings")->windowTitle(), QStringLiteral("Settings"));
    ASSERT_EQ(view->list()->count(), 2);
    EXPECT_EQ(view->list()->item(0)->text(), QStringLiteral("General"));
    EXPECT_EQ(view->list()->item(1)->text(), QStringLiteral("Support"));
    // The second list item is drawn in bold.
    EXPECT_TRUE(view->list()->item(1)->font().bold());
    EXPECT_TRUE(view->list()->item(0)->isSelected());
    EXPECT_NE(general(view), nullptr);

    // Clearing the selection, rather than choosing another option, is what leaves no page and
    // brings back the prompt label.
    view->list()->clearSelection();
    EXPECT_EQ(view->page(), nullptr);
    ASSERT_NE(view->promptLabel(), nullptr);
    EXPECT_EQ(view->promptLabel()->text(), QStringLiteral("Select a catagory from the list on the left"));

    // Selecting Support builds that page and deletes the prompt, so promptLabel returns null
    // afterwards.
    view->list()->item(1)->setSelected(true);
    EXPECT_NE(support(view), nullptr);
    EXPECT_EQ(view->promptLabel(), nullptr);
    EXPECT_EQ(view->selectedOption(), QStringLiteral("Support"));
}

TEST_F(AppSettingsWindow, EachSelectionBuildsThePageAnewOnTheFirstStoredRow)
{
    // Two rows are stored, and the page binds to the first one inserted.
    auto first = storeSettings([](DBModelApp& r) { r.setLogname("first.log"); });
    auto second = storeSettings([](DBModelApp& r) { r.setLogname("second.log"); });
    AppSettingsView* view = openWindow();
    ASSERT_NE(general(view), nullptr);
    EXPECT_EQ(general(view)->appSettingsRow(), first);

    // The click changes only the first row object; the second keeps its value.
    general(view)->statisticsSwitch()->click();
    EXPECT_TRUE(first->ShowStatistics());
    EXPECT_FALSE(second->ShowStatistics());

    // A QPointer becomes null when its object is deleted, so this checks that a new selection
    // destroys the old page rather than hiding it.
    QPointer<AppSettingsPage> before = view->page();
    view->setSelectedOption(QStringLiteral("Support"));
    // settle runs pending events, so any deferred deletion has happened before the pointer is
    // checked.
    settle();
    EXPECT_TRUE(before.isNull());
    EXPECT_EQ(support(view)->valueLabel(SupportView::Item::Logname)->text(), QStringLiteral("first.log"));
    // The rebuilt General page picks the first row again and reads the edited statistics value
    // back from it.
    view->setSelectedOption(QStringLiteral("General"));
    EXPECT_EQ(general(view)->appSettingsRow(), first);
    EXPECT_TRUE(general(view)->statisticsSwitch()->isChecked());
}

TEST_F(AppSettingsWindow, WithoutAStoredRowEditsReachTheLoggerButNotTheStore)
{
    // The logger starts off at INFO, size 4 and count 5, and with no stored row the page shows
    // these values.
    loggerAt(false, enumLogLevel::info, 4, 5);
    AppSettingsView* view = openWindow();
    GeneralView* page = general(view);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->levelPicker()->currentText(), QStringLiteral("INFO"));
    EXPECT_EQ(page->sizeStepper()->value(), 4);
    EXPECT_EQ(page->countStepper()->value(), 5);

    // With no stored row, the page still edits a row object, but that row is never inserted. The
    // toggles reach the logger, and a later save writes nothing.
    page->loggingSwitch()->click();
    page->floatWindowSwitch()->click();
    EXPECT_TRUE(logger_->logEnabled());
    ASSERT_TRUE(context().save());
    // A count through a separate connection proves that the save wrote no settings row.
    EXPECT_EQ(settingsRowsOnDisk(), 0);
    EXPECT_FALSE(page->appSettingsRow()->isInserted());

    view->setSelectedOption(QStringLiteral("Support"));
    // Support reads the same uninserted row, so it shows the default log name and an empty SQL
    // command.
    EXPECT_EQ(support(view)->valueLabel(SupportView::Item::Logname)->text(), QStringLiteral("Quorvane.log"));
    EXPECT_EQ(support(view)->valueLabel(SupportView::Item::sqlLiteCmd)->text(), QString());
}

TEST_F(AppSettingsWindow, LoggingSwitchAndLevelTakeEffectFromTheNextLine)
{
    storeSettings([](DBModelApp& r) { r.setLogLevel("DEBUG"); });
    loggerAt(false, enumLogLevel::debug, 4, 5);
    GeneralView* page = general(openWindow());
    ASSERT_NE(page, nullptr);
    // With logging off, the level, size and count controls are disabled. The reset button stays
    // enabled.
    EXPECT_FALSE(page->levelPicker()->isEnabled());
    EXPECT_FALSE(page->sizeRow()->isEnabled());
    EXPECT_FALSE(page->countRow()->isEnabled());
    EXPECT_TRUE(page->defaultsButton()->isEnabled());

    // Written while logging is off, so this line must not reach the file. The probe after the
    // switch must reach it.
    probe("while off");
    page->loggingSwitch()->click();
    EXPECT_TRUE(page->levelPicker()->isEnabled());
    EXPECT_TRUE(page->sizeRow()->isEnabled());
    probe("once on");

    // setCurrentIndex does not emit activated, which Qt sends only for a user's choice. The signal
    // is emitted by hand so the page's handler runs as it would for a user.
    const int error = page->levelPicker()->findText(QStringLiteral("ERROR"));
    page->levelPicker()->setCurrentIndex(error);
    emit page->levelPicker()->activated(error);
    EXPECT_EQ(page->appSettingsRow()->LogLevel(), "ERROR");
    EXPECT_EQ(logger_->logLevel(), enumLogLevel::error);
    // At ERROR, a warning is dropped and an error is written. This shows that the new level
    // applies to the very next line.
    probe("warning after ERROR");
    probe("error after ERROR", enumLogLevel::error);

    EXPECT_EQ(logCount("while off"), 0u);
    EXPECT_EQ(logCount("once on"), 1u);
    EXPECT_EQ(logCount("warning after ERROR"), 0u);
    EXPECT_EQ(logCount("error after ERROR"), 1u);
}

TEST_F(AppSettingsWindow, SteppersStopAtTheirBoundsAndEachMovesOnlyItsOwnSetting)
{
    // Both settings start at 2, so the steppers can be pushed past each bound.
    auto row = storeSettings([](DBModelApp& r) {
        r.setLogging(true);
        r.setLogMaxFileSize(2);
        r.setLogRotationCount(2);
    });
    loggerAt(true, enumLogLevel::info, 2, 2);
    GeneralView* page = general(openWindow());
    ASSERT_NE(page, nullptr);
    Stepper* size = page->sizeStepper();
    Stepper* count = page->countStepper();

    // Two steps down from 2 stop at 1, the size's lower bound.
    size->stepDown();
    size->stepDown();
    EXPECT_EQ(row->LogMaxFileSize(), 1u);
    // Twelve steps up from 1 would reach 13 but stop at 10. The logger's rotation count stays 2,
    // so only size moved.
    for (int i = 0; i < 12; ++i)
        size->stepUp();
    EXPECT_EQ(row->LogMaxFileSize(), 10u);
    EXPECT_EQ(size->value(), 10);
    EXPECT_EQ(logger_->logMaxFileSize(), 10u);
    EXPECT_EQ(logger_->logRotationCount(), 2u);
    // The row's accessible value follows the stepper, and its name is the setting's label.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(page->sizeRow())->text(QAccessible::Value), QStringLiteral("10"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(page->sizeRow())->text(QAccessible::Name),
              QStringLiteral("Maximum log size in MBytes"));

    // Three steps down from 2 stop at 1. Then 105 steps up stop at 100, and size stays at 10.
    for (int i = 0; i < 3; ++i)
        count->stepDown();
    EXPECT_EQ(row->LogRotationCount(), 1u);
    for (int i = 0; i < 105; ++i)
        count->stepUp();
    EXPECT_EQ(row->LogRotationCount(), 100u);
    EXPECT_EQ(logger_->logRotationCount(), 100u);
    EXPECT_EQ(logger_->logMaxFileSize(), 10u);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(page->countRow())->text(QAccessible::Value), QStringLiteral("100"));
}

// The keys go to the stepper the user last clicked, never to the control
// that had the keyboard before (the log level here).
TEST_F(AppSettingsWindow, AClickedStepperTakesTheKeysFromTheControlBefore)
{
    // Rotation count starts at 5. Size is left at its fresh value of 4, so the check on it shows
    // no key reached the size stepper.
    auto row = storeSettings([](DBModelApp& r) {
        r.setLogging(true);
        r.setLogLevel("DEBUG");
        r.setLogRotationCount(5);
    });
    GeneralView* page = general(openWindow());
    ASSERT_NE(page, nullptr);
    // The window must be active for focus changes and key events to land.
    activate(page->window());
    page->levelPicker()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(page->levelPicker()->hasFocus());

    // Clicking the stepper's button must move the keyboard focus from the level picker to the
    // stepper.
    QTest::mouseClick(page->countStepper()->upButton(), Qt::LeftButton);
    EXPECT_TRUE(page->countStepper()->hasFocus());
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Up);
    QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_PageDown);

    // From the stored 5, the click and keys together end at 8, while the level stays DEBUG.
    EXPECT_EQ(row->LogRotationCount(), 8u);
    EXPECT_EQ(row->LogLevel(), "DEBUG");
    EXPECT_EQ(row->LogMaxFileSize(), 4u);
}

TEST_F(AppSettingsWindow, TabReachesEveryGeneralControlInReadingOrder)
{
    // Logging is on so the level picker and steppers are enabled and take part in the tab chain.
    storeSettings([](DBModelApp& r) { r.setLogging(true); });
    GeneralView* page = general(openWindow());
    ASSERT_NE(page, nullptr);
    activate(page->window());
    // settle lets layout finish before placesIn reads the widgets' positions.
    settle();
    const auto places = placesIn(page);
    // Tab from the float-window switch must visit all eight controls in this order.
    // expectReadingOrder then checks the order against their on-screen positions.
    const std::vector<QWidget*> order = tabWalk(page->floatWindowSwitch(), page);
    const std::vector<QWidget*> expected{
        page->floatWindowSwitch(), page->statisticsSwitch(), page->announcementsSwitch(), page->loggingSwitch(),
        page->levelPicker(),       page->sizeStepper(),      page->countStepper(),        page->defaultsButton()};
    EXPECT_EQ(order, expected);
    expectReadingOrder(order, places);
}

// Every control the keyboard reaches is announced by name; a stepper by the
// name of its row, which stays the element that speaks for the setting.
TEST_F(AppSettingsWindow, EveryFocusableGeneralControlHasANameAndAStepperItsRows)
{
    storeSettings([](DBModelApp& r) { r.setLogging(true); });
    GeneralView* page = general(openWindow());
    ASSERT_NE(page, nullptr);
    // Returns an empty name when a widget has no accessible interface, so the check fails instead
    // of dereferencing null.
    auto name = [](QWidget* w) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        return a ? a->text(QAccessible::Name) : QString();
    };
    for (QWidget* w : reachableControls(page))
        EXPECT_FALSE(name(w).isEmpty()) << w->metaObject()->className();

    // Each stepper and its row carry the same name. The row also reports the Grouping role and a
    // non-empty value.
    const struct {
        Stepper* stepper;
        AccessibleValueRow* row;
        const char* name;
    } steppers[] = {{page->sizeStepper(), page->sizeRow(), "Maximum log size in MBytes"},
                    {page->countStepper(), page->countRow(), "Maximum quantity of log files"}};
    for (const auto& k : steppers) {
        EXPECT_EQ(name(k.stepper).toStdString(), k.name);
        EXPECT_EQ(name(k.row).toStdString(), k.name);
        QAccessibleInterface* row = QAccessible::queryAccessibleInterface(k.row);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->role(), QAccessible::Grouping) << k.name;
        EXPECT_FALSE(row->text(QAccessible::Value).isEmpty()) << k.name;
    }
}

TEST_F(AppSettingsWindow, DefaultsLogsUnderTheOldSettingsAndSwitchesLoggingOff)
{
    // lineWritten says whether the reset line should reach the file under the old settings: yes at
    // INFO or DEBUG with logging on, no at WARNING or with logging off.
    struct Case {
        bool logging;
        const char* level;
        bool lineWritten;
    };
    for (const Case c : {Case{true, "INFO", true}, Case{true, "DEBUG", true}, Case{true, "WARNING", false},
                         Case{false, "DEBUG", false}}) {
        SCOPED_TRACE(c.level);
        // Each case closes the windows and removes every stored row, so the new page binds to this
        // case's row alone.
        router_->closeAll();
        settle();
        auto old = context().fetch<DBModelApp>();
        ASSERT_TRUE(old);
        for (const auto& r : old.value())
            context().remove(r);
        auto row = storeSettings([&](DBModelApp& r) {
            r.setLogging(c.logging);
            r.setLogLevel(c.level);
            r.setFloatWindow(true);
            r.setShowStatistics(true);
            r.setVoiceSythWindowOnStartup(true);
            r.setLogname("mine.log");
            r.setLogMaxFileSize(9);
            r.setLogRotationCount(50);
            r.setSqlLiteCmd("sqlite3 \"/x\"");
        });
        // The logger mirrors the stored row, so the reset line is judged under the old level and
        // switch.
        loggerAt(c.logging, logLevelFromRaw(c.level).value(), 9, 50);
        // Subtracting the earlier count isolates the line written by this case's click from lines
        // written by earlier cases.
        const std::size_t before = logCount("Reset to defaults");
        GeneralView* page = general(openWindow());
        ASSERT_NE(page, nullptr);
        page->defaultsButton()->click();

        // The match uses the full line, with its level and category path.
        EXPECT_EQ(logCount("INFO Main AppSettingsView GeneralView: Reset to defaults") - before,
                  c.lineWritten ? 1u : 0u);
        // Reset turns off the float, statistics and logging flags and restores the name, level,
        // size and count. The voice-window flag and SQL command keep their stored values.
        EXPECT_FALSE(row->FloatWindow());
        EXPECT_FALSE(row->ShowStatistics());
        EXPECT_FALSE(row->Logging());
        EXPECT_EQ(row->Logname(), "Quorvane.log");
        EXPECT_EQ(row->LogLevel(), "INFO");
        EXPECT_EQ(row->LogMaxFileSize(), 4u);
        EXPECT_EQ(row->LogRotationCount(), 5u);
        EXPECT_TRUE(row->voiceSythWindowOnStartup());
        EXPECT_EQ(row->sqlLiteCmd(), "sqlite3 \"/x\"");
        // The logger takes the reset values as well. The level picker is disabled because logging
        // is now off.
        EXPECT_FALSE(logger_->logEnabled());
        EXPECT_EQ(logger_->logLevel(), enumLogLevel::info);
        EXPECT_EQ(logger_->logMaxFileSize(), 4u);
        EXPECT_EQ(logger_->logRotationCount(), 5u);
        EXPECT_EQ(page->levelPicker()->currentText(), QStringLiteral("INFO"));
        EXPECT_FALSE(page->levelPicker()->isEnabled());
    }
}

TEST_F(AppSettingsWindow, ShowingTheStoredRowAppliesOnlyTheLogFieldsThatDifferFromAFreshRow)
{
    // Stored row equal to a fresh one: the logger keeps what it has, even
    // though that disagrees with the row.
    storeSettings();
    // Each of these four logger values disagrees with the stored fresh row, and opening the page
    // must leave all of them unchanged.
    loggerAt(true, enumLogLevel::debug, 7, 9);
    ASSERT_NE(general(openWindow()), nullptr);
    EXPECT_TRUE(logger_->logEnabled());
    EXPECT_EQ(logger_->logLevel(), enumLogLevel::debug);
    EXPECT_EQ(logger_->logMaxFileSize(), 7u);
    EXPECT_EQ(logger_->logRotationCount(), 9u);
}

TEST_F(AppSettingsWindow, AnUnknownStoredLevelSelectsNothingAndRunsAtInfo)
{
    // Logging on and count 3 differ from a fresh row and reach the logger. The size is not set on
    // the row, so the logger keeps its 4.
    auto row = storeSettings([](DBModelApp& r) {
        r.setLogging(true);
        r.setLogLevel("Verbose");
        r.setLogRotationCount(3);
    });
    loggerAt(true, enumLogLevel::debug, 4, 5);
    GeneralView* page = general(openWindow());
    ASSERT_NE(page, nullptr);
    // An unknown level text matches no picker item, so the index is -1. The logger falls back to
    // INFO, and the row keeps the text as stored.
    EXPECT_EQ(page->levelPicker()->currentIndex(), -1);
    EXPECT_EQ(logger_->logLevel(), enumLogLevel::info);
    EXPECT_EQ(logger_->logRotationCount(), 3u);
    EXPECT_EQ(logger_->logMaxFileSize(), 4u);
    EXPECT_EQ(row->LogLevel(), "Verbose");

    // Choosing DEBUG overwrites the stored text and sets the logger's level.
    const int debug = page->levelPicker()->findText(QStringLiteral("DEBUG"));
    emit page->levelPicker()->activated(debug);
    EXPECT_EQ(row->LogLevel(), "DEBUG");
    EXPECT_EQ(logger_->logLevel(), enumLogLevel::debug);
}

TEST_F(AppSettingsWindow, EachCopyButtonLeavesExactlyItsTextOnTheClipboard)
{
    auto row = storeSettings([](DBModelApp& r) {
        r.setLogname("Quorvane.log");
        r.setLogURL("/home/op/.local/state/Quorvane/logs/Quorvane.log");
        r.setSqlDBPath("/home/op/.local/share/Quorvane");
        r.setSqlLiteCmd("sqlite3 \"/home/op/.local/share/Quorvane/default.store\"");
    });
    AppSettingsView* view = openWindow();
    view->setSelectedOption(QStringLiteral("Support"));
    SupportView* page = support(view);
    ASSERT_NE(page, nullptr);

    const std::pair<SupportView::Item, QString> items[] = {
        {SupportView::Item::Logname, QStringLiteral("Quorvane.log")},
        {SupportView::Item::LogURL, QStringLiteral("/home/op/.local/state/Quorvane/logs/Quorvane.log")},
        {SupportView::Item::sqlDBPath, QStringLiteral("/home/op/.local/share/Quorvane")},
        {SupportView::Item::sqlLiteCmd, QStringLiteral("sqlite3 \"/home/op/.local/share/Quorvane/default.store\"")},
    };
    QClipboard* clipboard = QGuiApplication::clipboard();
    for (const auto& [item, text] : items) {
        // Before each click, the clipboard holds both HTML and text. The formats check proves that
        // the copy replaced all of it with plain text only. The clipboard takes ownership of the
        // mime data.
        auto* rich = new QMimeData;
        rich->setHtml(QStringLiteral("<b>before</b>"));
        rich->setText(QStringLiteral("before"));
        clipboard->setMimeData(rich);

        EXPECT_EQ(page->valueLabel(item)->text(), text);
        // Plain text format stops a label from rendering a value as markup.
        EXPECT_EQ(page->valueLabel(item)->textFormat(), Qt::PlainText);
        page->copyButton(item)->click();
        EXPECT_EQ(clipboard->text(), text);
        EXPECT_EQ(clipboard->mimeData()->formats(), QStringList{QStringLiteral("text/plain")});
    }
    EXPECT_EQ(page->copyButton(SupportView::Item::sqlLiteCmd)->accessibleName(),
              QStringLiteral("Copy SQL database access command"));

    // The values follow the row.
    row->setLogname("other.log");
    EXPECT_EQ(page->valueLabel(SupportView::Item::Logname)->text(), QStringLiteral("other.log"));
}

} // namespace
