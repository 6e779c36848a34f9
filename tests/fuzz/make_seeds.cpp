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

// Set by main before the first writer runs; every seed path starts from it.
fs::path g_out;

// Makes the target's folder first, since ofstream creates no directories. A seed of the same name
// is replaced.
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

// Both saves go to the same settings.cfg, so the defaults must be copied out before the changed
// values are saved over them.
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
    // Quotes, a backslash and multi-byte letters give the settings writer and reader text that is
    // not plain ASCII.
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
    // The blanks and the newline are part of the seed, so the target also starts from a code with
    // whitespace around it.
    write("crosshair_code", "changed", "  " + game->crosshair_code() + "\n");
}

void sound_cache() {
    write("sound_cache", "sounds.cache", orvel::sound_cache::encode(orvel::synth::synthesize_all()));
}

// Must stay equal to the keys datagram_fuzz.cpp sets up: the kind 0 seeds carry finished datagrams
// sealed here, which would not open there under another key or session. Key bytes wrap at 256, so
// byte 7 is 270 - 256 = 14.
test_server::SessionKeys fuzz_keys() {
    test_server::SessionKeys keys;
    keys.session = 0x5EA1C0DE; // as datagram_fuzz.cpp has them
    for (size_t i = 0; i < keys.key.size(); ++i) keys.key[i] = uint8_t(i * 37 + 11);
    return keys;
}

// The order matters: run() takes bodies from the front, and the index becomes the file name body_0
// to body_4.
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
    // A snapshot with as many entries as one datagram may hold, all copies of the second soldier
    // and so all with the same id.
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
    // Writes the fields in the order the target's next_datagram() reads them; a change there must
    // be made here too. The target takes the count modulo 9, so a run holds at most 8 kinds, and
    // lengths modulo 1500, so a longer body would shift every field after it.
    auto run = [&](std::initializer_list<int> kinds, std::span<const uint8_t> tail) {
        Bytes in{uint8_t(kinds.size())};
        size_t b = 0;
        for (int kind : kinds) {
            const Bytes& body = bodies[b++ % bodies.size()];
            in.push_back(uint8_t(kind));
            if (kind == 0) {
                // b has already moved on, so the first datagram is sealed with counter 1, not with
                // 0, which is never valid. In raw_sealed the two raw ones carry 1 and 2, and the
                // last, sealed by the target, gets 3.
                const Bytes sealed = test_server::seal(fuzz_keys(), b, iv, body);
                in.push_back(uint8_t(sealed.size()));
                in.push_back(uint8_t(sealed.size() >> 8));
                in.insert(in.end(), sealed.begin(), sealed.end());
                continue;
            }
            // The target computes 3 % 8 - 2 = 1. A refused datagram leaves the last counter alone,
            // so the next one uses the same number again.
            in.push_back(3); // one ahead of the last counter
            in.insert(in.end(), iv.begin(), iv.end());
            in.push_back(uint8_t(body.size()));
            in.push_back(uint8_t(body.size() >> 8));
            in.insert(in.end(), body.begin(), body.end());
            // Read as 0x87654321, low byte first. Kind 2 picks the byte by the remainder of the
            // datagram's size and flips bit 4, the top three bits of the number; kind 3 XORs it
            // into the session, which then no longer matches.
            if (kind >= 2) in.insert(in.end(), {0x21, 0x43, 0x65, 0x87});
        }
        // What is left after the run is the body the target sends from client to server.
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
    // save_png is given a path and does not go through write(), so the folder is made here.
    const fs::path dir = g_out / "image";
    fs::create_directories(dir);
    rgba.save_png((dir / "rgba.png").string());
    rgba.converted(engine::ImageFormat::RGB8).save_png((dir / "rgb.png").string());
    std::string jpeg;
    // stb hands the file over in pieces, so the callback appends each one. JPEG has no alpha: the
    // fourth channel is skipped.
    stbi_write_jpg_to_func(
        [](void* ctx, void* d, int n) {
            static_cast<std::string*>(ctx)->append(static_cast<char*>(d), size_t(n));
        },
        &jpeg, rgba.width(), rgba.height(), 4, rgba.data().data(), 80);
    write("image", "rgba.jpg", jpeg);
}

} // namespace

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
    images();
    std::printf("make_seeds: seeds written to %s\n", g_out.c_str());
    return 0;
}
