// The sealed datagram channel, through NetUdp on the loopback. A test socket plays the server: it
// sends a run of datagrams made from the input (raw bytes, datagrams sealed by the server's own
// code, sealed ones with a flipped bit or another session), and the server's independent opener
// says which must open. NetUdp must hand over exactly those bodies, in order, and accept nothing
// else: a refused datagram moves no counter. The other way, a body NetUdp seals is what the
// server's opener reads.
#include "engine/io/byte_pack.h"
#include "game/online/net_udp.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/server/sealed.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using test_server::Bytes;
using Clock = std::chrono::steady_clock;

int g_server = -1;
uint16_t g_server_port = 0;
test_server::SessionKeys g_keys;
const uint8_t END_BODY[] = {0xEE, 'e', 'n', 'd'}; // closes every run: NetUdp has read all before it

void open_server_socket() {
    g_server = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (g_server < 0 || ::bind(g_server, reinterpret_cast<sockaddr*>(&a), len) != 0 ||
        ::getsockname(g_server, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        std::perror("datagram_fuzz: socket");
        std::abort();
    }
    fcntl(g_server, F_SETFL, fcntl(g_server, F_GETFL) | O_NONBLOCK);
    g_server_port = ntohs(a.sin_port);
}

void send_to_client(uint16_t port, const Bytes& d) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    ::sendto(g_server, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
}

Bytes take_iv(fuzz::Input& in) {
    const auto b = in.bytes(test_server::IV_BYTES);
    Bytes iv(b.begin(), b.end());
    iv.resize(test_server::IV_BYTES, 0);
    return iv;
}

// A size up to a little past the largest datagram.
size_t take_length(fuzz::Input& in) {
    const size_t lo = in.u8();
    return (lo | size_t(in.u8()) << 8) % 1500;
}

// One datagram of the run, made from the input.
Bytes next_datagram(fuzz::Input& in, uint64_t last) {
    const uint8_t kind = in.u8() % 4;
    if (kind == 0) {
        const auto raw = in.bytes(take_length(in));
        return Bytes(raw.begin(), raw.end());
    }
    // Mostly ahead of the last one, some replays, and counter 0 (never valid).
    const int step = int(in.u8() % 8) - 2;
    const uint64_t counter = step < 0 && last < uint64_t(-step) ? 0 : last + uint64_t(int64_t(step));
    const Bytes iv = take_iv(in);
    const auto body = in.bytes(take_length(in));
    Bytes d = test_server::seal(g_keys, counter, iv, body);
    if (kind == 2 && !d.empty()) {
        const uint32_t at = in.u32();
        d[at % d.size()] ^= uint8_t(1u << (at >> 29));
    } else if (kind == 3) {
        engine::store_u32_le(d.data(), g_keys.session ^ (in.u32() | 1u));
    }
    return d;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silence_logs();
    open_server_socket();
    g_keys.session = 0x5EA1C0DE;
    for (size_t i = 0; i < g_keys.key.size(); ++i) g_keys.key[i] = uint8_t(i * 37 + 11);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    uint8_t drain[2048];
    while (::recv(g_server, drain, sizeof drain, 0) > 0) {
    }
    fuzz::Input in(data, size);
    orvel::NetUdp udp;
    const orvel::UdpSessionInfo info{
        .session = g_keys.session, .key = g_keys.key_hex(), .port = g_server_port};
    FUZZ_CHECK(udp.start("127.0.0.1", info) == orvel::NetUdp::StartStatus::Ok);

    // Server to client.
    const int count = in.u8() % 9;
    uint64_t last = 0;
    std::vector<Bytes> expected;
    for (int i = 0; i < count; ++i) {
        const Bytes d = next_datagram(in, last);
        send_to_client(udp.local_port(), d);
        const test_server::Opened opened = test_server::open(g_keys, last, d);
        if (opened.error != test_server::OpenError::None) continue;
        last = opened.counter;
        if (!opened.body.empty()) expected.push_back(opened.body);
    }
    send_to_client(udp.local_port(), test_server::seal(g_keys, last + 1, Bytes(16, 7), END_BODY));
    std::vector<std::vector<uint8_t>> got;
    const auto until = Clock::now() + std::chrono::seconds(2);
    while ((got.empty() || got.back() != Bytes(std::begin(END_BODY), std::end(END_BODY))) &&
           Clock::now() < until) {
        for (auto& b : udp.receive()) got.push_back(std::move(b));
        if (got.empty() || got.back() != Bytes(std::begin(END_BODY), std::end(END_BODY)))
            std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
    FUZZ_CHECK(!got.empty());
    got.pop_back();
    FUZZ_CHECK(got == expected);
    FUZZ_CHECK(udp.last_in() == last + 1);

    // Client to server: what NetUdp seals, the server opens to the same body and counter.
    const auto body = in.rest();
    const uint64_t counter = udp.next_out();
    udp.send(body);
    if (body.size() > orvel::NetUdp::MAX_BODY) {
        FUZZ_CHECK(udp.next_out() == counter);
        return 0;
    }
    FUZZ_CHECK(udp.next_out() == counter + 1);
    Bytes datagram(2048);
    ssize_t n = -1;
    const auto wait = Clock::now() + std::chrono::seconds(2);
    while ((n = ::recv(g_server, datagram.data(), datagram.size(), 0)) < 0 && Clock::now() < wait)
        std::this_thread::sleep_for(std::chrono::microseconds(20));
    FUZZ_CHECK(n > 0);
    datagram.resize(size_t(n));
    const test_server::Opened opened = test_server::open(g_keys, counter - 1, datagram);
    FUZZ_CHECK(opened.error == test_server::OpenError::None);
    FUZZ_CHECK(opened.counter == counter);
    FUZZ_CHECK(std::equal(opened.body.begin(), opened.body.end(), body.begin(), body.end()));
    return 0;
}
