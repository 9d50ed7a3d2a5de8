/*
 * Simulates one amplifier of either protocol family over a pseudo-terminal or a loopback TCP
 * socket, with one I/O thread running run(). Bytes read by that thread pass through handleInput
 * into scanRequests, which cuts out request frames and hands each one to answer. answer updates
 * the model, records the request and passes replies to queueReply, which schedules them in
 * outgoing_ with delay, noise and chunking. writePending then drains outgoing_ to the line as each
 * piece comes due. The model, record and output state is shared under mutex_ between the public
 * setters and the I/O thread, and the eventfd wake_ makes run()'s poll notice changes at once.
 */
#include "peers/ampsim/AmpSim.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <netinet/in.h>
#include <poll.h>
#include <random>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#ifndef QUORVANE_FIXTURE_DIR
// This is a relative path, so without QUORVANE_SOURCE_DIR set, fixtures are looked up from the
// process working directory.
#define QUORVANE_FIXTURE_DIR "tests/fixtures"
#endif

namespace ampsim {

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint8_t kT1Off = 0x0A;
constexpr uint8_t kT1GetLCD = 0x80;
constexpr uint8_t kT1Status = 0x90;
constexpr uint8_t kT2StatusRequest = 0x81; // RCUOff doubles as the status poll
constexpr uint8_t kT2RCUOn = 0x80;
constexpr uint8_t kT2Ack = 0x06;
constexpr uint8_t kT2Off = 0x18;
constexpr uint8_t kT2Operate = 0x1C;

// Appends the low 16 bits of sum, low byte first, and drops any higher bits; for example 0x11234
// gives 34 12.
void appendLE16(QByteArray& out, uint32_t sum)
{
    out.append(static_cast<char>(sum & 0xFF));
    out.append(static_cast<char>((sum >> 8) & 0xFF));
}

// Adds count bytes starting at from, as unsigned values; the caller must keep from + count within
// bytes.
uint32_t sumOf(const QByteArray& bytes, qsizetype from, qsizetype count)
{
    uint32_t sum = 0;
    for (qsizetype i = from; i < from + count; ++i)
        sum += static_cast<uint8_t>(bytes[i]);
    return sum;
}

// The same seed always gives the same bytes, so tests that pass a seed get reproducible noise.
QByteArray noiseBytes(std::size_t count, uint32_t seed)
{
    std::mt19937 gen(seed);
    QByteArray out(static_cast<qsizetype>(count), '\0');
    for (auto& c : out) {
        // No preamble bytes, so noise alone never completes a frame.
        uint8_t b = static_cast<uint8_t>(gen());
        // Flipping the low bit turns 0xAA into 0xAB and 0x55 into 0x54.
        if (b == 0xAA || b == 0x55)
            b ^= 0x01;
        c = static_cast<char>(b);
    }
    return out;
}

// Non-blocking, so a full line makes write return early instead of stalling the I/O thread, which
// holds mutex_ while writing.
void setNonBlocking(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

} // namespace

AmpSim::AmpSim(Family family) : family_(family) { }

AmpSim::~AmpSim()
{
    // Joins the I/O thread before any member is destroyed, since that thread uses this object.
    stop();
}

// ------------------------------------------------------------------ frames

QByteArray AmpSim::type1Request(uint8_t id)
{
    // Six bytes: the request preamble, length 1, then the identifier twice, which is exactly the
    // form scanRequests accepts for Type 1.
    QByteArray out("\x55\x55\x55\x01", 4);
    out.append(static_cast<char>(id));
    out.append(static_cast<char>(id));
    return out;
}

QByteArray AmpSim::type1ShortReply(uint8_t id)
{
    // Same shape as the request but with the amplifier preamble; answer echoes the request
    // identifier in it.
    QByteArray out("\xAA\xAA\xAA\x01", 4);
    out.append(static_cast<char>(id));
    out.append(static_cast<char>(id));
    return out;
}

QByteArray AmpSim::type1StatusFrame(const std::string& text)
{
    // The text is cut or space-padded to exactly 65 bytes, so with CR LF the body is always 67
    // bytes and the frame is 4 + 67 + 2 + 3 = 76 bytes.
    std::string body = text.substr(0, 65);
    body.resize(65, ' ');
    body += "\r\n";
    QByteArray out("\xAA\xAA\xAA\x43", 4);
    out.append(body.data(), static_cast<qsizetype>(body.size()));
    // The checksum covers only the 67 body bytes at offsets 4 to 70, not the four header bytes.
    appendLE16(out, sumOf(out, 4, 67));
    out.append(3, '\0');
    return out;
}

QByteArray AmpSim::type1DisplayFrame(uint8_t flags, const QByteArray& matrix)
{
    QByteArray image = matrix;
    // A matrix of any size other than 360, including the default empty one, falls back to the
    // fixture image, or to 360 zero bytes if the fixture is missing or not 371 bytes long.
    if (image.size() != 360) {
        const QByteArray fixtureFrame = fixture("type1/display_frame.bin");
        // A full fixture frame is 9 header bytes + 360 + 2 checksum bytes = 371, so mid(9, 360)
        // takes just its matrix.
        image = fixtureFrame.size() == 371 ? fixtureFrame.mid(9, 360) : QByteArray(360, '\0');
    }
    QByteArray out("\xAA\xAA\xAA\x6A\x01\x12\x34\x56", 8);
    out.append(static_cast<char>(flags));
    out.append(image);
    // The frame is 369 bytes at this point; the sum covers offsets 7 to 368 (the last header byte,
    // the flags and the matrix), and the two sum bytes bring it to 371.
    appendLE16(out, sumOf(out, 7, 362));
    return out;
}

QByteArray AmpSim::type2Frame(const QByteArray& payload, bool fromAmplifier)
{
    QByteArray out = fromAmplifier ? QByteArray("\xAA\xAA\xAA", 3) : QByteArray("\x55\x55\x55", 3);
    // The frame is 3 + 1 + n + 1 bytes; for example, a 30-byte payload gives 35.
    out.append(static_cast<char>(payload.size()));
    out.append(payload);
    // The checksum is the payload sum modulo 256; the preamble and the length byte are not
    // included.
    out.append(static_cast<char>(sumOf(payload, 0, payload.size()) & 0xFF));
    return out;
}

QByteArray AmpSim::fixture(const std::string& relativePath)
{
    // QUORVANE_SOURCE_DIR, when set, overrides the compile-time directory, so tests run from any
    // working directory can still find the fixtures.
    std::string base = QUORVANE_FIXTURE_DIR;
    if (const char* source = std::getenv("QUORVANE_SOURCE_DIR"))
        base = std::string(source) + "/tests/fixtures";
    std::ifstream in(base + "/" + relativePath, std::ios::binary);
    // A missing or unreadable file yields an empty array; callers check the size and fall back.
    if (!in)
        return {};
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return QByteArray(data.data(), static_cast<qsizetype>(data.size()));
}

std::string AmpSim::type1StatusText(const Model& m)
{
    char band[8];
    // The band is always two digits; for example, band 5 gives "05".
    std::snprintf(band, sizeof band, "%02d", m.band);
    std::string text = ",20K,";
    text += m.operate ? "O," : "S,";
    text += m.transmit ? "T," : "R,";
    text += "A,1,";
    text += band;
    text += ",";
    text += std::to_string(m.antenna) + "a,0r,";
    text += std::string(1, m.powerLevel) + ",";
    // Only the power field and one meter field depend on transmit; the other meter values are
    // fixed text.
    text += m.transmit ? "1200" : "0000";
    text += ", 1.25,1.10,48.5,";
    text += m.transmit ? "32.1" : " 0.0";
    text += ", 41,38,35,N,";
    text += m.alarm ? "A," : "N,";
    return text;
}

std::string AmpSim::type1TransmitStatusText(const Model& m, unsigned step)
{
    // Each meter walks its own cycle, so consecutive steps never repeat a
    // reading of any of them.
    const int power = 100 + static_cast<int>((step * 37) % 1300);
    // For example, step 0 gives power 100, SWRs 1.00 and 1.00, 44.0, 10.0 and temperature 30; step
    // 1 gives 137, 1.07, 1.11, 44.3, 11.3 and 31. Power stays within 100..1399 and temperature
    // within 30..69.
    const double swrAtu = 1.00 + static_cast<double>((step * 7) % 90) / 100.0;
    const double swrAnt = 1.00 + static_cast<double>((step * 11) % 95) / 100.0;
    const double volts = 44.0 + static_cast<double>((step * 3) % 80) / 10.0;
    const double amps = 10.0 + static_cast<double>((step * 13) % 300) / 10.0;
    const int temp = 30 + static_cast<int>(step % 40);
    char band[8];
    std::snprintf(band, sizeof band, "%02d", m.band);
    // Within those ranges every formatted field has a fixed width, so the text length does not
    // change with the readings; type1StatusFrame still pads or cuts it to 65.
    char meters[80];
    std::snprintf(meters, sizeof meters, "%04d,%5.2f,%4.2f,%4.1f,%4.1f,%3d,%2d,%2d,", power, swrAtu, swrAnt, volts,
                  amps, temp, temp - 3, temp - 6);
    std::string text = ",20K,";
    text += m.operate ? "O," : "S,";
    text += "T,A,1,";
    text += band;
    text += ",";
    text += std::to_string(m.antenna) + "a,0r,";
    text += std::string(1, m.powerLevel) + ",";
    text += meters;
    text += "N,";
    text += m.alarm ? "A," : "N,";
    return text;
}

QByteArray AmpSim::type1Display() const
{
    // An override set by setType1DisplayFrame is returned as given, without rebuilding the flags
    // from the model.
    if (t1Display_)
        return *t1Display_;
    // Clearing a bit sets a flag; for example, operate alone gives 0xEF, and operate with transmit
    // gives 0xE7.
    uint8_t flags = 0xFF; // active low
    if (model_.operate)
        flags &= static_cast<uint8_t>(~0x10);
    if (model_.transmit)
        flags &= static_cast<uint8_t>(~0x08);
    return type1DisplayFrame(flags);
}

QByteArray AmpSim::type2Status() const
{
    // A payload override is framed afresh on each call, so its checksum always matches the
    // payload.
    if (t2Status_)
        return type2Frame(*t2Status_);
    const QByteArray frame = fixture(model_.operate ? "type2/operate1.bin" : "type2/standby.bin");
    // Fixture status files are taken as whole frames of 3 preamble + length + 30 payload + sum =
    // 35 bytes; any extra bytes are cut off.
    if (frame.size() >= 35)
        return frame.left(35);
    // Without fixtures, a 30-byte zero payload with only its first byte set keeps the frame at the
    // expected 35 bytes.
    QByteArray payload(30, '\0');
    payload[0] = static_cast<char>(0xA0);
    return type2Frame(payload);
}

// ------------------------------------------------------------------ behaviour

void AmpSim::setSilent(bool silent)
{
    // Settings are read when a reply is queued, so replies already in outgoing_ keep the silence,
    // delay, noise and chunking they were scheduled with.
    std::lock_guard lock(mutex_);
    silent_ = silent;
}

void AmpSim::setReplyDelay(std::chrono::milliseconds delay)
{
    std::lock_guard lock(mutex_);
    delay_ = delay;
}

void AmpSim::setChunking(std::size_t bytes, std::chrono::milliseconds gap)
{
    std::lock_guard lock(mutex_);
    chunk_ = bytes;
    chunkGap_ = gap;
}

void AmpSim::setNoiseBeforeReplies(std::size_t bytes)
{
    std::lock_guard lock(mutex_);
    noiseBefore_ = bytes;
}

void AmpSim::setAnswerOff(bool answerOff)
{
    std::lock_guard lock(mutex_);
    answerOff_ = answerOff;
}

void AmpSim::send(const QByteArray& bytes)
{
    {
        std::lock_guard lock(mutex_);
        // queueNow bypasses silence, delay, noise and chunking, but still waits behind any reply
        // already scheduled.
        queueNow(bytes);
    }
    // Wakes the I/O thread after releasing the lock, so a thread blocked in poll without a timeout
    // writes at once.
    wake();
}

void AmpSim::sendNoise(std::size_t bytes, uint32_t seed)
{
    send(noiseBytes(bytes, seed));
}

void AmpSim::setFlood(bool on)
{
    {
        std::lock_guard lock(mutex_);
        flood_ = on;
    }
    // The I/O thread only asks for POLLOUT once it has seen flood_, so it must be woken to start
    // flooding.
    wake();
}

void AmpSim::setVaryingStatus(bool on)
{
    std::lock_guard lock(mutex_);
    // varyStep_ is not reset, so switching this back on continues the meter cycle where it left
    // off.
    varying_ = on;
}

Model AmpSim::model() const
{
    std::lock_guard lock(mutex_);
    return model_;
}

void AmpSim::setModel(const Model& model)
{
    std::lock_guard lock(mutex_);
    model_ = model;
}

void AmpSim::setType1StatusFrame(std::optional<QByteArray> frame)
{
    std::lock_guard lock(mutex_);
    t1Status_ = std::move(frame);
}

void AmpSim::setType1DisplayFrame(std::optional<QByteArray> frame)
{
    std::lock_guard lock(mutex_);
    t1Display_ = std::move(frame);
}

void AmpSim::setType2StatusPayload(std::optional<QByteArray> payload)
{
    std::lock_guard lock(mutex_);
    t2Status_ = std::move(payload);
}

// ------------------------------------------------------------------ record

std::vector<Request> AmpSim::requests() const
{
    std::lock_guard lock(mutex_);
    // Returns a copy, so the caller can iterate over it while the I/O thread keeps appending.
    return requests_;
}

std::vector<uint8_t> AmpSim::requestCodes() const
{
    std::lock_guard lock(mutex_);
    std::vector<uint8_t> codes;
    codes.reserve(requests_.size());
    for (const auto& r : requests_)
        codes.push_back(r.code);
    return codes;
}

std::size_t AmpSim::requestCount() const
{
    std::lock_guard lock(mutex_);
    return requests_.size();
}

QByteArray AmpSim::receivedBytes() const
{
    std::lock_guard lock(mutex_);
    return received_;
}

bool AmpSim::waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(mutex_);
    // handleInput notifies changed_ after each read; the call returns false if the count is not
    // reached within the timeout.
    return changed_.wait_for(lock, timeout, [&] { return requests_.size() >= count; });
}

