// The spoken status reports as composed at a press, against real
// connections driven by the amplifier simulator: every link state, both
// families with the settings of a new connection and with every sentence
// on, the output power as each family speaks it, the report's rate and
// volume, the choice of family by the stored protocol text, and the
// dispatcher's fixed sentence.

#include "common/ConnectionRows.h"
#include "common/NullServices.h"
#include "common/QtTestSupport.h"
#include "control/ConnectionManager.h"
#include "control/DMRoot.h"
#include "control/WindowActions.h"
#include "peers/ampsim/AmpSim.h"
#include "store/Store.h"
#include "ui/activation/StatusReports.h"

#include <gtest/gtest.h>

#include <functional>

using namespace std::chrono_literals;
using testsupport::waitUntil;

namespace {

// Protocol texts stored on the amplifier model; the report family follows the exact text, so a
// change in letter case falls back to the default family, as a case below expects.
constexpr const char* kDefault = "SPE Expert Default";
constexpr const char* kRev20 = "SPE Expert 1K-FA (Rev 2.0)";
constexpr const char* kRev20v1 = "SPE Expert 1K-FA (Rev 2.0) Variant 1";

// A Type 1 status text with the given output power field; the rest as an
// amplifier in operate, receiving, on 20 m, antenna 1, power level high.
std::string type1Status(const std::string& outputPower)
{
    // The output power is the eleventh comma field, since the text opens with an empty one, so the
    // cases below vary only that field.
    return ",20K,O,R,A,1,05,1a,0r,H," + outputPower + ", 1.25,1.10,48.5, 0.0, 41,38,35,N,N,";
}

// The reference Type 2 operate record with another forward power (tenths
// of a watt).
QByteArray type2Operate(uint16_t forwardTenths)
{
    // Copies the 30 bytes after the fixture's first four, then writes the forward power
    // little-endian at offsets 22 and 23: 5000 is 0x1388, so 0x88 goes to 22 and 0x13 to 23.
    QByteArray payload = ampsim::AmpSim::fixture("type2/operate1.bin").mid(4, 30);
    payload[22] = static_cast<char>(forwardTenths & 0xFF);
    payload[23] = static_cast<char>(forwardTenths >> 8);
    return payload;
}

// Sets all twelve announcement flags at once, to turn every optional sentence on or off.
void setAllFlags(DBModelAnnounce& a, bool on)
{
    a.setLEDs(on);
    a.setMemoryBank(on);
    a.setInputSource(on);
    a.setBand(on);
    a.setAntenna(on);
    a.setPowerLevel(on);
    a.setOutputPower(on);
    a.setSWRATU(on);
    a.setSWRAntenna(on);
    a.setVPA(on);
    a.setIPA(on);
    a.setTemperature(on);
}

class StatusReportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The store lives in a temporary folder, so each test starts from a fresh store file.
        ASSERT_TRUE(storeDir_.isValid());
        auto opened = qvstore::Store::open(std::filesystem::path(storeDir_.path().toStdString()) / "default.store");
        ASSERT_TRUE(opened);
        store_ = opened.value();
        root_ = std::make_unique<DMRoot>(log_.logger());
        manager_ = std::make_unique<ConnectionManager>(*root_, context(), log_.logger(),
                                                       std::make_shared<testsupport::NoActivity>());
    }

    void TearDown() override
    {
        // Links are closed first, then the manager, root and store are released in reverse of the
        // order SetUp built them, since the manager was built on the root.
        for (const auto& c : root_->connections())
            c->closeLink();
        manager_.reset();
        root_.reset();
        store_.reset();
    }

    qvstore::StoreContext& context() { return store_->mainContext(); }

    // A stored serial connection with the announcement settings of a new
    // connection and, unless protocol is empty, an amplifier model.
    std::shared_ptr<DBModelConnection> row(const std::string& name, const std::string& protocol,
                                           const std::string& device = "/dev/null-quorvane-test")
    {
        auto r = DBModelConnection::make();
        r->setName(name);
        r->setCommsInterface(1);
        r->setInterface(device);
        if (!protocol.empty())
            r->setAmplifier(
                DBModelAmplifier::make(name, "", 500, 1000, 1500, 60, 60, protocol, false, true, false, false));
        // A fresh DBModelAnnounce carries the settings of a new connection, the baseline that the
        // first type 1 and Rev 2.0 cases expect.
        r->setAnnounce(DBModelAnnounce::make());
        context().insert(r);
        EXPECT_TRUE(context().save().ok());
        rows_.push_back(r);
        return r;
    }

    std::shared_ptr<Connection> start(const std::shared_ptr<DBModelConnection>& r)
    {
        // The live Connection is fetched from the root by the row's ID rather than taken from
        // Start.
        EXPECT_TRUE(manager_->Start(r, windows_));
        return root_->connectionFor(r->ConnectionID());
    }

    SpokenReport reportOf(const std::shared_ptr<DBModelConnection>& r)
    {
        // Composes from the fixture's rows_, so only rows made through row() are known to the
        // report.
        return statusreport::statusReport(rows_, *root_, r->ConnectionID());
    }

    testsupport::TempFolderLog log_;
    QTemporaryDir storeDir_;
    std::shared_ptr<qvstore::Store> store_;
    std::unique_ptr<DMRoot> root_;
    std::unique_ptr<ConnectionManager> manager_;
    testsupport::NoWindows windows_;
    // Every row made by row(), in creation order; the report looks connections up in it by ID.
    statusreport::ConnectionRows rows_;
};

