// The amplifier models window as the program opens it, on a real store
// file: adding, deleting (and when deleting is refused), restoring the
// defaults, and the log lines of each.

#include "operator_test_support.h"
#include "router_test_support.h"

#include "control/DefaultRows.h"
#include "ui/settings/AmplifierView.h"
#include "ui/settings/AmplifiersView.h"

#include <QAction>
#include <QDateTime>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QScreen>

#include <SQLiteCpp/SQLiteCpp.h>

#include <set>

using namespace windowtest;

namespace {

// Each test gets a fixed English locale and a fixed local time on the manual clock, so the text
// and time suffixes that are checked below are predictable.
class AmplifiersWindow : public WindowFixture {
protected:
    void SetUp() override
    {
        // The locale is set before the base SetUp, so anything that setup creates already uses it.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        WindowFixture::SetUp();
        const QDateTime at(QDate(2025, 3, 5), QTime(14, 7, 9), Qt::LocalTime);
        // The clock is set from local time converted to milliseconds since the epoch, so the
        // program formats back the same wall time in any time zone.
        clock_->Set(TimePoint(std::chrono::milliseconds(at.toMSecsSinceEpoch())));
    }
    void TearDown() override
    {
        WindowFixture::TearDown();
        // Resets the default locale after the base teardown, so later tests in this program do not
        // inherit English.
        QLocale::setDefault(QLocale::c());
    }

    // Records a non-fatal failure and returns null when the router made no window, so callers can
    // ASSERT on the result.
    AmplifiersView* openWindow()
    {
        router_->open("Amplifiers");
        QMainWindow* window = router_->findWindow("Amplifiers");
        EXPECT_NE(window, nullptr);
        return window ? qobject_cast<AmplifiersView*>(window->centralWidget()) : nullptr;
    }

    // Stores and saves a model with fixed values, only the name varying.
    std::shared_ptr<DBModelAmplifier> storeModel(const std::string& name)
    {
        auto row = DBModelAmplifier::make(name, "15K", 250, 1000, 2000, 60, 50, "SPE Expert Default", false, true,
                                          false, false);
        context().insert(row);
        EXPECT_TRUE(context().save());
        return row;
    }

    // Reads through its own read-only connection to the store file, so results show what was
    // written to disk; each row's columns are joined by "|", so the values "a", "" and "5" become
    // "a||5".
    std::vector<std::string> sql(const std::string& query)
    {
        SQLite::Database db(store_->filePath().string(), SQLite::OPEN_READONLY);
        SQLite::Statement q(db, query);
        std::vector<std::string> out;
        while (q.executeStep()) {
            std::string row;
            for (int i = 0; i < q.getColumnCount(); ++i)
                row += (i ? "|" : "") + q.getColumn(i).getString();
            out.push_back(row);
        }
        return out;
    }

    // Renaming a table makes the program's later queries on it fail, which drives the error paths.
    void renameTable(const std::string& table)
    {
        SQLite::Database db(store_->filePath().string(), SQLite::OPEN_READWRITE);
        db.exec("ALTER TABLE " + table + " RENAME TO Elsewhere");
    }