bool AmpSim::waitForBytes(std::size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return static_cast<std::size_t>(received_.size()) >= count; });
}

void AmpSim::clearRecord()
{
    std::lock_guard lock(mutex_);
    // scan_ is left alone, so a partial frame received before clearing still completes and is
    // recorded afterwards.
    requests_.clear();
    received_.clear();
}

uint64_t AmpSim::bytesSent() const
{
    std::lock_guard lock(mutex_);
    return sent_;
}

bool AmpSim::clientConnected() const
{
    std::lock_guard lock(mutex_);
    return clientConnected_;
}

// ------------------------------------------------------------------ requests and replies

void AmpSim::handleInput(const char* data, std::size_t size)
{
    {
        std::lock_guard lock(mutex_);
        // received_ keeps every byte, while scan_ holds only the bytes not yet consumed as frames.
        received_.append(data, static_cast<qsizetype>(size));
        scan_.append(data, static_cast<qsizetype>(size));
        scanRequests();
    }
    // Notified after the lock is released, so woken waiters can take mutex_ at once.
    changed_.notify_all();
}

// Cuts request frames out of scan_ (under mutex_).
void AmpSim::scanRequests()
{
    qsizetype pos = 0;
    const auto byte = [&](qsizetype i) { return static_cast<uint8_t>(scan_[i]); };
    // Six bytes is the shortest frame in either family, so fewer leftover bytes wait for the next
    // read.
    while (scan_.size() - pos >= 6) {
        // Any byte that does not start a request preamble is skipped one at a time, which discards
        // noise.
        if (byte(pos) != 0x55 || byte(pos + 1) != 0x55 || byte(pos + 2) != 0x55) {
            ++pos;
            continue;
        }
        const uint8_t length = byte(pos + 3);
        if (family_ == Family::Type1) {
            // Type 1 frames are exactly six bytes: the length must be 1 and the two identifier
            // bytes equal. Otherwise only the first preamble byte is dropped, so a preamble
            // starting one byte later is not missed.
            if (length == 0x01 && byte(pos + 4) == byte(pos + 5)) {
                const QByteArray frame = scan_.mid(pos, 6);
                pos += 6;
                answer(static_cast<uint8_t>(frame[4]), frame);
                continue;
            }
            ++pos;
            continue;
        }
        // Only Type 2 lengths from 1 to 30 are accepted; a zero or larger length means this is not
        // a frame start.
        if (length == 0 || length > 30) {
            ++pos;
            continue;
        }
        // For example, length 1 gives a 6-byte frame and length 30 a 35-byte one.
        const qsizetype total = 4 + length + 1;
        // An incomplete frame stops the scan; it stays in scan_ and is completed by the next read.
        if (scan_.size() - pos < total)
            break;
        const QByteArray payload = scan_.mid(pos + 4, length);
        // On a bad checksum only one byte is skipped, so a valid frame starting inside the
        // rejected bytes is still found.
        if ((sumOf(payload, 0, length) & 0xFF) != byte(pos + 4 + length)) {
            ++pos;
            continue;
        }
        const QByteArray frame = scan_.mid(pos, total);
        pos += total;
        answer(static_cast<uint8_t>(payload[length - 1]), frame);
    }
    // Removes only what was consumed or skipped; the unscanned tail stays for the next call.
    scan_.remove(0, pos);
}