std::vector<std::string> textsOf(const SpokenReport& report)
{
    std::vector<std::string> out;
    for (const auto& s : report.sentences)
        out.push_back(s.text);
    return out;
}

// One expectation: prepare changes the shared connections and returns the row to report on, and
// rate and volume are what each sentence must carry.
struct Case {
    const char* what;
    std::function<std::shared_ptr<DBModelConnection>()> prepare;
    std::vector<std::string> expected;
    float rate = 0.5f;
    float volume = 0.5f;
};

TEST_F(StatusReportTest, SentencesFollowTheLinkTheSettingsAndTheFamily)
{
    ampsim::AmpSim type1(ampsim::Family::Type1);
    ampsim::AmpSim type2(ampsim::Family::Type2);
    // A simulator that never replies, so its link opens but never reaches Connected and reports as
    // disconnected.
    ampsim::AmpSim silent(ampsim::Family::Type1);
    silent.setSilent(true);
    ampsim::Model operate;
    operate.operate = true;
    type1.setModel(operate);
    type2.setModel(operate);
    // 5000 tenths of a watt, spoken by the Rev 2.0 family as RF Power 500.0 Watts.
    type2.setType2StatusPayload(type2Operate(5000));
    const std::string device1 = type1.startPty();
    const std::string device2 = type2.startPty();
    const std::string deviceSilent = silent.startPty();
    for (const auto& d : {device1, device2, deviceSilent})
        ASSERT_FALSE(d.empty());

    auto t1 = row("Type 1 amp", kDefault, device1);
    auto t2 = row("Rev 2 amp", kRev20, device2);
    // Never started, so it reports Interface closed.
    auto closed = row("Closed amp", kDefault);
    auto lost = row("Lost amp", kDefault, deviceSilent);
    auto quiet = row("Quiet amp", kDefault);
    // Never started and with its announcement settings removed, so its report has no sentences at
    // all.
    quiet->setAnnounce(nullptr);

    // A serial link is Interface open only while its start configures the
    // port: the report is composed right then, from the state's own signal.
    SpokenReport whileOpening;
    // Hooked up before any start so the listener exists when the lost connection is added; other
    // connections are skipped by ID.
    QObject::connect(root_.get(), &DMRoot::connectionAdded, [&](Connection* c) {
        if (c->ConnectionID != lost->ConnectionID())
            return;
        QObject::connect(&c->state, &StateModel::StateChanged, [&, c] {
            if (c->state.State() == enumStateModelStates::InterfaceOpen)
                whileOpening = reportOf(lost);
        });
    });

    auto live1 = start(t1);
    auto live2 = start(t2);
    start(lost);
    ASSERT_TRUE(live1 && live2);
    // The report was taken inside start(lost) by the signal above; composing it now would see a
    // later state.
    EXPECT_EQ(textsOf(whileOpening), (std::vector<std::string>{"Connection: Lost amp", "Interface open"}));
    // The lost connection is not waited on, since its silent simulator keeps it from Connected.
    ASSERT_TRUE(waitUntil([&] {
        return root_->stateOf(t1->ConnectionID()) == enumStateModelStates::Connected
            && root_->stateOf(t2->ConnectionID()) == enumStateModelStates::Connected;
    }));

    const auto status1 = [&] { return live1->UIP.StatusMessageObj()->record(); };
    const auto status2 = [&] { return live2->UIP.StatusMessageObj()->record(); };
    // The Type 1 amplifier's status and display replies (display flags
    // active low), and a wait until the link has taken both in.
    const auto type1Replies = [&](const std::string& text, const std::string& outputPower, uint8_t displayFlags,
                                  enumTuneMode tune) {
        type1.setType1StatusFrame(ampsim::AmpSim::type1StatusFrame(text));
        type1.setType1DisplayFrame(ampsim::AmpSim::type1DisplayFrame(displayFlags));
        // Each case waits until the link has taken in the new frames; otherwise the report could
        // come from the previous case's status.
        EXPECT_TRUE(waitUntil([&] {
            const auto& flags = *live1->UIP.flags();
            return flags.tune() == tune && flags.operate() == enumOperateMode::Operate
                && status1().OutputPower == outputPower;
        })) << text;
    };
    // Operate only.
    const auto type1Power = [&](const std::string& power) {
        // 0xEF leaves only bit 4 clear, operate alone with active-low flags; 0x8F below clears
        // bits 4 to 6.
        type1Replies(type1Status(power), power, 0xEF, enumTuneMode::NotTune);
    };
    const auto announce = [](const std::shared_ptr<DBModelConnection>& r) { return r->Announce(); };
    // Only the output power sentence stays on beside the connection and link lines, which are
    // spoken whatever the flags.
    const auto onlyOutputPower = [&](const std::shared_ptr<DBModelConnection>& r) {
        setAllFlags(*announce(r), false);
        announce(r)->setOutputPower(true);
    };
    const auto newConnection = [&](const std::shared_ptr<DBModelConnection>& r) {
        r->setAnnounce(DBModelAnnounce::make());
    };

    // The cases run in order and share t1, t2 and their settings: each inherits the flags,
    // amplifier and output power earlier ones left, so reordering or removing one changes what
    // later ones see.
    const std::vector<Case> cases = {
        {"not running", [&] { return closed; }, {"Connection: Closed amp", "Interface closed"}},
        {"disconnected", [&] { return lost; }, {"Connection: Lost amp", "Disconnected from amplifier"}},
        {"no announcement settings", [&] { return quiet; }, {}},
        {"type 1, settings of a new connection",
         [&] {
             type1Power("0000");
             return t1;
         },
         {"Connection: Type 1 amp", "Connected to amplifier", "Operate mode", "Tune mode is: Not active",
          "Transmit/Receive mode is: Receive", "Warning: No warnings", "Alarm: No alarms", "Set mode is: Not active",
          "Band 20m", "Power level High", "RF Power 0 Watts"}},
        {"type 1, every flag on",
         [&] {
             // This case changes both frames, so the wait checks the tune flag and the 0850 output
             // power together.
             setAllFlags(*announce(t1), true);
             // Operate, set and tune on the display; transmitting, with a
             // warning and an alarm in the status.
             type1Replies(",20K,O,T,B,2,07,3t,0r,M,0850, 1.80,1.20,49.5,30.2, 45,39,36,O,S,", "0850", 0x8F,
                          enumTuneMode::Tune);
             return t1;
         },
         {"Connection: Type 1 amp",
          "Connected to amplifier",
          "Operate mode",
          "Tune mode is: Active",
          "Transmit/Receive mode is: Transmit",
          "Warning: Overheating",
          "Alarm: SWR Exceeding limits",
          "Set mode is: Active",
          "Input port 2",
          "Band 15m",
          "Antenna port 3",
          "Memory bank B",
          "Power level Medium",
          "RF Power 850 Watts",
          "Standing Wave Ratio before Antenna Tuning Unit is 1.80 to 1",
          "Standing Wave Ratio after Antenna Tuning Unit is 1.20 to 1",
          "Power amplifier Voltage is 49.5 Volts",
          "Power amplifier current is 30.2 Amps",
          "Upper stage temperature is 45\u00B0",
          "Lower stage temperature is 39\u00B0",
          "Combiner temperature stage is 36\u00B0"}},
        {"type 1, every flag off",
         [&] {
             // With every flag off only the name and link state remain; the status frame stays as
             // the previous case set it.
             setAllFlags(*announce(t1), false);
             return t1;
         },
         {"Connection: Type 1 amp", "Connected to amplifier"}},
        {"output power with a leading zero",
         [&] {
             onlyOutputPower(t1);
             type1Power("0950");
             return t1;
         },
         {"Connection: Type 1 amp", "Connected to amplifier", "RF Power 950 Watts"}},
        {"empty output power",
         [&] {
             // The flags of the previous case still hold, so only RF Power follows the two fixed
             // lines; an empty field is spoken as 0.
             type1Power("");
             return t1;
         },
         {"Connection: Type 1 amp", "Connected to amplifier", "RF Power 0 Watts"}},
        {"output power with a decimal point",
         [&] {
             // Only signed digits are read as a number, so 9.5 is spoken as 0.
             type1Power("9.5");
             return t1;
         },
         {"Connection: Type 1 amp", "Connected to amplifier", "RF Power 0 Watts"}},
        {"negative output power",
         [&] {
             type1Power("-12");
             return t1;
         },
         {"Connection: Type 1 amp", "Connected to amplifier", "RF Power -12 Watts"}},
        {"output power with a plus sign",
         [&] {
             type1Power("+7");
             return t1;
         },
         {"Connection: Type 1 amp", "Connected to amplifier", "RF Power 7 Watts"}},
        {"stored rate 10 and volume 1",
         [&] {
             // The stored values are spoken at a tenth: rate 10 becomes 1.0 and volume 1 becomes
             // 0.1 on every sentence, while the output power stays the +7 of the previous case.
             announce(t1)->setRate(10.0f);
             announce(t1)->setVolume(1.0f);
             return t1;
         },
         {"Connection: Type 1 amp", "Connected to amplifier", "RF Power 7 Watts"},
         1.0f,
         0.1f},
        {"Rev 2.0 text in other letter case: the default report",
         [&] {
             // Fresh settings bring back the 0.5 rate and volume and every default sentence; the
             // lowercase text misses the Rev 2.0 family, so the default composer speaks.
             newConnection(t1);
             t1->Amplifier()->setInterfaceProtocol("SPE Expert 1K-FA (rev 2.0)");
             type1Power("0000");
             return t1;
         },
         {"Connection: Type 1 amp", "Connected to amplifier", "Operate mode", "Tune mode is: Not active",
          "Transmit/Receive mode is: Receive", "Warning: No warnings", "Alarm: No alarms", "Set mode is: Not active",
          "Band 20m", "Power level High", "RF Power 0 Watts"}},
        {"no amplifier: the default report",
         [&] {
             // With no amplifier model there is no protocol text and the default family speaks;
             // 0950 loses its leading zero.
             t1->setAmplifier(nullptr);
             type1Power("0950");
             return t1;
         },
         {"Connection: Type 1 amp", "Connected to amplifier", "Operate mode", "Tune mode is: Not active",
          "Transmit/Receive mode is: Receive", "Warning: No warnings", "Alarm: No alarms", "Set mode is: Not active",
          "Band 20m", "Power level High", "RF Power 950 Watts"}},
        {"Variant 1: the output power as the record holds it, even empty",
         [&] {
             t1->setAmplifier(
                 DBModelAmplifier::make("V1", "", 500, 1000, 1500, 60, 60, kRev20v1, false, true, false, false));
             onlyOutputPower(t1);
             // Variant 1 speaks the field as stored, so an empty output power leaves two spaces
             // between RF Power and Watts instead of 0.
             type1Power("");
             return t1;
         },
         {"Connection: Type 1 amp", "Connected to amplifier", "RF Power  Watts"}},
        {"Rev 2.0, settings of a new connection",
         [&] { return t2; },
         {"Connection: Rev 2 amp", "Connected to amplifier", "Operate mode", "Tune mode is: Not active",
          "Transmit/Receive mode is: Receive", "Alarm: No alarm", "Set mode is: Not active", "Band 20 m",
          "Power level FULL", "RF Power 500.0 Watts"}},
        {"Rev 2.0, every flag on",
         [&] {
             // The Rev 2.0 family speaks its own set: no warning line, a singular alarm text, one
             // SWR and one temperature line, and output power with one decimal.
             setAllFlags(*announce(t2), true);
             return t2;
         },
         {"Connection: Rev 2 amp", "Connected to amplifier", "Operate mode", "Tune mode is: Not active",
          "Transmit/Receive mode is: Receive", "Alarm: No alarm", "Set mode is: Not active", "Input port 2",
          "Band 20 m", "Antenna port 3", "Power level FULL", "RF Power 500.0 Watts",
          "Standing Wave Ratio is Not available", "Power amplifier Voltage is 48.2 Volts",
          "Power amplifier current is 21.5 Amps", "Temperature is 42C degrees"}},
        {"Rev 2.0, output power with a decimal",
         [&] {
             onlyOutputPower(t2);
             // 5123 tenths is held as 512.3 and spoken unchanged.
             type2.setType2StatusPayload(type2Operate(5123));
             EXPECT_TRUE(waitUntil([&] { return status2().OutputPower == "512.3"; }));
             return t2;
         },
         {"Connection: Rev 2 amp", "Connected to amplifier", "RF Power 512.3 Watts"}},
    };

    for (const Case& c : cases) {
        // Names the failing case, since all cases share one test.
        SCOPED_TRACE(c.what);
        const auto r = c.prepare();
        const SpokenReport report = reportOf(r);
        EXPECT_EQ(textsOf(report), c.expected);
        // A report interrupts speech only when it has sentences; the empty report of the quiet
        // connection does not.
        EXPECT_EQ(report.interrupts, !c.expected.empty());
        for (const auto& s : report.sentences) {
            EXPECT_EQ(s.rate, c.rate) << s.text;
            EXPECT_EQ(s.volume, c.volume) << s.text;
        }
    }
}

