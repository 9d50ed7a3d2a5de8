// The shared vocabulary of the link: event and severity texts, interface
// kinds, the two envelopes, byte dumps, and a connection's identity.

#include "link/CommunicationsDelegate.h"
#include "link/Connection.h"
#include "link/MessageEnvelope.h"
#include "link/RxMessageEnvelope.h"

#include "connection_test_util.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace {

// Checks the link's shared vocabulary. Raw-text and raw-number decoders for event kinds, alert
// levels, interface types and network protocols must accept only their exact values, and hexDump
// must end every byte with a blank. Default and built envelopes must carry the expected contents.
// Two Connections with one identifier must compare and hash equal while remaining separate
// objects. A new Connection starts closed with no request stream, and setDbConnection signals only
// when the row actually changes.
TEST(TransportContract, EventKindsDecodeOnlyTheirRawTexts)
{
    EXPECT_EQ(infoMessageFromRaw("Sent Data"), enumInfoMessages::SentData);
    EXPECT_EQ(infoMessageFromRaw("Received Data"), enumInfoMessages::ReceivedData);
    // Decoding matches the raw text exactly, so the case name without its space is rejected.
    EXPECT_EQ(infoMessageFromRaw("SentData"), std::nullopt);
    EXPECT_EQ(infoMessageFromRaw("connected"), std::nullopt);
    // Walks values 0 through RxBufferFailure; each must survive rawValue and then
    // infoMessageFromRaw unchanged.
    for (int i = 0; i <= static_cast<int>(enumInfoMessages::RxBufferFailure); ++i) {
        const auto kind = static_cast<enumInfoMessages>(i);
        EXPECT_EQ(infoMessageFromRaw(rawValue(kind)), kind);
    }
    EXPECT_EQ(caseName(enumInfoMessages::SentData), "SentData");

    EXPECT_EQ(alertLevelFromRaw("Critical"), enumCMAlertLevel::Critical);
    // Alert-level texts are case sensitive.
    EXPECT_EQ(alertLevelFromRaw("critical"), std::nullopt);
    EXPECT_EQ(rawValue(enumCMAlertLevel::Nominal), "Nominal");

    EXPECT_EQ(interfaceTypeFromRaw(1), enumInterfaceType::Serial);
    EXPECT_EQ(interfaceTypeFromRaw(2), enumInterfaceType::Network);
    // Interface types are 1 and 2, so 3 is rejected; protocol numbering starts at 1 with TCP, so 0
    // is rejected.
    EXPECT_EQ(interfaceTypeFromRaw(3), std::nullopt);
    EXPECT_EQ(networkProtocolFromRaw(1), enumNetworkProtocol::TCP);
    EXPECT_EQ(networkProtocolFromRaw(0), std::nullopt);
}

TEST(TransportContract, ByteDumpsEndWithABlank)
{
    EXPECT_EQ(hexDump(QByteArray()), "");
    // Each byte becomes two lower-case hex digits and a space, so 4 bytes give 12 characters
    // including the trailing blank.
    EXPECT_EQ(hexDump(QByteArray("\x00\xAA\x0f\xff", 4)), "00 aa 0f ff ");
}

TEST(Envelopes, RequestWithoutARequestStandsForGetStatus)
{
    MessageEnvelope plain;
    EXPECT_EQ(plain.type, enumRequestResponse::Request);
    EXPECT_FALSE(plain.requestMessage);
    EXPECT_FALSE(plain.responseMessage);
    // With no request set, effectiveRequest falls back to GetStatus.
    EXPECT_EQ(plain.effectiveRequest(), enumRequestMessageType::GetStatus);

    const auto key = MessageEnvelope::request(enumRequestPriority::Urgent, enumRequestMessageType::Tune);
    EXPECT_EQ(key.effectiveRequest(), enumRequestMessageType::Tune);
    EXPECT_EQ(key.priority, enumRequestPriority::Urgent);
    // Envelopes built separately get distinct ids.
    EXPECT_NE(key.id, plain.id);
}

TEST(Envelopes, ReceivedEnvelopesHoldOneFrameAndAResetOther)
{
    const RxMessageEnvelope empty;
    EXPECT_FALSE(empty.containsMessage);
    // An empty received envelope holds a default Type1 frame and an absent Type2 frame whose
    // operation is Invalid.
    EXPECT_EQ(empty.Type1, Type1_SPEERx{});
    EXPECT_EQ(empty.Type2.Operation, Type2_enumResponseID::Invalid);
    EXPECT_FALSE(empty.Type2.MessagePresent);
    EXPECT_EQ(empty.protocolType, enumInterfaceProtocols::ExpertDefault);

    Type2_SPEERx status;
    status.Operation = Type2_enumResponseID::Status;
    const TimePoint when = TimePoint{} + std::chrono::hours(1);
    // Building from a Type2 frame fills only the Type2 slot, keeps the given time and marks the
    // envelope as holding a message.
    const RxMessageEnvelope type2(status, when);
    EXPECT_TRUE(type2.containsMessage);
    EXPECT_EQ(type2.dateTime, when);
    EXPECT_EQ(type2.Type2.Operation, Type2_enumResponseID::Status);
    EXPECT_EQ(type2.Type1, Type1_SPEERx{});
    EXPECT_EQ(type2.protocolType, enumInterfaceProtocols::ExpertDefault); // as built, whatever the frame
    EXPECT_NE(type2.id, empty.id);
}

TEST(ConnectionIdentity, EqualByIdentifierYetDistinctObjects)
{
    linktest::TestLog log;
    const auto id = qvstore::Uuid::random();
    Connection a(id, enumInterfaceProtocols::ExpertDefault, enumInterfaceType::Serial, log.logger());
    Connection b(id, enumInterfaceProtocols::Expert1kfaRev20, enumInterfaceType::Network, log.logger());
    Connection c(qvstore::Uuid::random(), enumInterfaceProtocols::ExpertDefault, enumInterfaceType::Serial,
                 log.logger());
    // a and b share an identifier, so they compare equal and hash alike even though their protocol
    // and interface type differ.
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == c);
    EXPECT_EQ(std::hash<Connection>{}(a), std::hash<Connection>{}(b));
    // A set keyed by pointer still counts the two equal connections separately.
    std::unordered_set<const Connection*> list{&a, &b};
    EXPECT_EQ(list.size(), 2u);

    // A new connection: closed, nothing queued, a placeholder row.
    EXPECT_EQ(a.state.State(), enumStateModelStates::InterfaceClosed);
    EXPECT_FALSE(a.requestMessageStream());
    // QueueRequest returns true even though no request stream exists yet.
    EXPECT_TRUE(a.QueueRequest(enumRequestPriority::Urgent, enumRequestMessageType::Off));
    ASSERT_TRUE(a.dbConnection());
    // The placeholder row exists but has not been inserted.
    EXPECT_FALSE(a.dbConnection()->isInserted());
    EXPECT_EQ(a.CatKeyCounter.value, 0);
    // The CAT key counter starts at 0 with a ceiling of 2.
    EXPECT_EQ(a.CatKeyCounter.ceiling, 2);

    // The same row again notifies nobody.
    int notified = 0;
    QObject::connect(&a, &Connection::dbConnectionChanged, [&] { ++notified; });
    const auto row = DBSchemaV1::DBModelConnection::make();
    // The first call replaces the placeholder and signals once; repeating the same row adds no
    // signal.
    a.setDbConnection(row);
    a.setDbConnection(row);
    EXPECT_EQ(notified, 1);
}

} // namespace
