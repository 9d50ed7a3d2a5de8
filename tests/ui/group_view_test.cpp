// The group editor on a real store file, with the logger at DEBUG in a
// temporary state folder: the connection picker and its first choice, the
// add button's member test, adding and deleting members with their log
// lines and saves, and the name and RF combiner fields.

#include "ui/settings/GroupView.h"

#include "common/QtTestSupport.h"
#include "store/Store.h"
#include "support/Clock.h"
#include "support/FileLogger.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QToolButton>

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

using namespace DBSchemaV1;

namespace {

// Each test gets a temporary folder holding both the log file and the store file, with the logger
// set to DEBUG so the editor's debug lines are written.
class GroupViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        const std::filesystem::path base(dir_.path().toStdString());
        logger_ = std::make_unique<FileLogger>(base, SystemClock::instance());
        logger_->Configure("test.log", true, enumLogLevel::debug, 100, 2);
        storeFile_ = base / "default.store";
        auto opened = qvstore::Store::open(storeFile_);
        ASSERT_TRUE(opened);
        store_ = opened.value();
    }
    // The view is released before the store because it works on the store's main context.
    void TearDown() override
    {
        view_.reset();
        store_.reset();
    }

    qvstore::StoreContext& context() { return store_->mainContext(); }

    // Saved at once, so the editor sees the row as stored and sqlCount counts it.
    std::shared_ptr<DBModelConnection> connection(const std::string& name)
    {
        auto row = DBModelConnection::make();
        row->setName(name);
        context().insert(row);
        EXPECT_TRUE(context().save());
        return row;
    }
    std::shared_ptr<DBModelGroup> group(const std::string& name)
    {
        auto row = DBModelGroup::make(name, false);
        context().insert(row);
        EXPECT_TRUE(context().save());
        return row;
    }
    // The editor, shown (it makes its first choice when first shown).
    GroupView& open(const std::shared_ptr<DBModelGroup>& g)
    {
        view_ = std::make_unique<GroupView>(g, context(), *logger_);
        view_->show();
        return *view_;
    }

    static QStringList pickerTexts(const GroupView& v)
    {
        QStringList out;
        for (int i = 0; i < v.connectionPicker()->count(); ++i)
            out << v.connectionPicker()->itemText(i);
        return out;
    }
    static QStringList memberTexts(const GroupView& v)
    {
        QStringList out;
        for (int i = 0; i < v.memberList()->count(); ++i)
            out << v.memberList()->item(i)->text();
        return out;
    }
    // Chooses an option the way the operator does.
    static void choose(GroupView& v, const QString& text)
    {
        // A failed ASSERT here returns from this helper only, and the test then goes on.
        const int index = v.connectionPicker()->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        v.connectionPicker()->setCurrentIndex(index);
        // setCurrentIndex does not emit activated, which a combo box emits only for user choices,
        // so the test emits it as the operator's choice would.
        emit v.connectionPicker()->activated(index);
    }
    // Key presses as the keyboard sends them.
    static void press(QWidget* w, int key, const QString& text = {})
    {
        // sendEvent delivers each event at once, so the field has changed before press returns.
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(w, &down);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(w, &up);
    }
    static void typeInto(QWidget* w, const QString& text)
    {
        for (const QChar c : text)
            press(w, c == QLatin1Char(' ') ? Qt::Key_Space : Qt::Key_unknown, QString(c));
    }
    static void selectMember(GroupView& v, int row)
    {
        v.memberList()->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
    }

    // Reads the file through its own read-only connection, so only what the context has saved is
    // counted.
    std::int64_t sqlCount(const std::string& sql)
    {
        SQLite::Database db(storeFile_.string(), SQLite::OPEN_READONLY);
        return db.execAndGet(sql).getInt64();
    }
    // The log lines without their time stamps.
    std::vector<std::string> logTail()
    {
        std::vector<std::string> out;
        for (const auto& line : testsupport::logFileLines(*logger_))
            out.push_back(line.size() > 25 ? line.substr(25) : line);
        return out;
    }

    QTemporaryDir dir_;
    std::unique_ptr<FileLogger> logger_;
    std::filesystem::path storeFile_;
    std::shared_ptr<qvstore::Store> store_;
    std::unique_ptr<GroupView> view_;
};

