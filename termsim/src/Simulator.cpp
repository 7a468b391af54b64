/*
 * Plays the terminal's side of the protocol on loopback sockets. acceptLoop runs on its own thread
 * and starts a serve thread for every accepted connection; serve reads and checks a frame, logs
 * it, takes at most one queued fault, has execute act on the memory and sends the reply. The
 * terminal's state is guarded by mu, the connection table by connMu, and the public setters and
 * getters take mu, so a test may change the terminal while clients are connected. stop wakes the
 * threads through an eventfd and joins them. UDP discovery is a separate thread with an eventfd of
 * its own.
 */
#include "termsim/Simulator.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "Frame.h"
#include "qzutils.h"

namespace termsim {

namespace {

// 256 * 4096 = 1048576 bytes.
constexpr uint32_t kMemorySize = kBlockSize * kBlockCount;
// The longest request a terminal takes: every argument slot used and a
// payload as large as the whole memory. Anything announcing more is garbage.
constexpr uint32_t kMaxRequestBody = 2 + 4 * 255 + kMemorySize;
// A peer that starts a frame and then stalls this long loses the connection.
constexpr int kMidFrameTimeoutMs = 10000;
constexpr int kMaxConnections = 64;
// A connection that sends no request for this long is closed, so forgotten
// clients do not hold connections for ever.
constexpr uint32_t kIdleTimeoutMs = 60000;
constexpr uint32_t kMapMagic = 0xAA005500;
constexpr char kDiscoveryProbe[] = "Are You Vostrel POS?\n";
// Leaves out the terminating NUL, which is not part of the datagram.
constexpr size_t kDiscoveryProbeSize = sizeof(kDiscoveryProbe) - 1;

struct MapEntry {
    uint16_t id, first, count;
};
// The regions lie back to back: 1 + 4 = 5, 5 + 10 = 15, 15 + 64 = 79, 79 + 2882 = 2961. The last
// ends before block 3961, so blocks 3961 to 4095 belong to no region.
constexpr MapEntry kStandardMap[5] = {{1, 1, 4}, {2, 5, 10}, {3, 15, 64}, {4, 79, 2882}, {5, 2961, 1000}};

struct PendingFault {
    Fault fault;
    // Requests still to be hit; serve counts it down and removes the entry at 0.
    int times;
    uint32_t param;
};

int64_t nowNs() {
    // The steady clock keeps idle times in order when the wall clock is set.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// One accepted client. The time stamp sits on the heap because serve keeps a plain pointer to it
// while the Connection itself may be moved out of the map; moving the unique_ptr leaves the
// address as it was.
struct Connection {
    // Closed only after the thread is joined, so the number cannot be reused for another socket
    // while serve still works with it.
    int fd = -1;
    std::thread thread;
    // When the connection was accepted or its latest request came in.
    std::unique_ptr<std::atomic<int64_t>> lastRequest;
    bool dropped = false;  // shut down to make room, not yet reaped
};

bool sendAll(int fd, const uint8_t* p, size_t n) {
    while (n > 0) {
        // send may take just part of the bytes, hence the loop. MSG_NOSIGNAL turns a vanished peer
        // into an error return instead of a SIGPIPE that would end the process.
        ssize_t k = ::send(fd, p, n, MSG_NOSIGNAL);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return false;
        p += k;
        n -= size_t(k);
    }
    return true;
}

}  // namespace

// State and threads behind the public class. No path holds mu and connMu at the same time, so the
// two have no locking order to keep; new code that nests them would have to set one.
struct Simulator::Impl {
    // ---- terminal state, guarded by mu ----
    mutable std::mutex mu;
    std::vector<uint8_t> mem = std::vector<uint8_t>(kMemorySize, 0xFF);
    uint16_t deviceWord = 0;
    uint32_t versionAnswer = 0;
    bool versionSilent = false;
    std::vector<uint8_t> taxTable;
    int32_t sync = 0;
    std::vector<uint16_t> keys;
    std::vector<uint8_t> strings;
    std::vector<uint8_t> keyLog = std::vector<uint8_t>(1000, 0);
    uint32_t fremu1 = 0, fremu2 = 0;
    bool logging = true;
    std::vector<Request> log;
    std::deque<PendingFault> faults;