TEST_F(StatusReportTest, AMissingRowGetsTheFixedSentenceBehindWhateverIsSpoken)
{
    auto kept = row("Kept", kDefault);
    // A random ID matches no row, giving the fixed sentence at rate and volume 0.5; it does not
    // interrupt, so it is queued behind whatever is already spoken.
    const SpokenReport report = statusreport::statusReport(rows_, *root_, qvstore::Uuid::random());
    ASSERT_EQ(report.sentences.size(), 1u);
    EXPECT_EQ(report.sentences[0].text, "Connection selected does not exist.  Has it been deleted?");
    EXPECT_EQ(report.sentences[0].rate, 0.5f);
    EXPECT_EQ(report.sentences[0].volume, 0.5f);
    EXPECT_FALSE(report.interrupts);

    // The family composers themselves stay silent for it.
    EXPECT_TRUE(statusreport::defaultFamilyReport(rows_, *root_, qvstore::Uuid::random()).sentences.empty());
    EXPECT_TRUE(statusreport::rev2FamilyReport(rows_, *root_, qvstore::Uuid::random()).sentences.empty());
    // The known row still gives its two lines, name and Interface closed, so the miss came from
    // the ID alone.
    EXPECT_EQ(reportOf(kept).sentences.size(), 2u);
}

TEST(WholeNumberText, SignedDigitsOnlyWithinSixtyFourBits)
{
    // Leading zeros and a plus sign are dropped and -0 becomes 0; anything beyond an optional sign
    // and digits, spaces included, gives 0, as does a value outside a signed 64-bit integer, such
    // as one past its maximum.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"0950", "950"},
        {"1200", "1200"},
        {"0000", "0"},
        {"-12", "-12"},
        {"+7", "7"},
        {"-0", "0"},
        {"", "0"},
        {" 950", "0"},
        {"950 ", "0"},
        {"9.5", "0"},
        {"+", "0"},
        {"-", "0"},
        {"+-5", "0"},
        {"--5", "0"},
        {"12a", "0"},
        {"9223372036854775807", "9223372036854775807"},
        {"-9223372036854775808", "-9223372036854775808"},
        {"9223372036854775808", "0"},
    };
    for (const auto& [text, spoken] : cases)
        EXPECT_EQ(statusreport::wholeNumberText(text), spoken) << '"' << text << '"';
}

} // namespace