TEST_F(GroupViewTest, ChoosesTheFirstConnectionByNameWhenShownAndOffersNoneOnlyWithoutAChoice)
{
    connection("Beta");
    auto alpha = connection("Alpha");
    auto g = group("G");
    // Built but not shown, so nothing is chosen yet and "None" heads the list.
    view_ = std::make_unique<GroupView>(g, context(), *logger_);
    EXPECT_EQ(view_->selectedConnection(), nullptr) << "nothing is chosen before the editor is shown";
    // The connections are listed by name, so Alpha comes before Beta although Beta was inserted
    // first.
    EXPECT_EQ(pickerTexts(*view_), (QStringList{"None", "Alpha", "Beta"}));

    view_->show();
    // Showing chooses the first connection by name and removes "None".
    EXPECT_EQ(view_->selectedConnection(), alpha);
    EXPECT_EQ(pickerTexts(*view_), (QStringList{"Alpha", "Beta"}));
    EXPECT_EQ(view_->connectionPicker()->currentText(), "Alpha");
    EXPECT_TRUE(view_->pickerRow()->isVisible());
    EXPECT_FALSE(view_->noConnectionsLabel()->isVisible());
    EXPECT_TRUE(view_->addButton()->isEnabled());
    EXPECT_FALSE(view_->deleteButton()->isEnabled()) << "no member is selected";
}

TEST_F(GroupViewTest, WithoutConnectionsOnlyTheDimmedNoticeReplacesThePicker)
{
    GroupView& v = open(group("G"));
    EXPECT_TRUE(v.noConnectionsLabel()->isVisible());
    EXPECT_EQ(v.noConnectionsLabel()->text(), "No Connections found");
    // The placeholder colour role is what dims the notice.
    EXPECT_EQ(v.noConnectionsLabel()->foregroundRole(), QPalette::PlaceholderText);
    EXPECT_FALSE(v.pickerRow()->isVisible());
    EXPECT_TRUE(v.memberList()->isVisible());
    EXPECT_TRUE(v.deleteButton()->isVisible());
}

TEST_F(GroupViewTest, AddingAMemberSavesLogsAndDisablesAddUntilAnotherConnectionIsChosen)
{
    auto alpha = connection("Alpha");
    connection("Beta");
    auto g = group("G");
    GroupView& v = open(g);

    // The add button adds the chosen Alpha and saves at once.
    v.addButton()->click();
    ASSERT_EQ(g->GroupConnections().size(), 1u);
    const auto member = g->GroupConnections().front();
    EXPECT_EQ(member->Connection(), alpha);
    EXPECT_EQ(memberTexts(v), QStringList{"Alpha"});
    EXPECT_EQ(sqlCount("SELECT count(*) FROM DBModelGroupConnection"), 1) << "the add is saved at once";
    EXPECT_EQ(v.selectedConnection(), alpha) << "the choice stays";
    EXPECT_TRUE(v.isConnectionInGroup());
    // Add is disabled because the chosen connection is now a member.
    EXPECT_FALSE(v.addButton()->isEnabled());

    choose(v, "Beta");
    EXPECT_TRUE(v.addButton()->isEnabled());
    choose(v, "Alpha");
    EXPECT_FALSE(v.addButton()->isEnabled());
    EXPECT_EQ(memberTexts(v), QStringList{"Alpha"}) << "listed once";

    const std::string id = member->GroupConnectionID().toString();
    // The identifier is written in upper case: its text equals its own upper-case form.
    EXPECT_EQ(id, QString::fromStdString(id).toUpper().toStdString());
    const auto lines = logTail();
    ASSERT_GE(lines.size(), 2u);
    // Each add writes two debug lines, the attempt and then the success, as the last two lines of
    // the log.
    EXPECT_EQ(lines[lines.size() - 2],
              "DEBUG Main ConnectionsForGroupView body: Attempting to add new GroupConnection: " + id);
    EXPECT_EQ(lines.back(),
              "DEBUG Main ConnectionsForGroupView body: Addition of new GroupConnection was successful: " + id);
}

TEST_F(GroupViewTest, AConnectionInAnotherGroupCanBeAdded)
{
    auto alpha = connection("Alpha");
    auto other = group("Other");
    // Alpha already belongs to another group, but only membership in the edited group disables
    // add.
    context().insert(DBModelGroupConnection::make(other, alpha));
    ASSERT_TRUE(context().save());

    auto g = group("G");
    GroupView& v = open(g);
    EXPECT_FALSE(v.isConnectionInGroup());
    ASSERT_TRUE(v.addButton()->isEnabled());
    v.addGroupConnection();
    EXPECT_EQ(g->GroupConnections().size(), 1u);
    EXPECT_EQ(other->GroupConnections().size(), 1u);
    // Alpha now has one membership in each group.
    EXPECT_EQ(alpha->GroupConnections().size(), 2u);
    EXPECT_EQ(sqlCount("SELECT count(*) FROM DBModelGroupConnection"), 2);
}

