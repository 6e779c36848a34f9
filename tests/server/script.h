// Script files for the test server: a JSON list of timed messages and reactions, so that a match
// can be played against the client by hand (the orvel_test_server executable) or in a test.
//
// Each entry of the list is an object:
//   "on"        the client message type that starts it ("hello" when absent; "udp:input" and
//               "udp:keepalive" for datagrams). It starts again every time such a message comes.
//   "at"        seconds after that message (0 when absent).
//   "every"     repeat period in seconds, with "for" (seconds, the default 60) how long; once when
//               absent.
//   "replace"   true: the built-in reaction to the type does not run (the default is to run it
//               first, then the entry).
//   "send"      one message (an object) or a list of them, sent as JSON text. The exact strings
//               "$id", "$name" and "$lobby" anywhere inside stand for the player's id, name and
//               lobby id.
//   "binary"    a body in hexadecimal, sent by datagram ("via": "ws" for a binary message).
//   "snapshots" a stream of snapshots (below), by datagram or ("via": "ws") binary message.
//   "close"     [code, reason]: closes the connection (after the sends).
// A snapshot stream: {"every": seconds (0.05), "for": seconds (60), "via": "udp" or "ws",
//   "soldiers": [...]} where each soldier is {"id", "path": [[t, x, y, z], ...] with t in seconds
//   from the stream's start, "loop": true to run the path again and again, "from" / "until"
//   (seconds: the soldier is in the snapshots only in between), "yaw" (radians; when absent the
//   soldier faces where it walks), "pitch", "crouch" (0..1), "lean" (m), "flags", "weapon" and
//   "back" (weapon ids or wire numbers)}. Positions are interpolated along the path; a soldier
//   stands at the first and last points before and after it. This is playback, not simulation.
//
// Times run on the server's clock, so a fake clock steps a script exactly.
#pragma once

#include "tests/server/test_server.h"

#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace test_server {

struct ScriptSoldier {
    uint32_t id = 0;
    std::vector<std::array<double, 4>> path = {}; // t, x, y, z; t rising
    bool loop = false;
    double from = 0.0;
    double until = std::numeric_limits<double>::infinity();
    std::optional<double> yaw = {};
    double pitch = 0.0, crouch = 0.0, lean = 0.0;
    uint8_t flags = 0;
    Json weapon = {}; // an id or a wire number; null: 0
    Json back = {};
};

struct ScriptStream {
    double every = 0.05;
    double duration = 60.0;
    Channel via = Channel::Udp;
    std::vector<ScriptSoldier> soldiers = {};
};

struct ScriptEntry {
    std::string on = "hello";
    double at = 0.0;
    double every = 0.0; // 0: once
    double duration = 60.0;
    bool replace = false;
    std::vector<Json> send = {};
    Bytes binary = {};
    Channel binary_via = Channel::Udp;
    std::optional<ScriptStream> snapshots = {};
    std::optional<std::pair<int, std::string>> close = {};
};

struct Script {
    std::vector<ScriptEntry> entries = {};
};

// Nothing, with error naming the entry and the field, when the text is not a valid script.
std::optional<Script> parse_script(std::string_view text, std::string& error);
std::optional<Script> load_script(const std::string& path, std::string& error);

// Installs the script's reactions on the server (replacing those of the types it names).
void play_script(TestServer& server, const Script& script);

// Where a soldier is t seconds after its stream started, in the server's wire numbering.
SoldierState soldier_at(const ScriptSoldier& s, double t, const ServerState& state);

} // namespace test_server