    // ---- TCP server ----
    int listenFd = -1;
    // Nothing reads the eventfd, so one write keeps it readable for every thread that polls it,
    // now or later.
    int wakeFd = -1;  // an eventfd made readable once to stop every thread
    uint16_t port = 0;
    std::thread acceptThread;
    std::mutex connMu;
    std::map<int, Connection> conns;
    // Ids of connections whose serve loop has ended but whose thread is not yet joined; guarded by
    // connMu.
    std::vector<int> finished;
    // Connections are keyed by this counter and not by their descriptor, as descriptor numbers are
    // reused.
    int nextConnId = 0;
    std::atomic<int> maxConnections{kMaxConnections};
    std::atomic<uint32_t> idleTimeoutMs{kIdleTimeoutMs};

    // ---- UDP discovery ----
    int udpFd = -1;
    int udpWakeFd = -1;
    std::thread udpThread;
    // Set before the discovery thread starts and left alone while it runs, so it needs no lock.
    std::string discoveryLine;

    void stopDiscovery();
    void acceptLoop();
    void serve(int id, int fd, std::atomic<int64_t>* lastRequest);
    void makeRoom();
    void reapFinished();
    bool readExact(int fd, uint8_t* p, size_t n, bool frameStarted, std::chrono::steady_clock::time_point idleEnd);
    bool waitStop(uint32_t ms);
    // Carries out a request; false when no reply should go out at all.
    bool execute(const Request& r, std::vector<uint8_t>& reply);
    uint16_t buildNumber() const;
    bool touchesFiscal(uint32_t first, uint32_t count) const;
};

// ------------------------------------------------------------------------
// Requests

bool Simulator::Impl::touchesFiscal(uint32_t first, uint32_t count) const {
    // The region as the map in block 0 names it now; the last entry wins.
    uint32_t start = 0, size = 0;
    for (int k = 0; k < 5; ++k) {
        const uint8_t* e = mem.data() + 6 + 8 * k;
        // Entries are 8 bytes each from offset 6: id, first block, count. The top bit of the id is
        // ignored in the comparison. The caller holds mu.
        if ((qz::get_u16(e) & 0x7FFF) == 1) {
            start = qz::get_u16(e + 2);
            size = qz::get_u16(e + 4);
        }
    }
    // Overlap of two half-open ranges. With the region at blocks 1 to 4, a write of 2 blocks from
    // 4 touches it (4 < 5 and 1 < 6), while one from 5 does not. Empty ranges touch nothing.
    return size > 0 && count > 0 && first < start + size && start < first + count;
}

// The build that decides which commands and checks apply. The answer 0x2034001E has a nonzero high
// half and gives 30.
uint16_t Simulator::Impl::buildNumber() const {
    // Old firmware answers its version with a zero high half; the library
    // then counts it as build 26.
    return (versionAnswer >> 16) == 0 ? 26 : uint16_t(versionAnswer & 0xFFFF);
}

bool Simulator::Impl::execute(const Request& r, std::vector<uint8_t>& reply) {
    auto status = [&](uint32_t v) { reply = buildFrame(kReplyStatus, {v}); };
    auto blockRange = [&](uint32_t& first, uint32_t& count) {
        if (r.args.size() != 2) return false;
        first = r.args[0];
        count = r.args[1];
        // The sum is taken in 64 bits: in 32 bits, first 1 with count 0xFFFFFFFF would wrap to 0
        // and pass. A count of 0 is accepted when first is in range.
        return first < kBlockCount && uint64_t(first) + count <= kBlockCount;
    };
    // Held until the reply is built, so a read sees another connection's write either whole or not
    // at all.
    std::lock_guard<std::mutex> lock(mu);
    uint32_t first = 0, count = 0;
    switch (r.command) {
    case kCmdVersion:
        if (versionSilent) return false;
        reply = buildFrame(kCmdVersion, {versionAnswer});
        return true;
    case kCmdReadBlocks:
        if (!blockRange(first, count)) {
            status(kStatusRefused);
            return true;
        }
        reply = buildFrame(kCmdReadBlocks, {count}, mem.data() + first * kBlockSize, size_t(count) * kBlockSize);
        return true;
    case kCmdWriteBlocks:
    case kCmdWriteBlocksFiscal:
        // The payload must match the count to the byte; this also keeps the copy below inside the
        // memory.
        if (!blockRange(first, count) || r.payload.size() != size_t(count) * kBlockSize) {
            status(kStatusRefused);
            return true;
        }
        // From build 30 the registration records change only through the
        // fiscal write; a plain write that touches them is turned away whole.
        if (r.command == kCmdWriteBlocks && buildNumber() >= 30 && touchesFiscal(first, count)) {
            status(kStatusRefused);
            return true;
        }
        std::copy(r.payload.begin(), r.payload.end(), mem.begin() + first * kBlockSize);
        status(0);
        return true;
    case kCmdEraseBlocks:
        if (!blockRange(first, count)) {
            status(kStatusRefused);
            return true;
        }
        std::fill_n(mem.begin() + first * kBlockSize, size_t(count) * kBlockSize, 0xFF);
        status(0);
        return true;
    case kCmdSendKey:
        // A break in this switch means refusal: it leads to the refused status after the switch,
        // while carried-out commands return on their own.
        if (r.args.size() != 1) break;
        keys.push_back(uint16_t(r.args[0]));
        status(0);
        return true;
    case kCmdSendString:
        // The argument states the length of the string and must equal the payload size.
        if (r.args.size() != 1 || r.args[0] > 0xFFFF || r.payload.size() != r.args[0]) break;
        strings.insert(strings.end(), r.payload.begin(), r.payload.end());
        status(0);
        return true;
    case kCmdSetSync:
        if (r.args.size() != 1) break;
        sync = int32_t(r.args[0]);
        status(0);
        return true;
    case kCmdGetSync: reply = buildFrame(kCmdGetSync, {uint32_t(sync)}); return true;
    case kCmdGetKeylog:
        reply = buildFrame(kCmdGetKeylog, {uint32_t(keyLog.size())}, keyLog.data(), keyLog.size());
        return true;
    case kCmdTaxes: {
        // The table moved into this command with build 28; older firmware
        // keeps it in the settings region and does not know the command.
        if (buildNumber() < 28 || r.args.size() != 1) break;
        // Records are 24 bytes. Argument 2 asks for their number alone, argument 1 for the number
        // and the records.
        const uint32_t n = uint32_t(taxTable.size() / 24);
        if (r.args[0] == 2) {
            reply = buildFrame(kCmdTaxes, {n});
            return true;
        }
        if (r.args[0] == 1) {
            reply = buildFrame(kCmdTaxes, {n}, taxTable.data(), size_t(n) * 24);
            return true;
        }
        break;
    }
    case kCmdFremu:
        if (r.args.empty()) break;
        // The money query carries its amount in argument 2.
        if (r.args[0] == 10)
            reply = buildFrame(kCmdFremu, {fremu1, fremu2});
        else
            reply = buildFrame(kCmdFremu, {fremu1});
        return true;
    default: break;
    }
    // Shared end for unknown commands and for arguments that do not fit their command.
    status(kStatusRefused);
    return true;
}

// ------------------------------------------------------------------------
// Connections

bool Simulator::Impl::waitStop(uint32_t ms) {
    // Waits on the stop signal instead of sleeping, so a long delay does not hold up stop. The
    // wait is capped at 600000 ms, ten minutes.
    pollfd p{wakeFd, POLLIN, 0};
    return ::poll(&p, 1, int(std::min<uint32_t>(ms, 600000))) > 0;
}

// Reads n bytes, all of them by idleEnd (the connection's time for a whole
// request: bytes that keep coming do not stretch it). Within a frame the
// bytes must also come without a long stall.
bool Simulator::Impl::readExact(int fd, uint8_t* p, size_t n, bool frameStarted,
                                std::chrono::steady_clock::time_point idleEnd) {
    size_t got = 0;
    while (got < n) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
        const bool started = frameStarted || got > 0;
        // Rounded up, so 0.4 ms left still waits 1 ms; rounded down it would be 0 and count as
        // expired.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(idleEnd - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        int wait = int(std::min<int64_t>(left.count(), 600000000));
        // With 60 s of idle time left and 3 bytes of a head received, the wait is 10 s. Before the
        // first byte of a frame the whole idle time applies.
        if (started) wait = std::min(wait, kMidFrameTimeoutMs);
        int rc = ::poll(fds, 2, wait);
        if (rc < 0 && errno == EINTR) continue;
        // A stop request wins over bytes that have arrived as well.
        if (rc <= 0 || (fds[1].revents & POLLIN)) return false;
        ssize_t k = ::recv(fd, p + got, n - got, 0);
        if (k < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        // 0 means that the peer closed or that the socket was shut down by makeRoom or stop.
        if (k <= 0) return false;
        got += size_t(k);
    }
    return true;
}

// Body of one connection's thread. Leaving the loop shuts the socket down and reports the id;
// closing the descriptor is left to reapFinished or stop, which join this thread first.
void Simulator::Impl::serve(int id, int fd, std::atomic<int64_t>* lastRequest) {
    std::vector<uint8_t> body;
    for (;;) {
        // The idle time runs from the end of the last complete request (its
        // reply sent) until the next one is complete.
        const auto idleEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(idleTimeoutMs.load());
        uint8_t head[kHeadSize];
        if (!readExact(fd, head, kHeadSize, false, idleEnd)) break;
        // Anything that is not a plausible frame ends the connection: there is
        // no way to find the next frame boundary in a stream of garbage.
        if (qz::get_u16(head) != kFrameMagic) break;
        const uint32_t len = qz::get_u32(head + 2);
        // The body holds at least the command and the argument count. The upper bound is checked
        // before resize, so a wild length does not allocate memory, and it keeps the later casts
        // to int32_t in range.
        if (len < 2 || len > kMaxRequestBody) break;
        body.resize(len);
        if (!readExact(fd, body.data(), len, true, idleEnd)) break;
        if (qz_crc32(body.data(), int32_t(len)) != qz::get_u32(head + 6)) break;
        const uint32_t argc = body[1];
        // The argument count comes from the peer: 3 arguments need a body of at least 14 bytes.
        // Without this check the loop below could read past the body.
        if (2 + 4 * argc > len) break;
        // Stored after the checks, so a peer sending incomplete or damaged frames still ages as
        // idle in makeRoom.
        lastRequest->store(nowNs());

        Request r;
        r.command = body[0];
        for (uint32_t i = 0; i < argc; ++i) r.args.push_back(qz::get_u32(body.data() + 2 + 4 * i));
        r.payload.assign(body.begin() + 2 + 4 * argc, body.end());

        PendingFault f{Fault::None, 0, 0};
        {
            // Logging and taking the fault share one lock, so with several connections faults are
            // handed out in the order of the log.
            std::lock_guard<std::mutex> lock(mu);
            if (logging) log.push_back(r);
            if (!faults.empty()) {
                // Copied before the countdown, as the entry may be popped. With times 2 the first
                // request leaves 1 and the second removes the entry.
                f = faults.front();
                if (--faults.front().times <= 0) faults.pop_front();
            }
        }

        // Tested before execute, so the memory stays as it was; Refuse skips execute for the same
        // reason.
        if (f.fault == Fault::DropConnection) break;
        std::vector<uint8_t> reply;
        if (f.fault == Fault::Refuse) {
            reply = buildFrame(kReplyStatus, {f.param});
        } else if (!execute(r, reply)) {
            // No reply is due, but the connection stays open and its idle time starts anew.
            continue;
        }

        switch (f.fault) {
        // Continues the outer loop: the request has been carried out and the reply is thrown away.
        case Fault::NoReply: continue;
        // A param of 0 selects 10 bytes, which is exactly the frame head. A reply shorter than
        // param goes out whole.
        case Fault::ShortReply: reply.resize(std::min<size_t>(reply.size(), f.param ? f.param : 10)); break;
        case Fault::BadMagic: qz::put_u16(reply.data(), 0xBEEE); break;
        // The checksum covers just the bytes after the head, so it stays right and the length is
        // the one thing wrong.
        case Fault::BadLength: qz::put_u32(reply.data() + 2, qz::get_u32(reply.data() + 2) + 1); break;
        case Fault::BadCrc: reply[6] ^= 0x01; break;
        case Fault::StatusTwoArgs: reply = buildFrame(kReplyStatus, {0, 0}); break;
        case Fault::WrongBlockCount:
            // A refused read has a status reply without blocks, which goes out unchanged.
            if (r.command == kCmdReadBlocks && reply[10] == kCmdReadBlocks) {
                // One block more than asked, with data to match; past the
                // end of the memory the extra block reads as erased.
                const uint32_t n = qz::get_u32(reply.data() + 12) + 1;
                // The data starts at 16: 10 bytes of head, command, argument count and one
                // argument.
                std::vector<uint8_t> data(reply.begin() + 16, reply.end());
                data.resize(size_t(n) * kBlockSize, 0xFF);
                // Reading 2 blocks from 5 gives n = 3 and extra = 7, the block right after those
                // asked for.
                const uint32_t extra = r.args[0] + n - 1;
                if (extra < kBlockCount) {
                    // execute has released the lock by now, so it is taken again to read the extra
                    // block.
                    std::lock_guard<std::mutex> lock(mu);
                    std::copy_n(mem.begin() + extra * kBlockSize, kBlockSize, data.end() - kBlockSize);
                }
                reply = buildFrame(kCmdReadBlocks, {n}, data.data(), data.size());
            }
            break;
        case Fault::Delay:
            // True means that stop was called. It shuts down and joins the connections itself, so
            // the id need not be reported.
            if (waitStop(f.param)) return;
            break;
        default: break;
        }
        if (!sendAll(fd, reply.data(), reply.size())) break;
    }
    ::shutdown(fd, SHUT_RDWR);
    std::lock_guard<std::mutex> lock(connMu);
    finished.push_back(id);
}

// Joins and closes connections that have ended. They are moved out under the lock and joined
// outside it, so other threads can report their end meanwhile. Takes connMu itself, so the caller
// must not hold it.
void Simulator::Impl::reapFinished() {
    std::vector<Connection> done;
    {
        std::lock_guard<std::mutex> lock(connMu);
        for (int id : finished) {
            auto it = conns.find(id);
            if (it == conns.end()) continue;
            done.push_back(std::move(it->second));
            conns.erase(it);
        }
        finished.clear();
    }
    for (auto& c : done) {
        c.thread.join();
        ::close(c.fd);
    }
}

// At the connection cap the connection idle longest is shut down (its thread
// then ends as for a peer that closed), so a new client is always served.
// Called with connMu held.
void Simulator::Impl::makeRoom() {
    int live = 0;
    Connection* idlest = nullptr;
    for (auto& kv : conns) {
        Connection& c = kv.second;
        // A dropped connection stays in the table until it is reaped. Counting it would push out a
        // second client for the same place.
        if (c.dropped) continue;
        ++live;
        // On equal times the lower id, the earlier connection, is chosen.
        if (!idlest || c.lastRequest->load() < idlest->lastRequest->load()) idlest = &c;
    }
    // Runs before the newcomer is entered: with a cap of 64, 63 live connections leave room, and
    // 64 mean that one must go.
    if (live < std::max(1, maxConnections.load()) || !idlest) return;
    idlest->dropped = true;
    ::shutdown(idlest->fd, SHUT_RDWR);
}

void Simulator::Impl::acceptLoop() {
    for (;;) {
        pollfd fds[2] = {{listenFd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
        int rc = ::poll(fds, 2, -1);
        if (rc < 0 && errno == EINTR) continue;
        if (rc < 0 || (fds[1].revents & POLLIN)) return;
        if (!(fds[0].revents & POLLIN)) continue;
        int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        // Must come before the lock, which reapFinished takes too. Clearing out ended connections
        // first also keeps makeRoom from counting them as live.
        reapFinished();
        std::lock_guard<std::mutex> lock(connMu);
        makeRoom();
        // Without this every small reply waits for the peer's delayed ACK.
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        const int id = nextConnId++;
        Connection& c = conns[id];
        c.fd = fd;
        // Must be set before the thread starts, since the lambda takes its address.
        c.lastRequest = std::make_unique<std::atomic<int64_t>>(nowNs());
        // Stored while connMu is held: even a serve that ends at once has to wait for the lock to
        // report its id, and by then the entry is complete.
        c.thread = std::thread([this, id, fd, last = c.lastRequest.get()] { serve(id, fd, last); });
    }
}

// ------------------------------------------------------------------------
// Discovery

void Simulator::Impl::stopDiscovery() {
    // Does nothing when no responder runs, so startDiscovery and stop can both call it freely.
    if (udpThread.joinable()) {
        uint64_t one = 1;
        (void)!::write(udpWakeFd, &one, sizeof one);
        // The thread polls both descriptors, so it must be gone before they are closed.
        udpThread.join();
    }
    if (udpFd >= 0) ::close(udpFd);
    if (udpWakeFd >= 0) ::close(udpWakeFd);
    udpFd = udpWakeFd = -1;
}

// ------------------------------------------------------------------------
// Public interface

Simulator::Simulator() : impl(new Impl) {
    // Stores the device word that writeStandardMap then puts into block 0.
    setVersion(2, 52, 30);
    writeStandardMap();
}

Simulator::~Simulator() { stop(); }

uint16_t Simulator::start(uint16_t port) {
    // A second start keeps the running server and returns its port, whatever port is asked for.
    if (impl->listenFd >= 0) return impl->port;
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return 0;
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t alen = sizeof a;
    // getsockname replaces port 0 in the address with the port the system picked.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 64) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &alen) != 0) {
        ::close(fd);
        return 0;
    }
    int wake = ::eventfd(0, EFD_CLOEXEC);
    if (wake < 0) {
        ::close(fd);
        return 0;
    }
    // The accept thread reads these fields without a lock, so they are set before it starts.
    impl->listenFd = fd;
    impl->wakeFd = wake;
    impl->port = ntohs(a.sin_port);
    impl->acceptThread = std::thread([this] { impl->acceptLoop(); });
    return impl->port;
}

void Simulator::stop() {
    // Comes before the early return because discovery can run without the TCP server.
    impl->stopDiscovery();
    if (impl->listenFd < 0) return;
    uint64_t one = 1;
    (void)!::write(impl->wakeFd, &one, sizeof one);
    // Once the accept thread is gone, no new connection can appear behind the swap below.
    impl->acceptThread.join();
    std::map<int, Connection> conns;
    {
        std::lock_guard<std::mutex> lock(impl->connMu);
        // The table is emptied under the lock and joined without it: a serve thread takes connMu
        // to report its id, so joining with the lock held would deadlock.
        conns.swap(impl->conns);
        impl->finished.clear();
    }
    // The eventfd wakes threads waiting in poll; the shutdown also frees one blocked in send.
    for (auto& kv : conns) ::shutdown(kv.second.fd, SHUT_RDWR);
    for (auto& kv : conns) {
        kv.second.thread.join();
        ::close(kv.second.fd);
    }
    {
        std::lock_guard<std::mutex> lock(impl->connMu);
        // Threads ending during the joins have added their ids again; they are dropped so that a
        // later start begins with an empty list.
        impl->finished.clear();
    }
    ::close(impl->listenFd);
    ::close(impl->wakeFd);
    // Marks the server as stopped, which lets start run again.
    impl->listenFd = impl->wakeFd = -1;
    impl->port = 0;
}

uint16_t Simulator::port() const { return impl->port; }

void Simulator::setConnectionLimits(int maxConnections, uint32_t idleTimeoutMs) {
    // A cap or timeout below 1 is raised to 1.
    impl->maxConnections = std::max(1, maxConnections);
    impl->idleTimeoutMs = std::max<uint32_t>(1, idleTimeoutMs);
}

std::vector<uint8_t> Simulator::read(uint32_t offset, uint32_t length) const {
    std::lock_guard<std::mutex> lock(impl->mu);
    if (offset >= kMemorySize) return {};
    // Cut at the end of the memory: 16 bytes from offset 1048570 give 6. The offset is tested
    // first, so the subtraction cannot wrap; write and fill do the same.
    length = std::min(length, kMemorySize - offset);
    return std::vector<uint8_t>(impl->mem.begin() + offset, impl->mem.begin() + offset + length);
}

void Simulator::write(uint32_t offset, const void* data, uint32_t length) {
    std::lock_guard<std::mutex> lock(impl->mu);
    if (offset >= kMemorySize || !data) return;
    length = std::min(length, kMemorySize - offset);
    std::memcpy(impl->mem.data() + offset, data, length);
}

void Simulator::fill(uint32_t offset, uint32_t length, uint8_t value) {
    std::lock_guard<std::mutex> lock(impl->mu);
    if (offset >= kMemorySize) return;
    length = std::min(length, kMemorySize - offset);
    std::fill_n(impl->mem.begin() + offset, length, value);
}

void Simulator::writeStandardMap() {
    std::lock_guard<std::mutex> lock(impl->mu);
    uint8_t* b = impl->mem.data();
    // Erases the whole of block 0 first. The last 2 bytes of every 8-byte entry are not written
    // below and stay 0xFF.
    std::fill_n(b, kBlockSize, 0xFF);
    qz::put_u32(b, kMapMagic);
    qz::put_u16(b + 4, impl->deviceWord);
    for (int k = 0; k < 5; ++k) {
        uint8_t* e = b + 6 + 8 * k;
        qz::put_u16(e, kStandardMap[k].id);
        qz::put_u16(e + 2, kStandardMap[k].first);
        qz::put_u16(e + 4, kStandardMap[k].count);
    }
}

void Simulator::setVersion(uint16_t type, uint16_t model, uint16_t build) {
    std::lock_guard<std::mutex> lock(impl->mu);
    impl->deviceWord = uint16_t((type & 0xF) << 12 | (model & 0xFFF));
    // Type 2, model 52, build 30 give the device word 0x2034 and the answer 0x2034001E.
    impl->versionAnswer = uint32_t(type & 0xF) << 28 | uint32_t(model & 0xFFF) << 16 | build;
    qz::put_u16(impl->mem.data() + 4, impl->deviceWord);
}

void Simulator::setVersionAnswer(uint32_t answer) {
    std::lock_guard<std::mutex> lock(impl->mu);
    // Leaves the device word in block 0 alone, but buildNumber reads this value, so it also
    // changes which commands are accepted. An answer of 5 counts as build 26, which refuses the
    // tax command.
    impl->versionAnswer = answer;
}

void Simulator::setVersionSilent(bool silent) {
    std::lock_guard<std::mutex> lock(impl->mu);
    impl->versionSilent = silent;
}

void Simulator::setTaxTable(const std::vector<uint8_t>& records) {
    std::lock_guard<std::mutex> lock(impl->mu);
    // Keeps whole records: of 50 bytes, 48 are stored.
    impl->taxTable.assign(records.begin(), records.begin() + (records.size() / 24) * 24);
}

int32_t Simulator::syncValue() const {
    std::lock_guard<std::mutex> lock(impl->mu);
    return impl->sync;
}

void Simulator::setSyncValue(int32_t value) {
    std::lock_guard<std::mutex> lock(impl->mu);
    impl->sync = value;
}

std::vector<uint16_t> Simulator::keys() const {
    std::lock_guard<std::mutex> lock(impl->mu);
    return impl->keys;
}

std::vector<uint8_t> Simulator::strings() const {
    std::lock_guard<std::mutex> lock(impl->mu);
    return impl->strings;
}

void Simulator::setKeyLog(const std::vector<uint8_t>& bytes) {
    std::lock_guard<std::mutex> lock(impl->mu);
    impl->keyLog = bytes;
}

void Simulator::setFremuAnswer(uint32_t arg1, uint32_t arg2) {
    std::lock_guard<std::mutex> lock(impl->mu);
    impl->fremu1 = arg1;
    impl->fremu2 = arg2;
}

std::vector<Request> Simulator::requests() const {
    std::lock_guard<std::mutex> lock(impl->mu);
    return impl->log;
}

void Simulator::clearRequests() {
    std::lock_guard<std::mutex> lock(impl->mu);
    impl->log.clear();
}

size_t Simulator::countRequests(uint8_t command) const {
    std::lock_guard<std::mutex> lock(impl->mu);
    return size_t(std::count_if(impl->log.begin(), impl->log.end(),
                                [command](const Request& r) { return r.command == command; }));
}

void Simulator::setRequestLogging(bool on) {
    std::lock_guard<std::mutex> lock(impl->mu);
    impl->logging = on;
    // Switching logging off also discards what was logged so far.
    if (!on) impl->log.clear();
}

void Simulator::injectFault(Fault fault, int times, uint32_t param) {
    if (times <= 0) return;
    std::lock_guard<std::mutex> lock(impl->mu);
    impl->faults.push_back({fault, times, param});
}

void Simulator::clearFaults() {
    std::lock_guard<std::mutex> lock(impl->mu);
    impl->faults.clear();
}

uint16_t Simulator::startDiscovery(uint16_t port, const std::string& line) {
    // There is one responder at a time; a new call replaces the old one, and if it then fails,
    // none is left running.
    impl->stopDiscovery();
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t alen = sizeof a;
    int wake = -1;
    // The eventfd is created last, so on failure the socket is the one thing to close.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &alen) != 0 || (wake = ::eventfd(0, EFD_CLOEXEC)) < 0) {
        ::close(fd);
        return 0;
    }
    impl->udpFd = fd;
    impl->udpWakeFd = wake;
    impl->discoveryLine = line;
    // The thread keeps a plain pointer to the Impl, which outlives it because the destructor joins
    // it through stop.
    impl->udpThread = std::thread([im = impl.get()] {
        uint8_t buf[2048];
        for (;;) {
            pollfd fds[2] = {{im->udpFd, POLLIN, 0}, {im->udpWakeFd, POLLIN, 0}};
            int rc = ::poll(fds, 2, -1);
            if (rc < 0 && errno == EINTR) continue;
            if (rc < 0 || (fds[1].revents & POLLIN)) return;
            sockaddr_in from{};
            socklen_t flen = sizeof from;
            ssize_t n = ::recvfrom(im->udpFd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &flen);
            // The datagram must be exactly the 21 bytes of the probe; a longer one that begins
            // with it gets no answer. A failed receive returns -1 and is skipped here too.
            if (n != ssize_t(kDiscoveryProbeSize) || std::memcmp(buf, kDiscoveryProbe, kDiscoveryProbeSize) != 0)
                continue;
            // Bound to 127.0.0.1, so the asker (and this answer) stays on loopback.
            ::sendto(im->udpFd, im->discoveryLine.data(), im->discoveryLine.size(), 0,
                     reinterpret_cast<sockaddr*>(&from), flen);
        }
    });
    return ntohs(a.sin_port);
}

}  // namespace termsim