    static const std::string& bodyLine()
    {
        static const std::string s = "Main AmplifiersView body: ";
        return s;
    }
};

// Two presses of Add insert two identical rows; the expected string lists the new-row defaults in
// the query's column order, with the empty identifier between the bars and the flags as 0 or 1.
TEST_F(AmplifiersWindow, AnEmptyTableShowsThePromptAndAddInsertsTheTabledModel)
{
    AmplifiersView* view = openWindow();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(router_->findWindow("Amplifiers")->windowTitle(), QStringLiteral("Amplifier"));
    auto* frame = view->frame();
    EXPECT_EQ(frame->headingLabel()->text(), QStringLiteral("Amplifiers"));
    EXPECT_EQ(frame->list()->count(), 0);
    ASSERT_NE(frame->promptLabel(), nullptr);
    EXPECT_EQ(frame->promptLabel()->text(), QStringLiteral("Select an Amplifier from the List on the left"));
    EXPECT_EQ(frame->addAction()->text(), QStringLiteral("Add amplifier"));
    // Delete stays hidden while nothing is selected.
    EXPECT_FALSE(frame->deleteAction()->isVisible());
    EXPECT_EQ(view->restoreButton()->text(), QStringLiteral("Restore defaults"));

    frame->addAction()->trigger();
    frame->addAction()->trigger();

    const std::string values = "New amplifier||500|1000|2500|100|100|SPE Expert Default|0|1|0|0";
    EXPECT_EQ(sql("SELECT name, StatusMessageIDentifier, RFRangeLow, RFRangeMid, RFRangeHigh, PAVoltsMax, PAAmpsMax, "
                  "interfaceProtocol, pwrHalfFull, upperTemperature, lowerTemperature, combinerTemperature "
                  "FROM DBModelAmplifier"),
              (std::vector<std::string>{values, values}));
    EXPECT_EQ(frame->list()->count(), 2);
    // Adding selects nothing.
    EXPECT_EQ(frame->selected(), nullptr);

    // Every added row has exactly one "attempting" line and one "successful" line that carry its
    // ID.
    for (const auto& row : frame->rows()) {
        const std::string id = std::static_pointer_cast<DBModelAmplifier>(row)->AmplifierID().toString();
        EXPECT_EQ(logCount("DEBUG " + bodyLine() + "Attempting to add new Amplifier: " + id), 1u);
        EXPECT_EQ(logCount("DEBUG " + bodyLine() + "Addition of new Amplifier was successful: " + id), 1u);
    }
}

TEST_F(AmplifiersWindow, DeleteIsDisabledWhileAConnectionUsesTheModelOrTheCountFails)
{
    auto used = storeModel("Used model");
    auto spare = storeModel("Spare model");
    AmplifiersView* view = openWindow();
    auto* frame = view->frame();

    frame->select(spare);
    EXPECT_TRUE(frame->deleteAction()->isVisible());
    EXPECT_TRUE(frame->deleteAction()->isEnabled());

    // A connection taking the model up disables Delete as soon as it is saved.
    frame->select(used);
    EXPECT_TRUE(frame->deleteAction()->isEnabled());
    auto connection = DBModelConnection::make();
    connection->setAmplifier(used);
    context().insert(connection);
    ASSERT_TRUE(context().save());
    // Delete is disabled right after the save, with no reselection, so the window follows store
    // changes on its own.
    EXPECT_FALSE(frame->deleteAction()->isEnabled());
    EXPECT_TRUE(view->amplifierInUse(used->AmplifierID()));
    EXPECT_FALSE(view->amplifierInUse(spare->AmplifierID()));

    // When the connections cannot be counted, no model may go.
    renameTable("DBModelConnection");
    frame->select(spare);
    EXPECT_FALSE(frame->deleteAction()->isEnabled());
    EXPECT_TRUE(view->amplifierInUse(spare->AmplifierID()));
}

TEST_F(AmplifiersWindow, ASuccessfulDeleteShowsThePromptAndAFailedOneKeepsTheSelection)
{
    auto gone = storeModel("Going");
    auto kept = storeModel("Staying");
    const std::string goneId = gone->AmplifierID().toString();
    AmplifiersView* view = openWindow();
    auto* frame = view->frame();

    frame->select(gone);
    // While a model is selected, the editor is an AmplifierView.
    ASSERT_NE(qobject_cast<AmplifierView*>(frame->editor()), nullptr);
    frame->deleteAction()->trigger();
    EXPECT_EQ(frame->selected(), nullptr);
    ASSERT_NE(frame->promptLabel(), nullptr);
    EXPECT_EQ(sql("SELECT name FROM DBModelAmplifier"), std::vector<std::string>{"Staying"});
    EXPECT_EQ(logCount("DEBUG " + bodyLine() + "Attempting delete of Amplifier: " + goneId), 1u);
    // The line ends in one blank.
    const auto lines = logLines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
        return l.size() > goneId.size() + 1
            && l.compare(l.size() - goneId.size() - 1, std::string::npos, goneId + " ") == 0
            && l.find("DEBUG " + bodyLine() + "Deletion of Amplifier successfull: ") != std::string::npos;
    }));

    // With the model table renamed, deleting fails: kept stays selected, one ERROR line is written
    // and no success line names kept.
    renameTable("DBModelAmplifier");
    frame->select(kept);
    frame->deleteAction()->trigger();
    EXPECT_EQ(frame->selected(), kept);
    EXPECT_EQ(logCount("ERROR " + bodyLine() + "Delete of Amplifier failed: "), 1u);
    EXPECT_EQ(logCount("Deletion of Amplifier successfull: " + kept->AmplifierID().toString()), 0u);
}