TEST_F(GroupViewTest, DeletingTheChosenConnectionElsewhereChoosesTheFirstRemainingAndDropsItsMembership)
{
    auto alpha = connection("Alpha");
    auto beta = connection("Beta");
    connection("Gamma");
    auto g = group("G");
    context().insert(DBModelGroupConnection::make(g, alpha));
    context().insert(DBModelGroupConnection::make(g, beta));
    ASSERT_TRUE(context().save());
    GroupView& v = open(g);
    ASSERT_EQ(memberTexts(v), (QStringList{"Alpha", "Beta"}));
    ASSERT_EQ(v.selectedConnection(), alpha);

    // Another window deletes the row; the store cascades to its memberships.
    context().remove(alpha);
    ASSERT_TRUE(context().save());
    EXPECT_EQ(v.selectedConnection(), beta);
    EXPECT_EQ(pickerTexts(v), (QStringList{"Beta", "Gamma"}));
    EXPECT_EQ(memberTexts(v), QStringList{"Beta"});
    EXPECT_FALSE(v.addButton()->isEnabled()) << "Beta is a member";

    // A save that changes neither the rows nor their order keeps the choice.
    choose(v, "Gamma");
    // Changing only the bit rate keeps both the names and their order, so the choice of Gamma
    // stays.
    beta->setBitRate(9600);
    ASSERT_TRUE(context().save());
    EXPECT_EQ(v.connectionPicker()->currentText(), "Gamma");
    // A rename that changes the order chooses the first again.
    beta->setName("Zulu");
    ASSERT_TRUE(context().save());
    // After the rename the sorted list is Gamma, Zulu, and its first entry is Gamma.
    EXPECT_EQ(pickerTexts(v), (QStringList{"Gamma", "Zulu"}));
    EXPECT_EQ(memberTexts(v), QStringList{"Zulu"});
    EXPECT_EQ(v.connectionPicker()->currentText(), "Gamma");
}

TEST_F(GroupViewTest, DeleteActsOnTheSelectedMemberOnlyAndAlwaysClearsTheSelection)
{
    auto alpha = connection("Alpha");
    auto beta = connection("Beta");
    auto g = group("G");
    context().insert(DBModelGroupConnection::make(g, alpha));
    context().insert(DBModelGroupConnection::make(g, beta));
    ASSERT_TRUE(context().save());
    GroupView& v = open(g);
    const auto linesBefore = logTail().size();

    // With no member selected, delete changes nothing and writes no log line.
    v.deleteGroupConnection();
    EXPECT_EQ(g->GroupConnections().size(), 2u) << "nothing selected: nothing deleted";
    EXPECT_EQ(logTail().size(), linesBefore);

    // Row 1 is Beta's membership, since the members are listed Alpha, Beta.
    selectMember(v, 1);
    ASSERT_EQ(v.selectedGroupConnection(), g->GroupConnections()[1]);
    EXPECT_TRUE(v.deleteButton()->isEnabled());
    const std::string id = v.selectedGroupConnection()->GroupConnectionID().toString();
    v.deleteButton()->click();
    EXPECT_EQ(memberTexts(v), QStringList{"Alpha"});
    EXPECT_EQ(v.selectedGroupConnection(), nullptr);
    EXPECT_FALSE(v.deleteButton()->isEnabled());
    EXPECT_EQ(sqlCount("SELECT count(*) FROM DBModelGroupConnection"), 1);
    // Deleting a membership removes only the link, never the connection row.
    EXPECT_EQ(sqlCount("SELECT count(*) FROM DBModelConnection"), 2) << "the connection stays";
    EXPECT_EQ(beta->GroupConnections().size(), 0u);
    const auto lines = logTail();
    EXPECT_EQ(lines[lines.size() - 2],
              "DEBUG Main ConnectionsForGroupView body: Attempting delete of GroupConnection: " + id);
    // The success line is checked with its spelling exactly as it is logged.
    EXPECT_EQ(lines.back(), "DEBUG Main ConnectionsForGroupView body: Deletion of GroupConnection successfull: " + id);
}

