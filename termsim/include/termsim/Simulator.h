#pragma once
// A terminal simulator: speaks the terminal's side of the framed TCP protocol
// on 127.0.0.1, with a memory of 4096 blocks, a request log and fault
// injection for tests. Written from the terminal's point of view: it shares no
// request building or reply checking with the protocol library.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace termsim {

constexpr uint32_t kBlockSize = 256;
constexpr uint32_t kBlockCount = 4096;
// Argument 1 of the status reply to a request the terminal does not carry out
// (blocks out of range, a payload that disagrees with its count, an unknown
// command). Never equal to a block count.
constexpr uint32_t kStatusRefused = 0xFFFFFFFF;

struct Request {
    uint8_t command = 0;
    std::vector<uint32_t> args;
    std::vector<uint8_t> payload;
};

enum class Fault {
    None,        // answer normally; lets requests through ahead of a later fault
    NoReply,     // read the request, answer nothing (connection kept)
    ShortReply,  // answer `param` bytes of a valid reply (default 10)
    BadMagic,
    BadLength,  // length field off by one
    BadCrc,
    StatusTwoArgs,    // a 0xAC reply with two arguments
    WrongBlockCount,  // a 0xC2 reply with argument 1 = count + 1 and matching data
    Refuse,           // a status reply whose argument 1 is `param`
    Delay,            // answer correctly after `param` milliseconds
    DropConnection,   // close the connection without answering
};

class Simulator {
public:
    // Memory erased to 0xFF, the standard memory map in block 0 and a terminal
    // of type 2, model 52, build 30.
    Simulator();
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // Listens on 127.0.0.1; port 0 takes an ephemeral one. Returns the port, 0 on failure.
    uint16_t start(uint16_t port = 0);
    void stop();
    uint16_t port() const;
    // At most maxConnections at once (default 64): one more makes the
    // connection idle longest go. A connection that completes no request
    // within idleTimeoutMs (default 60000) of its last one is closed, however
    // many bytes it sends meanwhile. Applies to waits begun later.
    void setConnectionLimits(int maxConnections, uint32_t idleTimeoutMs);

    // --- memory (byte offsets: block * 256 + byte) ------------------------
    std::vector<uint8_t> read(uint32_t offset, uint32_t length) const;
    void write(uint32_t offset, const void* data, uint32_t length);
    void fill(uint32_t offset, uint32_t length, uint8_t value);
    std::vector<uint8_t> block(uint32_t n) const { return read(n * kBlockSize, kBlockSize); }
    // Writes the standard memory map (5 regions) with the current device word.
    void writeStandardMap();

    // --- identity ---------------------------------------------------------
    // Sets the device word in block 0 and the version answer
    // (type << 28 | model << 16 | build).
    void setVersion(uint16_t type, uint16_t model, uint16_t build);
    // The raw argument 1 of the CMD_VERSION reply (e.g. below 65536 for old firmware).
    void setVersionAnswer(uint32_t answer);
    // No reply at all to CMD_VERSION.
    void setVersionSilent(bool silent);

    // --- tax table of the tax command (firmware builds from 28) ---------
    void setTaxTable(const std::vector<uint8_t>& records);  // count = size / 24

    // --- keys, sync, key log, fiscal-register emulation -----------------
    int32_t syncValue() const;
    void setSyncValue(int32_t value);
    std::vector<uint16_t> keys() const;                 // keys received, in order
    std::vector<uint8_t> strings() const;               // bytes of CMD_SEND_STRING, concatenated
    void setKeyLog(const std::vector<uint8_t>& bytes);  // sent back by CMD_GET_KEYLOG (1000 bytes default)
    // Arguments of the reply to every CMD_FREMU request.
    void setFremuAnswer(uint32_t arg1, uint32_t arg2 = 0);

    // --- request log ------------------------------------------------------
    // Every well-formed request frame, in arrival order. Frames the terminal
    // throws away (wrong magic, length or CRC) end their connection unlogged.
    std::vector<Request> requests() const;
    void clearRequests();
    // How many logged requests carry this command.
    size_t countRequests(uint8_t command) const;

    // Keeps no request log when off (a long manual run would grow it forever).
    void setRequestLogging(bool on);

    // --- faults: apply to the next `times` requests (of any connection) ----
    // Faults queue up in the order injected; every well-formed request takes one.
    // Refuse and DropConnection leave the request undone; the others carry it
    // out and then spoil, delay or withhold the reply, as a lost reply would.
    void injectFault(Fault fault, int times = 1, uint32_t param = 0);
    void clearFaults();

    // --- UDP discovery responder on 127.0.0.1 -------------------------------
    // Answers each datagram "Are You Vostrel POS?\n" with `line` (which must end in LF).
    // Returns the bound port, 0 on failure. port 0 takes an ephemeral one.
    uint16_t startDiscovery(uint16_t port, const std::string& line);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

// Fills the memory with a realistic demo terminal: goods with Russian names
// (Windows-1251), departments, taxes, cashiers, job titles, organisation data,
// receipt texts, operator settings, registration records and several shifts
// with their journal operations, the journal ring wrapped.
void loadDemoImage(Simulator& sim);

}  // namespace termsim