void AmpSim::answer(uint8_t code, const QByteArray& frame)
{
    // Every frame is recorded before any reply is built, so requests show up even when the
    // simulator is silent.
    requests_.push_back({Clock::now(), frame, code});
    if (family_ == Family::Type1) {
        switch (code) {
        case kT1Status:
            // Status replies take the first of: a whole-frame override, the varying transmit text
            // (which advances varyStep_ once per reply), or text built from the model.
            if (t1Status_)
                queueReply(*t1Status_);
            else if (varying_)
                queueReply(type1StatusFrame(type1TransmitStatusText(model_, varyStep_++)));
            else
                queueReply(type1StatusFrame(type1StatusText(model_)));
            return;
        case kT1GetLCD: queueReply(type1Display()); return;
        // Off never changes the model; its short reply goes out only when answerOff_ is set.
        case kT1Off:
            if (answerOff_)
                queueReply(type1ShortReply(kT1Off));
            return;
        case 0x0D: model_.operate = !model_.operate; break;        // Operate
        // The band wraps within 0..10: 10 + 1 gives 0, and BandMinus adds 10 so that 0 becomes 10
        // without a negative modulo.
        case 0x03: model_.band = (model_.band + 1) % 11; break;    // BandPlus
        case 0x02: model_.band = (model_.band + 10) % 11; break;   // BandMinus
        // The antenna cycles 1, 2, 3, 4, 1, since 4 % 4 + 1 = 1.
        case 0x04: model_.antenna = model_.antenna % 4 + 1; break; // Antenna
        case 0x0B:                                                 // RFPower
            // Cycles L to M to H to L; any other value becomes L.
            model_.powerLevel = model_.powerLevel == 'L' ? 'M' : model_.powerLevel == 'M' ? 'H' : 'L';
            break;
        default: break;
        }
        // Keys, unknown codes included, get a short reply echoing their code, sent after the model
        // update.
        queueReply(type1ShortReply(code));
        return;
    }
    if (code == kT2StatusRequest) {
        queueReply(type2Status());
        return;
    }
    // RCUOn is recorded but never answered.
    if (code == kT2RCUOn)
        return;
    if (code == kT2Operate)
        model_.operate = !model_.operate;
    // Off gets the ACK only when answerOff_ is set; every other code, Operate included, is
    // acknowledged.
    if (code == kT2Off && !answerOff_)
        return;
    queueReply(type2Frame(QByteArray(1, static_cast<char>(kT2Ack))));
}

