// The amplifier editor on a stored row: numeric fields through
// RangeIntegerStyle (what is stored, what is shown, when it is red), the
// style's coded form, and the parts that hide without losing values.

#include "ui/settings/AmplifierView.h"
#include "ui/settings/RangeIntegerStyle.h"

#include "common/TestSupport.h"
#include "store/Store.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLabel>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <unordered_set>

namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

enum class Commit { Return, LeaveField };

// Types into the field as a user would (replacing its text) and commits.
void typeInto(QLineEdit* field, const QString& text, Commit how)
{
    // Clearing the selection before inserting makes the new text replace the field's contents
    // instead of adding to them. The insert also sets the modified flag that the next line checks.
    field->selectAll();
    field->del();
    field->insert(text);
    // A failing ASSERT here returns only from this helper. The calling test carries on to its own
    // expectations.
    ASSERT_TRUE(field->isModified());
    if (how == Commit::Return) {
        // A Return key press is one of the two ways of committing an edit. The other branch sends
        // a focus-out, as tabbing away would.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(field, &press);
    } else {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(field, &out);
    }
}

// A field counts as red only when its palette's Text role is exactly Qt::red. The test below
// checks this against the field's own flagged() state.
bool isRed(const QLineEdit* field)
{
    return field->palette().color(QPalette::Text) == QColor(Qt::red);
}

class AmplifierEditor : public ::testing::Test {
protected:
    // The row is inserted and saved before the view is built, so the view is bound to a row that
    // the store already holds.
    void SetUp() override
    {
        ASSERT_TRUE(home_.ok());
        auto opened = qvstore::Store::open(home_.storeFile());
        ASSERT_TRUE(opened);
        store_ = opened.value();
        // The first default model: Half/Full, no middle level, Type 2.
        row_ = DBModelAmplifier::make("Expert 1K-FA", "", 600, 0, 1200, 60, 50, "SPE Expert 1K-FA (Rev 2.0) Variant 1",
                                      true, true, false, false);
        store_->mainContext().insert(row_);
        ASSERT_TRUE(store_->mainContext().save());
        // The view and the fixture share the same row object, so the tests can read what the view
        // wrote through row_.
        view_ = std::make_unique<AmplifierView>(row_);
    }
    void TearDown() override
    {
        // Teardown releases the view first, then the row, then the store: the reverse of the order
        // SetUp created them in.
        view_.reset();
        row_.reset();
        store_.reset();
    }

    testsupport::TempHome home_{"qvampeditor"};
    std::shared_ptr<qvstore::Store> store_;
    std::shared_ptr<DBModelAmplifier> row_;
    std::unique_ptr<AmplifierView> view_;
};

// Each case gives the text typed, the field it goes into, how it is committed, the value the row
// must then hold, the text the field must show and whether the field must be red.
struct NumberCase {
    const char* typed;
    const char* field; // "volts" (10...500) or "high" (500...5000)
    Commit how;
    std::uint64_t stored;
    const char* shown;
    bool red;
};

TEST_F(AmplifierEditor, NumericFieldsStoreWhatWasTypedAndShowItClampedInRedWhenOutside)
{
    // Worked cases: "7" in volts is stored as 7 but shown as the floor 10, in red. "600" is stored
    // but shown as the ceiling 500. Rejected text ("12a", empty, a leading space, "-5", or 2^64
    // which overflows) stores 1, not the previous value. "-0" and "+300" are accepted as 0 and
    // 300.
    const NumberCase cases[] = {
        {"7", "volts", Commit::Return, 7, "10", true},
        {"600", "volts", Commit::LeaveField, 600, "500", true},
        {"250", "volts", Commit::Return, 250, "250", false},
        {"12a", "volts", Commit::Return, 1, "10", true},
        {"", "volts", Commit::LeaveField, 1, "10", true},
        {" 5", "volts", Commit::Return, 1, "10", true},
        {"+300", "high", Commit::Return, 300, "500", true},
        {"-0", "volts", Commit::Return, 0, "10", true},
        {"-5", "volts", Commit::Return, 1, "10", true},
        {"18446744073709551615", "volts", Commit::Return, kMax, "500", true},
        {"18446744073709551616", "volts", Commit::LeaveField, 1, "10", true},
        {"4999", "high", Commit::LeaveField, 4999, "4999", false},
    };
    // The cases run in order on one row and one view, so each typed value replaces the text left
    // by the case before it.
    for (const NumberCase& c : cases) {
        const bool volts = std::string(c.field) == "volts";
        RangeIntegerField* field = volts ? view_->voltsField() : view_->highField();
        typeInto(field, QString::fromLatin1(c.typed), c.how);
        // The stored value is read from the row, not from the field. This is how the test tells
        // "kept as typed" apart from "shown clamped".
        EXPECT_EQ(volts ? row_->PAVoltsMax() : row_->RFRangeHigh(), c.stored) << c.typed;
        EXPECT_EQ(field->text().toStdString(), c.shown) << c.typed;
        EXPECT_EQ(isRed(field), c.red) << c.typed;
        EXPECT_EQ(field->flagged(), c.red) << c.typed;
    }
    // Only committed edits are written: passing through a field that shows a
    // clamped value leaves the stored value alone.
    typeInto(view_->voltsField(), QStringLiteral("7"), Commit::Return);
    // Focus moves in and out with no typing, so the field is not modified and nothing is
    // committed. The row keeps 7 even though the field shows 10.
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(view_->voltsField(), &in);
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(view_->voltsField(), &out);
    EXPECT_EQ(row_->PAVoltsMax(), 7u);
}

