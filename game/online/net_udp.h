// NetUdp: the sealed datagram channel of one session with the game server, and the binary bodies
// it carries (input commands out; snapshots, acknowledgements and keepalives in).
//
// Datagram (both directions, integers little-endian):
//   session u32 | counter u64 | IV 16 | AES-128-CBC(body + PKCS#7 padding) 16*n | tag 16
// The tag is the first 16 bytes of HMAC-SHA256 over everything before it. The receiver checks,
// in this order, the size (60..1400, size - 44 a multiple of 16), the session, the tag (in constant
// time, before anything is decrypted), the counter (strictly above the last one accepted, so
// replays and overtaken datagrams are dropped), and the last padding byte (1..16, no longer than
// the plaintext). Anything that fails is dropped without a trace.
//
// Glossary: "body" is the plaintext a datagram carries (its first byte is the kind); "datagram"
// is the sealed bytes on the wire. Kind numbers are reused in the two directions.
//
// Net owns one NetUdp (started on the welcome, stopped whenever the connection ends) and one
// UdpWatch (keepalives and the silence warning), and polls both once per display update.
// Threading: main thread only. Nothing throws.
#pragma once

#include "engine/net/crypto.h"
#include "engine/net/udp_socket.h"
#include "game/player/input_command.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvel {

// The "udp" record of the welcome message: the only source of the channel's parameters.
struct UdpSessionInfo {
    int64_t session = 0; // written into every datagram; valid range 1..2^32-1, 0 = none given
    std::string key;     // 96 hexadecimal characters: 16 bytes AES key, then 32 bytes HMAC key
    int64_t port = 0;    // the server's UDP port, 1..65535 (Net supplies its default when absent)
};

// The server's answer to one command (body kind 3). Units converted from the wire.
struct AckPacket {
    uint8_t epoch = 0; // low 8 bits of the spawn epoch of the acknowledged command
    uint32_t seq = 0;  // the acknowledged command number
    float pos[3] = {}; // metres
    float vel[3] = {}; // metres per second
};

// One soldier of a snapshot, still in wire numbering for the weapons (Net maps them to ids).
struct SnapshotEntry {
    uint32_t id = 0;
    float pos[3] = {};       // metres
    float yaw = 0.f;         // radians, in [-pi, pi)
    float pitch = 0.f;       // radians
    float crouch = 0.f;      // 0 standing .. 1 fully crouched
    float vel_x = 0.f;       // metres per second
    float vel_z = 0.f;       // metres per second
    uint8_t weapon = 0;      // wire number of the held weapon
    uint8_t flags = 0;       // raw flag bits
    float lean = 0.f;        // metres, sideways
    uint8_t back_weapon = 0; // wire number of the weapon carried on the back
};

// The server's view of the other soldiers (body kind 1).
struct SnapshotPacket {
    uint32_t server_ms = 0; // the server's time of the snapshot, milliseconds
    std::vector<SnapshotEntry> entries;
    // The count promised more entries than the body holds: `entries` is empty, but the server
    // time is good (the receiver's clock estimate still takes it).
    bool entries_cut = false;
};

// The two session keys and the sealing and opening of datagrams, without any socket: NetUdp uses
// it, and so can a test server. Keys are wiped when cleared, re-keyed or destroyed.
class DatagramSeal {
public:
    // Takes the 48-byte session key (bytes 0-15 AES, 16-47 HMAC); false (and no key) otherwise.
    bool set_key(std::span<const uint8_t> key);
    void clear();
    bool has_key() const { return _aes.has_key() && _mac.has_key(); }

    // The sealed datagram of body under this IV (16 bytes); empty when the body is too large for
    // one datagram (more than MAX_BODY bytes), the IV has the wrong size or there is no key.
    std::vector<uint8_t> seal(uint32_t session, uint64_t counter, std::span<const uint8_t> iv,
                              std::span<const uint8_t> body);

    struct Opened {
        uint64_t counter = 0;
        std::vector<uint8_t> body; // may be empty (an authenticated datagram with no content)
    };
    // Opens a datagram of this session whose counter must exceed last_counter; nothing when any
    // check fails. The caller advances its last counter to Opened::counter.
    std::optional<Opened> open(std::span<const uint8_t> datagram, uint32_t session, uint64_t last_counter);

private:
    engine::crypto::Aes128Cbc _aes;
    engine::crypto::HmacSha256 _mac;
};

class NetUdp {
public:
    static constexpr size_t HEADER = 12; // session + counter
    static constexpr size_t IV_SIZE = 16;
    static constexpr size_t TAG = 16;
    static constexpr size_t MIN_PACKET = HEADER + IV_SIZE + 16 + TAG; // 60: one cipher block
    static constexpr size_t MAX_PACKET = 1400; // largest datagram the receiver looks at
    // With the block rule the largest datagram that opens is 1388 bytes: 84 blocks, 1343 body bytes.
    static constexpr size_t MAX_BODY = (MAX_PACKET - HEADER - IV_SIZE - TAG) / 16 * 16 - 1;
    static constexpr size_t KEY_SIZE = 48;
    static constexpr size_t COMMAND_LEN = 17;
    // The most commands one InputPacket can carry and still fit a datagram.
    static constexpr size_t MAX_COMMANDS = (MAX_BODY - 2) / COMMAND_LEN;