TEST_F(AmplifiersWindow, RestoreDefaultsRunsAtOnceAndLeavesTheSelection)
{
    for (const auto& a : makeDefaultAmplifiers())
        context().insert(a);
    ASSERT_TRUE(context().save());
    auto mine = storeModel("Mine");
    AmplifiersView* view = openWindow();
    view->frame()->select(mine);

    // A single click runs the restore, with no confirmation step in between.
    view->restoreButton()->click();

    EXPECT_EQ(view->frame()->selected(), mine);
    // The selection is still the same object; of the 13 entries, six carry the clock's time after
    // " -- ".
    EXPECT_EQ(view->frame()->list()->count(), 13);
    // The suffix is the fixture's clock time written with the English month abbreviation.
    EXPECT_EQ(sql("SELECT COUNT(*) FROM DBModelAmplifier WHERE name LIKE '% -- 05-Mar-2025 14:07:09'"),
              std::vector<std::string>{"6"});
    EXPECT_EQ(sql("SELECT name FROM DBModelAmplifier WHERE name = 'Expert 1.5K-Taurus -- 05-Mar-2025 14:07:09'").size(),
              1u);
    EXPECT_EQ(logCount("INFO Main AmplifiersView doRestoreDefaults(): Renaming existing amplifiers"), 1u);
}

// The window grows to show the editor whole when it first appears, within
// the screen, the list keeping its width; Tab reads the editor in order.
TEST_F(AmplifiersWindow, TheEditorIsShownWholeAndTabReadsItInOrder)
{
    auto row = storeModel("Expert 1.5K-FA");
    AmplifiersView* view = openWindow();
    QWidget* window = view->window();
    // Layouts settle before measuring, so the widths read are final.
    settleLayouts();
    const int listWidth = view->frame()->list()->width();
    view->frame()->select(row);
    settleLayouts();
    auto* editor = qobject_cast<AmplifierView*>(view->frame()->editor());
    ASSERT_NE(editor, nullptr);
    // Showing the editor must leave the list's width unchanged.
    EXPECT_EQ(view->frame()->list()->width(), listWidth);
    // The grown window's frame must still fit within the screen's available height.
    EXPECT_LE(window->frameGeometry().height(), window->screen()->availableGeometry().height());
    const auto controls = reachableControls(editor);
    ASSERT_FALSE(controls.empty());
    for (QWidget* w : controls)
        EXPECT_TRUE(shownWholeWidth(w)) << w->metaObject()->className() << " '" << w->accessibleName().toStdString()
                                        << "'";

    // The window is activated first, so the focus moves made by Tab take effect.
    activate(window);
    const auto places = placesIn(editor);
    const auto order = tabWalk(editor->nameField(), editor);
    // Tab from the name field must reach exactly the reachable controls, no more and no fewer, in
    // reading order of their places.
    EXPECT_EQ(std::set<QWidget*>(order.begin(), order.end()), std::set<QWidget*>(controls.begin(), controls.end()));
    expectReadingOrder(order, places);
}

} // namespace