TEST_F(GroupViewTest, FailedSavesAreLoggedTheChangeStaysAndTheSelectionStillEnds)
{
    auto alpha = connection("Alpha");
    auto g = group("G");
    context().insert(DBModelGroupConnection::make(g, alpha));
    ASSERT_TRUE(context().save());
    connection("Beta");
    GroupView& v = open(g);
    choose(v, "Beta");

    // A pending row with a repeated identity makes every save fail.
    auto x = DBModelGroup::make("x", false);
    auto y = DBModelGroup::make("y", false);
    // Two pending groups share one identity, so every save of the context fails from here on.
    y->setGroupID(x->GroupID());
    context().insert(x);
    context().insert(y);

    // The insert stays in the context even though the save fails.
    v.addGroupConnection();
    EXPECT_EQ(g->GroupConnections().size(), 2u) << "the row stays inserted in the context";
    EXPECT_FALSE(v.addButton()->isEnabled()) << "the pending member already counts";
    auto lines = logTail();
    // rfind with position 0 returning 0 is a starts-with test; the next check requires some error
    // text after the prefix.
    EXPECT_EQ(lines.back().rfind("ERROR Main ConnectionsForGroupView body: Insert of new GroupConnection failed: ", 0),
              0u)
        << lines.back();
    EXPECT_GT(lines.back().size(),
              std::string("ERROR Main ConnectionsForGroupView body: Insert of new GroupConnection failed: ").size());

    selectMember(v, 0);
    ASSERT_NE(v.selectedGroupConnection(), nullptr);
    // The failed delete is logged, and the selection is cleared all the same.
    v.deleteGroupConnection();
    EXPECT_EQ(v.selectedGroupConnection(), nullptr);
    EXPECT_FALSE(v.deleteButton()->isEnabled());
    lines = logTail();
    EXPECT_EQ(lines.back().rfind("ERROR Main ConnectionsForGroupView body: Error deleting GroupConnection: ", 0), 0u)
        << lines.back();
    // The file still holds the one saved membership, and the failed changes stay pending in the
    // context.
    EXPECT_EQ(sqlCount("SELECT count(*) FROM DBModelGroupConnection"), 1) << "nothing reached the file";
    EXPECT_TRUE(context().hasChanges());
}

TEST_F(GroupViewTest, AMembershipWithoutAConnectionReadsNoConnectionAndMatchesNoChoice)
{
    auto g = group("G");
    // A membership with no connection at all.
    auto orphan = DBModelGroupConnection::make(g, nullptr);
    context().insert(orphan);
    ASSERT_TRUE(context().save());

    GroupView& v = open(g);
    EXPECT_EQ(memberTexts(v), QStringList{"No Connection"});
    // Nothing to choose: the picker is hidden, and an absent connection on
    // both sides counts as a member.
    EXPECT_EQ(v.selectedConnection(), nullptr);
    // No choice and no connection in the membership: two absent connections count as a match.
    EXPECT_TRUE(v.isConnectionInGroup());

    // The saved connection reaches the open editor, which chooses it, and Alpha is not a member.
    connection("Alpha");
    EXPECT_EQ(v.selectedConnection()->name(), "Alpha");
    EXPECT_FALSE(v.isConnectionInGroup());
    EXPECT_TRUE(v.addButton()->isEnabled());
}

TEST_F(GroupViewTest, NameAndCombinerSwitchWriteTheRowAsTyped)
{
    auto g = group("Old");
    GroupView& v = open(g);
    EXPECT_EQ(v.nameField()->text(), "Old");
    EXPECT_EQ(v.nameField()->placeholderText(), "Required");

    v.nameField()->selectAll();
    // selectAll makes the typed text replace the old name, and each key writes the row at once.
    typeInto(v.nameField(), "  Pair A ");
    EXPECT_EQ(g->name(), "  Pair A ") << "not trimmed";
    v.nameField()->selectAll();
    press(v.nameField(), Qt::Key_Backspace);
    // The view accepts the empty name and writes it to the row, although the field's placeholder
    // reads "Required".
    EXPECT_EQ(g->name(), "");

    EXPECT_FALSE(v.combinerSwitch()->isChecked());
    // Clicking the switch writes the RF combiner flag to the row.
    v.combinerSwitch()->click();
    EXPECT_TRUE(g->bindOperations());
    // A change made elsewhere shows at once.
    g->setBindOperations(false);
    EXPECT_FALSE(v.combinerSwitch()->isChecked());
    g->setName("Elsewhere");
    EXPECT_EQ(v.nameField()->text(), "Elsewhere");
}

} // namespace
