// ampsim: runs one simulated amplifier until interrupted.
//
//   ampsim [--type2] [--tcp PORT] [--delay MS] [--silent] [--flood]
//
// --flood writes valid status frames (mixed with noise) as fast as the line
// takes them, to try a link's behaviour under a flood.
// Prints the pseudo-terminal path (or the TCP port on 127.0.0.1) and then
// one line per request received.

#include "peers/ampsim/AmpSim.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {
volatile std::sig_atomic_t gStop = 0;
void onSignal(int)
{
    gStop = 1;
}
} // namespace

int main(int argc, char** argv)
{
    ampsim::Family family = ampsim::Family::Type1;
    int tcpPort = -1;
    int delayMs = 0;
    bool silent = false;
    bool flood = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--type2") == 0) {
            family = ampsim::Family::Type2;
        } else if (std::strcmp(argv[i], "--tcp") == 0 && i + 1 < argc) {
            tcpPort = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--delay") == 0 && i + 1 < argc) {
            delayMs = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--silent") == 0) {
            silent = true;
        } else if (std::strcmp(argv[i], "--flood") == 0) {
            flood = true;
        } else {
            std::fprintf(stderr, "usage: %s [--type2] [--tcp PORT] [--delay MS] [--silent] [--flood]\n", argv[0]);
            return 2;
        }
    }
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);

    ampsim::AmpSim sim(family);
    sim.setSilent(silent);
    sim.setReplyDelay(std::chrono::milliseconds(delayMs));
    if (tcpPort >= 0) {
        const uint16_t port = sim.startTcp(static_cast<uint16_t>(tcpPort));
        if (port == 0) {
            std::fprintf(stderr, "cannot listen on 127.0.0.1:%d\n", tcpPort);
            return 1;
        }
        std::printf("listening on 127.0.0.1:%u\n", port);
    } else {
        const std::string path = sim.startPty();
        if (path.empty()) {
            std::fprintf(stderr, "cannot open a pseudo-terminal\n");
            return 1;
        }
        std::printf("%s\n", path.c_str());
    }
    std::fflush(stdout);
    sim.setFlood(flood);

    std::size_t shown = 0;
    while (!gStop) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const auto requests = sim.requests();
        for (; shown < requests.size(); ++shown) {
            std::printf("request %02x:", requests[shown].code);
            for (char c : requests[shown].frame)
                std::printf(" %02x", static_cast<unsigned char>(c));
            std::printf("\n");
        }
        std::fflush(stdout);
    }
    return 0;
}