// Schedules one reply with the configured delay, noise and chunking (under
// mutex_).
void AmpSim::queueReply(QByteArray reply)
{
    // Silence drops the reply entirely rather than deferring it.
    if (silent_)
        return;
    // noiseSeed_ advances with each reply, so each reply gets different but reproducible noise.
    if (noiseBefore_ > 0)
        reply.prepend(noiseBytes(noiseBefore_, noiseSeed_++));
    // Taking the later of the new due time and lastDue_ keeps output in queue order, so a reply
    // queued after a longer-delayed one never overtakes it.
    auto due = std::max(Clock::now() + delay_, lastDue_);
    if (chunk_ == 0) {
        outgoing_.push_back({due, std::move(reply)});
    } else {
        // For example, a 76-byte reply with chunk 32 and a 2 ms gap queues 32, 32 and 12 bytes at
        // due, due+2 and due+4 ms, and lastDue_ ends at due+6 ms.
        for (qsizetype at = 0; at < reply.size(); at += static_cast<qsizetype>(chunk_)) {
            outgoing_.push_back({due, reply.mid(at, static_cast<qsizetype>(chunk_))});
            due += chunkGap_;
        }
    }
    lastDue_ = due;
}

void AmpSim::queueNow(QByteArray bytes)
{
    // Uses the same lastDue_ ordering as queueReply, so bytes sent by hand never jump ahead of a
    // scheduled reply.
    const auto due = std::max(Clock::now(), lastDue_);
    outgoing_.push_back({due, std::move(bytes)});
    lastDue_ = due;
}

