// Writes the seeds that come from the program itself into OUT/<target>/: the settings file Game
// saves, the sound cache of this build's clips, datagrams sealed by the server's code around the
// bodies it sends, the share codes Game makes, images the engine writes. They are made anew for
// every run because they follow the build (the sound cache holds this build's recipe digest).
//   fuzz_make_seeds OUT
#include "engine/io/byte_pack.h"
#include "engine/render/image.h"
#include "game/sfx/sfx_cache.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/game/core/fake_platform.h"
#include "tests/server/bodies.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stb/stb_image_write.h>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using test_server::Bytes;

fs::path g_out;

void write(const std::string& target, const std::string& name, std::string_view bytes) {
    const fs::path dir = g_out / target;
    fs::create_directories(dir);
    std::ofstream(dir / name, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

void write(const std::string& target, const std::string& name, std::span<const uint8_t> bytes) {
    write(target, name, fuzz::as_text(bytes));
}

std::string read(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

void settings_and_codes() {
    TempDir tmp;
    FakeDevice device;
    device.dir = tmp.path;
    auto game = make_game(device);
    game->load_settings();
    game->save_settings();
    write("settings", "defaults.cfg", read(tmp.path + "/settings.cfg"));
    write("crosshair_code", "defaults", game->crosshair_code());

    game->fov = 104.5;
    game->net_name = "Zoë \"ace\" \\ 名前";
    game->crosshair_style = orvel::CrosshairStyle::CROSS_AND_CIRCLE;
    game->ch_color = 8;
    game->ch_custom = engine::Color(0.2f, 0.6f, 0.9f, 1.0f);
    game->ch_opacity = 0.37;
    game->touch_layout.set("fire", engine::Array{0.9, 0.7, 1.0, false, 1.0, 0});
    game->rebind("jump", orvel::Binding::key(engine::Key::J));
    game->rebind("fire", orvel::Binding::mouse(2));
    game->save_settings();
    write("settings", "changed.cfg", read(tmp.path + "/settings.cfg"));
    write("crosshair_code", "changed", "  " + game->crosshair_code() + "\n");
}

void sound_cache() {
    write("sound_cache", "sounds.cache", orvel::sound_cache::encode(orvel::synth::synthesize_all()));
}

test_server::SessionKeys fuzz_keys() {
    test_server::SessionKeys keys;
    keys.session = 0x5EA1C0DE; // as datagram_fuzz.cpp has them
    for (size_t i = 0; i < keys.key.size(); ++i) keys.key[i] = uint8_t(i * 37 + 11);
    return keys;
}

std::vector<Bytes> server_bodies() {
    test_server::AckOut ack;
    ack.epoch = 3;
    ack.seq = 1234;
    ack.pos[0] = 1.5f, ack.pos[1] = 0.1f, ack.pos[2] = -35.25f;
    ack.vel[0] = 4.5, ack.vel[2] = -2.25;
    std::vector<test_server::SoldierState> soldiers(3);
    for (size_t i = 0; i < soldiers.size(); ++i) {
        soldiers[i].id = 2000000001 + uint32_t(i);
        soldiers[i].pos[0] = -15.0 + 3.0 * double(i);
        soldiers[i].pos[2] = 12.0;
        soldiers[i].yaw = 0.7 * double(i) - 3.0;
        soldiers[i].pitch = -0.2;
        soldiers[i].crouch = 0.5;
        soldiers[i].vel_x = 3.5;
        soldiers[i].weapon = uint8_t(4 + i);
        soldiers[i].flags = test_server::FLAG_AIMING | test_server::FLAG_HEAVY;
        soldiers[i].lean = -0.3;
        soldiers[i].back_weapon = 1;
    }
    std::vector<test_server::SoldierState> crowd(test_server::MAX_ENTRIES_PER_DATAGRAM, soldiers[1]);
    return {test_server::encode_ack(ack), test_server::encode_snapshot(81234, soldiers),
            test_server::encode_snapshot(90000, crowd), test_server::encode_snapshot(5, {}),
            Bytes{test_server::SERVER_KEEPALIVE}};
}

void datagrams() {
    const std::vector<Bytes> bodies = server_bodies();
    for (size_t i = 0; i < bodies.size(); ++i) write("datagram_body", "body_" + std::to_string(i), bodies[i]);

    // datagram_fuzz.cpp's fields: a count, then per datagram its kind, counter step, IV and body.
    const Bytes iv(16, 0x5A);
    auto run = [&](std::initializer_list<int> kinds, std::span<const uint8_t> tail) {
        Bytes in{uint8_t(kinds.size())};
        size_t b = 0;
        for (int kind : kinds) {
            const Bytes& body = bodies[b++ % bodies.size()];
            in.push_back(uint8_t(kind));
            if (kind == 0) {
                const Bytes sealed = test_server::seal(fuzz_keys(), b, iv, body);
                in.push_back(uint8_t(sealed.size()));
                in.push_back(uint8_t(sealed.size() >> 8));
                in.insert(in.end(), sealed.begin(), sealed.end());
                continue;
            }
            in.push_back(3); // one ahead of the last counter
            in.insert(in.end(), iv.begin(), iv.end());
            in.push_back(uint8_t(body.size()));
            in.push_back(uint8_t(body.size() >> 8));
            in.insert(in.end(), body.begin(), body.end());
            if (kind >= 2) in.insert(in.end(), {0x21, 0x43, 0x65, 0x87});
        }
        in.insert(in.end(), tail.begin(), tail.end());
        return in;
    };
    const uint8_t keepalive[] = {2};
    const uint8_t input[] = {3, 1, 1, 0, 0, 0, 0x10, 0x27, 0, 127, 0, 0, 0, 0, 1, 4, 0, 1, 0};
    write("datagram", "acks_and_snapshots", run({1, 1, 1, 1, 1}, keepalive));
    write("datagram", "damaged", run({1, 2, 1, 3, 1}, input));
    write("datagram", "raw_sealed", run({0, 0, 1}, {}));
}

void images() {
    engine::Image rgba(23, 17, engine::ImageFormat::RGBA8);
    for (int y = 0; y < rgba.height(); ++y)
        for (int x = 0; x < rgba.width(); ++x)
            rgba.set_pixel_rgba8(x, y, uint8_t(x * 11), uint8_t(y * 15), uint8_t(x ^ y), uint8_t(x * y));
    const fs::path dir = g_out / "image";
    fs::create_directories(dir);
    rgba.save_png((dir / "rgba.png").string());
    rgba.converted(engine::ImageFormat::RGB8).save_png((dir / "rgb.png").string());
    std::string jpeg;
    stbi_write_jpg_to_func(
        [](void* ctx, void* d, int n) {
            static_cast<std::string*>(ctx)->append(static_cast<char*>(d), size_t(n));
        },
        &jpeg, rgba.width(), rgba.height(), 4, rgba.data().data(), 80);
    write("image", "rgba.jpg", jpeg);
}

} // namespace

// match_client_fuzz.cpp's runs: the spawn's epoch and seed, then one operation byte per step with
// its fields (the operations are numbered there).
class MatchRun {
public:
    MatchRun(uint8_t epoch, uint32_t seed) {
        _in.push_back(epoch);
        u32(seed);
    }
    MatchRun& body(std::span<const uint8_t> b, bool by_message = false) {
        _in.push_back(by_message ? 0x80 : 0);
        _in.push_back(uint8_t(b.size()));
        _in.push_back(uint8_t(b.size() >> 8));
        _in.insert(_in.end(), b.begin(), b.end());
        return *this;
    }
    // Soldiers by who (0 the remote player, 1 the team-mate, 2 the local player, 3 a bot) at x, z
    // (metres), walking at vx (quarters of a metre per second), with entry flags.
    struct Soldier {
        uint8_t who = 0;
        int16_t x_cm = 0, z_cm = 0;
        int8_t vx = 0;
        uint8_t flags = 0;
    };
    MatchRun& snapshot(std::initializer_list<Soldier> soldiers, int jitter_ms = 0) {
        _in.push_back(1);
        _in.push_back(uint8_t(soldiers.size()));
        u32(uint32_t(jitter_ms + 2000));
        for (const Soldier& s : soldiers) {
            _in.push_back(s.who);
            Bytes e(17, 0);
            engine::store_u16_le(e.data(), uint16_t(s.x_cm));
            engine::store_u16_le(e.data() + 4, uint16_t(s.z_cm));
            e[7] = 0x40; // a quarter turn
            e[11] = uint8_t(s.vx);
            e[13] = 1; // the second weapon of the welcome's list
            e[14] = s.flags;
            _in.insert(_in.end(), e.begin(), e.end());
        }
        return *this;
    }
    // An acknowledgement of the newest command, off by dx centimetres.
    MatchRun& ack(int16_t dx_cm, bool by_message = false) {
        _in.push_back(by_message ? 0x83 : 3);
        _in.push_back(1); // this life's epoch
        _in.push_back(0); // the newest command
        _in.push_back(1); // centimetres
        for (int k = 0; k < 3; ++k) {
            u32(uint16_t(k == 0 ? dx_cm : 0));
            u32(0);
        }
        return *this;
    }
    MatchRun& message(uint8_t type, std::string_view fields) {
        _in.push_back(4);
        _in.push_back(type);
        _in.insert(_in.end(), fields.begin(), fields.end());
        _in.push_back(0);
        return *this;
    }
    MatchRun& later(uint8_t half_ms) {
        _in.insert(_in.end(), {5, half_ms});
        return *this;
    }
    MatchRun& walk(uint8_t steps, bool jump = false) {
        _in.insert(_in.end(), {6, 2, uint8_t(jump), uint8_t(steps - 1)});
        return *this;
    }
    MatchRun& settle() {
        _in.push_back(7);
        return *this;
    }
    const Bytes& bytes() const { return _in; }

private:
    void u32(uint32_t v) {
        for (int i = 0; i < 4; ++i) _in.push_back(uint8_t(v >> (8 * i)));
    }
    Bytes _in;
};

void match_runs() {
    MatchRun bodies(1, 12345);
    for (const Bytes& b : server_bodies()) bodies.body(b).body(b, true);
    write("match_client", "server_bodies", bodies.settle().bytes());

    MatchRun walk(44, 7);
    for (int k = 0; k < 6; ++k) {
        const auto x = int16_t(-300 + 40 * k);
        walk.snapshot({{0, x, -800, 4}, {1, int16_t(400 - 20 * k), -600, -2, 4}, {3, 0, -2000, 0, 32}},
                      50 * k)
            .walk(3)
            .later(25)
            .settle();
    }
    walk.ack(50).walk(2, true).ack(200, true).later(100).later(200).settle();
    write("match_client", "walk_and_corrections", walk.bytes());

    MatchRun events(3, 0xFFFFFFFF);
    events.snapshot({{0, 0, -400}, {3, 200, -500, 0, 32}})
        .later(10)
        .settle()
        .message(5, R"({"id":8,"w":"rifle","from":[0,1.4,-4],"to":[0.5,1.2,-6.1]})")
        .message(6, R"({"id":2000000001,"heavy":true})")
        .message(7, R"({"w":"shotgun","pos":[1,0,-3]})")
        .message(8, R"({"pos":[2,0,-2]})")
        .message(2, R"({"killed":true,"head":true})")
        .message(1, R"({"victim":8,"killer":1,"head":true})")
        .later(50)
        .settle()
        .message(0, R"({"pos":[1,0.1,2],"yaw":1.5,"epoch":4,"max_hp":100,"hp":80,"seed":-1,"gun":"smg"})")
        .walk(4)
        .ack(-30)
        .settle();
    write("match_client", "events_and_respawn", events.bytes());
}

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_make_seeds OUT\n");
        return 2;
    }
    fuzz::silence_logs();
    g_out = argv[1];
    settings_and_codes();
    sound_cache();
    datagrams();
    match_runs();
    images();
    std::printf("make_seeds: seeds written to %s\n", g_out.c_str());
    return 0;
}
