// vostrel-termsim: the terminal simulator run by hand on 127.0.0.1.
#include <pthread.h>
#include <signal.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "termsim/Simulator.h"

namespace {

// Reads the options, sets up one simulator and serves until SIGINT or SIGTERM arrives. The signals
// are blocked before the simulator starts, and the main thread then collects one with sigwait, so
// this handler has nothing to do. The exit status is 0 after a normal stop or --help, 1 when a
// port cannot be opened and 2 for a bad option.
void onStopSignal(int) {}

void usage(const char* prog) {
    std::fprintf(stderr,
                 "usage: %s [--port N] [--image demo|blank] [--udp-port N]\n"
                 "          [--type N] [--model N] [--build N] [--old-firmware]\n"
                 "  --port N        TCP port on 127.0.0.1 (default 8080, 0 = any free one)\n"
                 "  --image NAME    memory image: demo (realistic data) or blank (default)\n"
                 "  --udp-port N    answer discovery probes on this UDP port of 127.0.0.1\n"
                 "  --type/--model/--build N   the terminal's version (default 2, 52, 30)\n"
                 "  --old-firmware  answer the version query as old firmware does (below 65536)\n",
                 prog);
}

// Accepts a whole decimal number up to max: "80x" fails because parsing stops at the x, and 70000
// fails for a port. The minus check is needed because strtoul takes a sign and wraps the value. On
// failure out may already be overwritten, so callers must not use it.
bool parseNumber(const char* text, unsigned long max, unsigned long& out) {
    if (!text || !*text) return false;
    char* end = nullptr;
    errno = 0;
    out = std::strtoul(text, &end, 10);
    return errno == 0 && *end == '\0' && out <= max && text[0] != '-';
}

}  // namespace

int main(int argc, char** argv) {
    unsigned long port = 8080, udpPort = 0, type = 2, model = 52, build = 30;
    bool udp = false, oldFirmware = false, demo = false;
    for (int i = 1; i < argc; ++i) {
        const std::string opt = argv[i];
        // Null when the option is last on the line; parseNumber and the --image branch both turn
        // that into a usage error.
        const char* val = i + 1 < argc ? argv[i + 1] : nullptr;
        bool ok = true;
        if (opt == "--port") {
            // The assignment binds tighter than the comma, so ok takes the parse result and ++i
            // then skips the value.
            ok = parseNumber(val, 65535, port), ++i;
        } else if (opt == "--udp-port") {
            ok = parseNumber(val, 65535, udpPort), ++i;
            udp = true;
        } else if (opt == "--type") {
            ok = parseNumber(val, 15, type), ++i;
        } else if (opt == "--model") {
            ok = parseNumber(val, 0xFFF, model), ++i;
        } else if (opt == "--build") {
            ok = parseNumber(val, 0xFFFF, build), ++i;
        } else if (opt == "--old-firmware") {
            oldFirmware = true;
        } else if (opt == "--image") {
            ok = val && (std::strcmp(val, "demo") == 0 || std::strcmp(val, "blank") == 0), ++i;
            demo = ok && std::strcmp(val, "demo") == 0;
        } else if (opt == "--help" || opt == "-h") {
            usage(argv[0]);
            return 0;
        } else {
            ok = false;
        }
        if (!ok) {
            usage(argv[0]);
            return 2;
        }
    }

    // A shell starts background jobs with SIGINT ignored, and an ignored signal
    // never reaches sigwait; a handler of our own makes it deliverable again.
    std::signal(SIGINT, onStopSignal);
    std::signal(SIGTERM, onStopSignal);
    // Block the stop signals before any thread starts, so only sigwait sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Threads inherit the mask of the thread that creates them, so this has to precede sim.start.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    termsim::Simulator sim;
    if (demo) termsim::loadDemoImage(sim);
    // The casts lose nothing, as the option limits keep each value within 16 bits.
    sim.setVersion(uint16_t(type), uint16_t(model), uint16_t(build));
    // Old firmware reports only its build, with a zero high half.
    if (oldFirmware) sim.setVersionAnswer(uint32_t(build));
    // A long run would otherwise keep every request it ever saw.
    sim.setRequestLogging(false);

    // Returns the port in use, which is what gets printed, so --port 0 shows the one picked.
    const uint16_t tcp = sim.start(uint16_t(port));
    if (tcp == 0) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1:%lu\n", port);
        return 1;
    }
    if (udp) {
        const std::string line = "1 00:1A:2B:3C:4D:5E 127.0.0.1\n";
        const uint16_t bound = sim.startDiscovery(uint16_t(udpPort), line);
        if (bound == 0) {
            std::fprintf(stderr, "cannot bind UDP 127.0.0.1:%lu\n", udpPort);
            return 1;
        }
        std::printf("vostrel-termsim listening on 127.0.0.1:%u (discovery on UDP port %u)\n", tcp, bound);
    } else {
        std::printf("vostrel-termsim listening on 127.0.0.1:%u\n", tcp);
    }
    // Into a pipe or file stdout is buffered, and the program now waits; without the flush a
    // script would not see the port.
    std::fflush(stdout);

    int sig = 0;
    sigwait(&stopSignals, &sig);
    sim.stop();
    return 0;
}