// ------------------------------------------------------------------ I/O

std::string AmpSim::startPty()
{
    // A running thread means the simulator has already started; a second start returns an empty
    // path.
    if (thread_.joinable())
        return {};
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ == -1)
        return {};
    // Both calls must succeed before the slave path can be looked up and opened.
    if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
        ::close(master_);
        master_ = -1;
        return {};
    }
    char name[128] = {};
    if (::ptsname_r(master_, name, sizeof name) != 0) {
        ::close(master_);
        master_ = -1;
        return {};
    }
    // Holding the slave open keeps the master readable while no link has the
    // device open; raw, so nothing is echoed or translated before the link
    // sets the line up itself.
    slaveHold_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    // If the slave cannot be opened, the simulator still runs, just without the hold or the raw
    // setup.
    if (slaveHold_ != -1) {
        termios tio{};
        if (::tcgetattr(slaveHold_, &tio) == 0) {
            ::cfmakeraw(&tio);
            ::tcsetattr(slaveHold_, TCSANOW, &tio);
        }
    }
    setNonBlocking(master_);
    // wake_ is created before the thread starts, because run() polls it as fds[0].
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    {
        std::lock_guard lock(mutex_);
        // A pseudo-terminal has no accept step, so it counts as connected from the start.
        clientConnected_ = true;
    }
    thread_ = std::thread([this] { run(); });
    return name;
}