TEST_F(AmplifierEditor, FieldsFollowTheRowWhenItChangesElsewhere)
{
    // The setter on the row alone updates the view. A stored 9 shows as 10 in red, while 50 shows
    // as typed.
    row_->setPAAmpsMax(9);
    EXPECT_EQ(view_->ampsField()->text(), QStringLiteral("10"));
    EXPECT_TRUE(isRed(view_->ampsField()));
    row_->setPAAmpsMax(50);
    EXPECT_EQ(view_->ampsField()->text(), QStringLiteral("50"));
    EXPECT_FALSE(isRed(view_->ampsField()));

    row_->setName("Shack amplifier");
    EXPECT_EQ(view_->nameField()->text(), QStringLiteral("Shack amplifier"));
    view_->nameField()->selectAll();
    // The name field writes through to the row as soon as its text changes, with no Return or
    // focus-out. Numeric fields, by contrast, need a commit.
    view_->nameField()->insert(QStringLiteral("Renamed"));
    EXPECT_EQ(row_->name(), "Renamed");
}

TEST_F(AmplifierEditor, HalfFullHidesTheMidRowAndRelabelsWithoutTouchingTheRanges)
{
    EXPECT_TRUE(view_->midRow()->isHidden());
    EXPECT_EQ(view_->lowLabel()->text(), QStringLiteral("Half:"));
    EXPECT_EQ(view_->highLabel()->text(), QStringLiteral("Full:"));

    // Clicking the switch clears pwrHalfFull, shows the mid row and switches the labels to
    // Low/High.
    view_->halfFullSwitch()->click();
    EXPECT_FALSE(row_->pwrHalfFull());
    EXPECT_FALSE(view_->midRow()->isHidden());
    EXPECT_EQ(view_->lowLabel()->text(), QStringLiteral("Low:"));
    EXPECT_EQ(view_->highLabel()->text(), QStringLiteral("High:"));
    // The stored 0 shows as the range's floor, in red, and stays 0.
    EXPECT_EQ(view_->midField()->text(), QStringLiteral("500"));
    EXPECT_TRUE(isRed(view_->midField()));

    // Switching back to Half/Full hides the mid row again. The three ranges keep the 600/0/1200
    // given in SetUp.
    view_->halfFullSwitch()->click();
    EXPECT_TRUE(view_->midRow()->isHidden());
    EXPECT_EQ(row_->RFRangeLow(), 600u);
    EXPECT_EQ(row_->RFRangeMid(), 0u);
    EXPECT_EQ(row_->RFRangeHigh(), 1200u);
}