    // Body kinds.
    static constexpr uint8_t CLIENT_INPUT = 3;
    static constexpr uint8_t CLIENT_KEEPALIVE = 2;
    static constexpr uint8_t SERVER_SNAPSHOT = 1;
    static constexpr uint8_t SERVER_KEEPALIVE = 2;
    static constexpr uint8_t SERVER_ACK = 3;

    static constexpr size_t ACK_LEN = 26;
    static constexpr size_t SNAPSHOT_HEADER = 10;
    static constexpr size_t SNAPSHOT_ENTRY = 21;

    enum class StartStatus {
        Ok,
        InvalidData,   // session outside 1..2^32-1, key not 48 bytes of hex, port outside 1..65535
        CannotResolve, // no address for the host
        SocketError,   // the system refused the socket; see error_text()
    };

    NetUdp() = default;
    ~NetUdp();
    NetUdp(const NetUdp&) = delete;
    NetUdp& operator=(const NetUdp&) = delete;

    // Takes the session and keys, resets the counters and connects the socket to host (a name or
    // an IP literal; resolving a name blocks). On any failure the channel stays stopped.
    StartStatus start(std::string_view host, const UdpSessionInfo& info);
    // Closes the socket, wipes the keys and sets the session to 0.
    void stop();
    bool is_started() const { return _session != 0; }
    uint32_t session() const { return _session; }
    // Why the last start failed with SocketError (system text; never any key material).
    const std::string& error_text() const { return _error; }

    // Seals body into one datagram and sends it. No-op while stopped; a body over MAX_BODY bytes
    // or a send the system refuses is lost (datagrams are never retried).
    void send(std::span<const uint8_t> body);
    // The non-empty bodies of every datagram waiting now that opened, in arrival order.
    std::vector<std::vector<uint8_t>> receive();

    // Counter of the next datagram sent (1 after every start) and the last one accepted (0).
    uint64_t next_out() const { return _next_out; }
    uint64_t last_in() const { return _last_in; }
    uint16_t local_port() const { return _socket.local_port(); }

    // The InputPacket body: kind 3, count, then COMMAND_LEN bytes per command in the given order.
    // More than MAX_COMMANDS commands cannot travel in one datagram: only the newest (last)
    // MAX_COMMANDS are encoded.
    static std::vector<uint8_t> encode_commands(std::span<const InputCommand> commands);
    // Encodes one command into out (COMMAND_LEN bytes), at the precision quantise() gives.
    static void encode_command(const InputCommand& command, uint8_t* out);

    // Decoders for the server's bodies; nothing when the body is of another kind or too short for
    // its header, or (ack) a position is not finite. A snapshot whose count promises more entries
    // than it holds comes back with its server time, no entries and entries_cut set.
    static std::optional<AckPacket> decode_ack(std::span<const uint8_t> body);
    static std::optional<SnapshotPacket> decode_snapshot(std::span<const uint8_t> body);

private:
    engine::UdpSocket _socket;
    DatagramSeal _seal;
    uint32_t _session = 0;
    uint64_t _next_out = 1;
    uint64_t _last_in = 0;
    std::string _error;
};

// Keepalives and the silence warning of the channel: Net's per-update UDP work, kept apart from
// Net so it can be driven by a fake clock. One instance per Net, kept across sessions.
class UdpWatch {
public:
    static constexpr int UDP_UNANSWERED = 6; // keepalives without an answer before the warning
    static constexpr double KEEPALIVE_MS = 1000.0;

    struct Result {
        std::vector<std::vector<uint8_t>> match_bodies; // snapshots and acks, in arrival order
        bool heard = false;                             // at least one datagram from the server opened
        bool warning_lowered = false; // the warning was up and a datagram was heard: clear last_error
                                      // when it still holds the warning text (no signal)
        bool warning_raised = false;  // set last_error to the warning and emit failed("udp", text)
        int keepalives_heard = 0;     // server keepalives among what opened (the debug print counts them)
        bool keepalive_sent = false;  // a keepalive went out in this poll
    };

    // One display update: drains the channel, then sends a keepalive when one is due.
    // now_ms is the monotonic clock. Does nothing while the channel is stopped.
    Result poll(NetUdp& udp, double now_ms);
    // The welcome handler's reset before the channel starts: count 0, warning lowered. The
    // keepalive time carries over.
    void reset_session();

    int unanswered() const { return _unanswered; }
    bool warned() const { return _warned; }

private:
    int _unanswered = 0;
    double _keepalive_at = 0.0; // 0 at program start: the first poll sends a keepalive
    bool _warned = false;
};

} // namespace orvel