uint16_t AmpSim::startTcp(uint16_t port)
{
    if (thread_.joinable())
        return 0;
    listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listen_ == -1)
        return 0;
    // SO_REUSEADDR lets a fixed port be bound again right after an earlier run closed it.
    const int one = 1;
    ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listen_, 4) != 0) {
        ::close(listen_);
        listen_ = -1;
        return 0;
    }
    // Reads back the bound address, so port 0 reports the port the kernel chose.
    socklen_t len = sizeof addr;
    ::getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len);
    setNonBlocking(listen_);
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    thread_ = std::thread([this] { run(); });
    // The thread starts only after the listening socket and the eventfd are ready.
    return ntohs(addr.sin_port);
}

void AmpSim::stop()
{
    // run() checks stopping_ under mutex_ at the top of each loop, and wake() gets it out of poll.
    // The join comes before any descriptor is closed, so the thread never polls a closed one.
    if (thread_.joinable()) {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake();
        thread_.join();
    }
    // Each descriptor is reset to -1, so a second stop, such as the destructor's, closes nothing
    // twice.
    for (int* fd : {&client_, &listen_, &master_, &slaveHold_, &wake_}) {
        if (*fd != -1) {
            ::close(*fd);
            *fd = -1;
        }
    }
    std::lock_guard lock(mutex_);
    clientConnected_ = false;
}

void AmpSim::wake()
{
    // Before a start there is no eventfd, and the call does nothing.
    if (wake_ != -1) {
        const uint64_t one = 1;
        // The eventfd counter only needs to become non-zero; run() reads it back to zero.
        [[maybe_unused]] auto n = ::write(wake_, &one, sizeof one);
    }
}

// Writes what is due (under mutex_); false when the line is full.
bool AmpSim::writePending(int fd)
{
    // One timestamp serves the whole pass, so pieces that come due during writing wait for the
    // next loop.
    const auto now = Clock::now();
    for (;;) {
        if (writing_.isEmpty()) {
            // Only the front piece is checked, because lastDue_ keeps later pieces from being due
            // earlier.
            if (!outgoing_.empty() && outgoing_.front().due <= now) {
                writing_ = std::move(outgoing_.front().bytes);
                outgoing_.pop_front();
            } else if (flood_) {
                // Flood frames are built only when nothing queued is due, so queued replies still
                // go first; each flood frame is followed by 50 noise bytes.
                writing_ = (family_ == Family::Type1 ? type1StatusFrame(type1StatusText(model_)) : type2Status())
                    + noiseBytes(50, noiseSeed_++);
            } else {
                return true;
            }
        }
        const ssize_t n = ::write(fd, writing_.constData(), static_cast<std::size_t>(writing_.size()));
        // Zero or -1 (EAGAIN on the non-blocking descriptor, or an error) ends the pass; unwritten
        // bytes stay in writing_ for the next POLLOUT.
        if (n <= 0)
            return false;
        sent_ += static_cast<uint64_t>(n);
        // After a partial write, the rest stays at the front of writing_.
        writing_.remove(0, n);
        if (flood_ && writing_.isEmpty() && outgoing_.empty())
            return false; // give reads a turn between flood frames
    }
}

