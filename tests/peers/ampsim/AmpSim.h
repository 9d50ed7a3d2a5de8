#pragma once

// The amplifier simulator: one amplifier of the Type 1 or Type 2 protocol
// family behind a pseudo-terminal or a loopback TCP port.
//
// Responsibilities: cuts the request frames out of what the link sends,
// records every one of them, and answers from a small model (operate or
// standby, band, antenna, power level, alarm): status and display requests
// from the codec fixtures in tests/fixtures, front-panel keys with their
// short reply (Type 1) or ACK (Type 2), Off with the Off reply. It can go
// silent, answer late, cut its replies into small pieces, put noise in front
// of them, write arbitrary bytes, or flood the line.
//
// Threads: one I/O thread per simulator does all reading and writing. Every
// public function may be called from any thread; the model and the record
// are guarded by one lock, and waitForRequests blocks the caller (it never
// needs the caller's event loop, so a test may wait on the main thread only
// when nothing on the main thread has to run for the request to be sent).
//
// Lifetime: start once with startPty or startTcp; stop (or the destructor)
// joins the I/O thread and closes every descriptor.

#include <QByteArray>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace ampsim {

enum class Family { Type1, Type2 };

// One request frame as the simulator received it.
struct Request {
    std::chrono::steady_clock::time_point at;
    QByteArray frame;
    // Type 1: the request identifier; Type 2: the last payload byte (the key
    // code, or 0x80/0x81 for the remote-control commands).
    uint8_t code = 0;
};

// The small state the replies are built from.
struct Model {
    bool operate = false;
    int band = 5;          // 0..10
    int antenna = 1;       // 1..4
    char powerLevel = 'H'; // 'L', 'M', 'H'
    bool alarm = false;
    bool transmit = false;
};

class AmpSim {
public:
    explicit AmpSim(Family family);
    ~AmpSim();

    AmpSim(const AmpSim&) = delete;
    AmpSim& operator=(const AmpSim&) = delete;

    // Opens a pseudo-terminal pair and returns the path of the slave side,
    // which the link opens as its serial device; empty on failure.
    std::string startPty();
    // Listens on 127.0.0.1 (port 0: any free port) and returns the port; 0
    // on failure. One client at a time; a new client replaces the old one.
    uint16_t startTcp(uint16_t port = 0);
    // Stops the I/O thread and closes everything; the pseudo-terminal's
    // slave side then reports a hang-up to whoever holds it open.
    void stop();

    Family family() const { return family_; }

    // --- behaviour
    void setSilent(bool silent);
    void setReplyDelay(std::chrono::milliseconds delay);
    // Replies leave in pieces of `bytes` (0: whole), `gap` apart.
    void setChunking(std::size_t bytes, std::chrono::milliseconds gap = std::chrono::milliseconds(2));
    // Random bytes put in front of every reply.
    void setNoiseBeforeReplies(std::size_t bytes);
    // Whether the Off request is answered (Type 1 only has an Off reply).
    void setAnswerOff(bool answer);
    // Writes bytes as they are, now.
    void send(const QByteArray& bytes);
    // Writes `bytes` random bytes now (deterministic for a seed).
    void sendNoise(std::size_t bytes, uint32_t seed = 1);
    // Keeps writing valid status frames mixed with noise as fast as the line
    // takes them, until switched off.
    void setFlood(bool on);
    // Every status reply then shows the amplifier transmitting with other
    // meter readings (power, SWR, voltage, current, temperatures) than the
    // reply before, as a keyed amplifier does.
    void setVaryingStatus(bool on);

    // --- model and replies
    Model model() const;
    void setModel(const Model& model);
    // Replaces the built status or display reply (whole frames).
    void setType1StatusFrame(std::optional<QByteArray> frame);
    void setType1DisplayFrame(std::optional<QByteArray> frame);
    // Replaces the Type 2 status payload (30 bytes); none builds it from the
    // model and the fixtures.
    void setType2StatusPayload(std::optional<QByteArray> payload);

    // --- record
    std::vector<Request> requests() const;
    std::vector<uint8_t> requestCodes() const;
    std::size_t requestCount() const;
    // Every byte received, requests and anything else.
    QByteArray receivedBytes() const;
    // True once at least `count` requests have been received.
    bool waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const;
    // True once at least `count` bytes have been received.
    bool waitForBytes(std::size_t count, std::chrono::milliseconds timeout) const;
    void clearRecord();
    // Bytes written to the line so far.
    uint64_t bytesSent() const;
    bool clientConnected() const;

    // --- frames, for tests that write by hand
    static QByteArray type1Request(uint8_t id);
    static QByteArray type1ShortReply(uint8_t id);
    // AA AA AA 43, the text padded to 65 bytes plus CR LF, LE16 sum, 3 zeros.
    static QByteArray type1StatusFrame(const std::string& text);
    // AA AA AA 6A 01, 12 34 56, the active-low flags byte, the 360-byte matrix
    // (from the fixture when empty) and the LE16 sum of offsets 7 to 368.
    static QByteArray type1DisplayFrame(uint8_t flags, const QByteArray& matrix = {});
    // Preamble, length, payload, 8-bit sum (Type 2 replies: AA AA AA).
    static QByteArray type2Frame(const QByteArray& payload, bool fromAmplifier = true);
    // A fixture file from tests/fixtures; empty when missing.
    static QByteArray fixture(const std::string& relativePath);
    // The status text for a model, as a Type 1 amplifier would send it.
    static std::string type1StatusText(const Model& model);
    // The same, transmitting, with meter readings that differ for every step.
    static std::string type1TransmitStatusText(const Model& model, unsigned step);

private:
    struct Outgoing {
        std::chrono::steady_clock::time_point due;
        QByteArray bytes;
    };

    void run();
    void handleInput(const char* data, std::size_t size);
    void scanRequests();
    void answer(uint8_t code, const QByteArray& frame);
    void queueReply(QByteArray reply);
    void queueNow(QByteArray bytes);
    QByteArray type1Display() const;
    QByteArray type2Status() const;
    bool writePending(int fd);
    void wake();

    const Family family_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;

    // Model and behaviour (under mutex_).
    Model model_;
    bool silent_ = false;
    bool answerOff_ = true;
    bool flood_ = false;
    bool varying_ = false;
    unsigned varyStep_ = 0;
    std::chrono::milliseconds delay_{0};
    std::size_t chunk_ = 0;
    std::chrono::milliseconds chunkGap_{2};
    std::size_t noiseBefore_ = 0;
    uint32_t noiseSeed_ = 7;
    std::optional<QByteArray> t1Status_;
    std::optional<QByteArray> t1Display_;
    std::optional<QByteArray> t2Status_;

    // Record (under mutex_).
    std::vector<Request> requests_;
    QByteArray received_;
    QByteArray scan_;
    uint64_t sent_ = 0;
    bool clientConnected_ = false;

    // Output (under mutex_): scheduled pieces, then the bytes being written.
    std::deque<Outgoing> outgoing_;
    QByteArray writing_;
    std::chrono::steady_clock::time_point lastDue_{};

    // Descriptors (I/O thread after start).
    int master_ = -1;
    int slaveHold_ = -1;
    int listen_ = -1;
    int client_ = -1;
    int wake_ = -1;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace ampsim