TEST_F(AmplifierEditor, IdentificationIsHiddenForBothRev20ProtocolsAndKeepsItsValue)
{
    QComboBox* picker = view_->protocolPicker();
    // The picker offers exactly three protocols. Index 0 is the default one, and index 1 and the
    // SetUp value are both Rev 2.0 variants.
    ASSERT_EQ(picker->count(), 3);
    EXPECT_EQ(picker->currentText(), QStringLiteral("SPE Expert 1K-FA (Rev 2.0) Variant 1"));
    EXPECT_TRUE(view_->identificationSection()->isHidden());

    row_->setStatusMessageIDentifier("13K");
    // setCurrentIndex alone does not emit QComboBox::activated, because that signal is for user
    // choices. It is emitted here by hand so the view reacts as it would to a pick.
    const auto choose = [&](int index) {
        picker->setCurrentIndex(index);
        emit picker->activated(index);
    };
    choose(0);
    EXPECT_EQ(row_->interfaceProtocol(), "SPE Expert Default");
    EXPECT_FALSE(view_->identificationSection()->isHidden());
    EXPECT_EQ(view_->identifierField()->text(), QStringLiteral("13K"));
    choose(1);
    EXPECT_EQ(row_->interfaceProtocol(), "SPE Expert 1K-FA (Rev 2.0)");
    EXPECT_TRUE(view_->identificationSection()->isHidden());
    choose(0);
    // The identifier set while the section was visible survives a pass through a protocol that
    // hides it.
    EXPECT_EQ(row_->StatusMessageIDentifier(), "13K");

    // A text of an older program version is none of the three: nothing is
    // selected and the identifier shows.
    row_->setInterfaceProtocol("SPE Expert 1k-fa");
    EXPECT_EQ(picker->currentIndex(), -1);
    EXPECT_FALSE(view_->identificationSection()->isHidden());
}

TEST(RangeIntegerStyle, CodedFormRoundTripsAndRefusesAReversedRange)
{
    const RangeIntegerStyle style(250, 5000);
    // QJsonObject sorts its keys, so the compact text always lists "parseStrategy" before "range".
    const QByteArray text = QJsonDocument(style.encode()).toJson(QJsonDocument::Compact);
    EXPECT_EQ(text.toStdString(), R"({"parseStrategy":{},"range":[250,5000]})");
    const auto back = RangeIntegerStyle::decode(QJsonDocument::fromJson(text).object());
    ASSERT_TRUE(back);
    EXPECT_EQ(back.value(), style);
    EXPECT_EQ(back->hash(), style.hash());

    // Bounds up to 2^63 - 1 travel exactly.
    const RangeIntegerStyle wide(0, std::numeric_limits<std::int64_t>::max());
    // Here the encoded object goes straight back into decode, with no JSON text in between.
    const auto wideBack = RangeIntegerStyle::decode(wide.encode());
    ASSERT_TRUE(wideBack);
    EXPECT_EQ(wideBack.value(), wide);

    const auto reversed =
        RangeIntegerStyle::decode(QJsonDocument::fromJson(R"({"parseStrategy":{},"range":[5000,250]})").object());
    ASSERT_FALSE(reversed);
    // A reversed range is rejected with the DataCorrupted kind, not just as a missing value.
    EXPECT_EQ(reversed.error().kind, DecodingErrorKind::DataCorrupted);
    // Each text breaks exactly one rule: a key is missing, the range has one element, a bound is
    // negative, fractional or a string, or parseStrategy is an array instead of an object.
    for (const char* bad : {R"({"range":[1,2]})", R"({"parseStrategy":{}})", R"({"parseStrategy":{},"range":[1]})",
                            R"({"parseStrategy":{},"range":[-1,2]})", R"({"parseStrategy":{},"range":[1.5,2]})",
                            R"({"parseStrategy":{},"range":["1",2]})", R"({"parseStrategy":[],"range":[1,2]})"})
        EXPECT_FALSE(RangeIntegerStyle::decode(QJsonDocument::fromJson(bad).object())) << bad;
}

TEST(RangeIntegerStyle, EqualAndHashedByItsRangeOnly)
{
    // The two (10, 500) styles are equal, so the set keeps three. (500, 10) can be constructed
    // even though decode refuses it, and it counts as a style distinct from (10, 500).
    std::unordered_set<RangeIntegerStyle> styles{RangeIntegerStyle(10, 500), RangeIntegerStyle(10, 500),
                                                 RangeIntegerStyle(500, 5000), RangeIntegerStyle(500, 10)};
    EXPECT_EQ(styles.size(), 3u);
    EXPECT_NE(RangeIntegerStyle(10, 500).hash(), RangeIntegerStyle(500, 10).hash());
    // Two default-constructed strategies compare equal.
    EXPECT_EQ(RangeIntegerStrategy{}, RangeIntegerStrategy{});
}

} // namespace