void AmpSim::run()
{
    // Reads up to 4096 bytes per wakeup.
    char buffer[4096];
    for (;;) {
        int dataFd = -1;
        int timeoutMs = -1;
        bool wantWrite = false;
        {
            std::lock_guard lock(mutex_);
            if (stopping_)
                return;
            // The pty master takes precedence; with TCP, the data descriptor is the current
            // client, or -1 while none is connected.
            dataFd = master_ != -1 ? master_ : client_;
            if (dataFd != -1) {
                // Writing happens here, before poll and under mutex_. The return value is not
                // needed, because writing_ and flood_ decide whether POLLOUT is requested.
                writePending(dataFd);
                wantWrite = !writing_.isEmpty() || flood_;
                if (!wantWrite && !outgoing_.empty()) {
                    const auto wait =
                        std::chrono::duration_cast<std::chrono::milliseconds>(outgoing_.front().due - Clock::now());
                    // duration_cast truncates, so the +1 ms makes poll wake after the front piece
                    // is due rather than just before; a due time already past gives 1 ms.
                    // Otherwise -1 blocks until input or a wake.
                    timeoutMs = static_cast<int>(std::max<int64_t>(0, wait.count()) + 1);
                }
            } else {
                // With no client, queued output is discarded rather than kept for the next client.
                outgoing_.clear();
                writing_.clear();
            }
        }
        pollfd fds[3];
        nfds_t count = 0;
        fds[count++] = {wake_, POLLIN, 0};
        // When present, listen_ is fds[1], and dataIndex follows it, which matches the fds[1]
        // check below.
        if (listen_ != -1)
            fds[count++] = {listen_, POLLIN, 0};
        const nfds_t dataIndex = count;
        if (dataFd != -1)
            fds[count++] = {dataFd, static_cast<short>(POLLIN | (wantWrite ? POLLOUT : 0)), 0};
        const int ready = ::poll(fds, count, timeoutMs);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[0].revents) {
            uint64_t value;
            [[maybe_unused]] auto n = ::read(wake_, &value, sizeof value);
        }
        if (listen_ != -1 && fds[1].revents) {
            // accept4 returns a non-blocking descriptor directly.
            const int accepted = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (accepted != -1) {
                // Only one client is served at a time: an existing one is closed and replaced.
                if (client_ != -1)
                    ::close(client_);
                client_ = accepted;
                std::lock_guard lock(mutex_);
                clientConnected_ = true;
                // Input and output from the old connection are dropped so a new client starts
                // clean; the continue skips the read, because dataFd referred to the old client.
                scan_.clear();
                outgoing_.clear();
                writing_.clear();
                continue;
            }
        }
        // POLLHUP and POLLERR also lead to a read, which then reports the end or the error.
        if (dataFd != -1 && (fds[dataIndex].revents & (POLLIN | POLLHUP | POLLERR))) {
            const ssize_t n = ::read(dataFd, buffer, sizeof buffer);
            // Positive counts go to handleInput. A count of 0, or an error other than EAGAIN or
            // EINTR, means the other side went away; EAGAIN and EINTR are retried on the next
            // loop.
            if (n > 0) {
                handleInput(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                // For TCP, the lost client is closed and the thread goes back to waiting for a new
                // connection on the listening socket.
                if (dataFd == client_) {
                    ::close(client_);
                    client_ = -1;
                    std::lock_guard lock(mutex_);
                    clientConnected_ = false;
                } else if (!(fds[dataIndex].revents & POLLIN)) {
                    // Nobody holds the slave side: wait a little instead of
                    // spinning on the hang-up.
                    ::poll(nullptr, 0, 5);
                }
            }
        }
    }
}

} // namespace ampsim
