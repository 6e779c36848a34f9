// A Weapon held as the player holds it, for the suites of its actions: a Game with an account to
// take the starting loadout from, the weapon under a view camera in a tree, a clock of animate
// time, and optionally the real Sfx with a log of what it played.
//
// Every update animates the weapon first (its timelines move only then) and then steps the tree,
// as the player's display update does; `clock` is the animate time at the end of the last update,
// which is when the signals and sounds of that update are stamped.
#pragma once

#include "engine/audio/audio_player.h"
#include "engine/audio/audio_server.h"
#include "game/core/game.h"
#include "game/sfx/sfx.h"
#include "tests/game/core/fake_platform.h"
#include "tests/game/player/weapon_test_util.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace weapon_test {

// Updates of 1/120 s: every timeline's moment falls within one, and none of them is a whole
// number of updates, which keeps the tests honest about what happens inside an update.
constexpr double DT = 1.0 / 120.0;

// What Sfx played: the sound's name, its volume, the animate time of the update it played in.
struct Heard {
    std::string sound;
    float db = 0;
    double at = 0;
};

struct Armed {
    FakeDevice dev;
    std::unique_ptr<orvel::Game> game;
    engine::SceneTree tree;
    std::optional<engine::AudioServer> audio;
    orvel::Sfx* sfx = nullptr;
    engine::Camera3D* camera = nullptr;
    orvel::Weapon* weapon = nullptr;
    double clock = 0;
    std::vector<Heard> heard;
    int seen = 0; // the next pooled player to read

    // account: what the player owns and equips, set before the weapon enters the tree.
    explicit Armed(const std::function<void(orvel::Game&)>& account = {}, bool sounds = false) {
        engine::set_log_sink([](engine::LogLevel, std::string_view) {});
        game = make_game(dev);
        if (account) account(*game);
        if (sounds) {
            audio.emplace(engine::AudioServerDesc{.device = engine::AudioDeviceKind::Offline});
            sfx = tree.root()->add_new<orvel::Sfx>();
        }
        camera = tree.root()->add_new<engine::Camera3D>("ViewCamera");
        weapon = camera->add_new<orvel::Weapon>();
    }
    ~Armed() { engine::set_log_sink({}); }

    orvel::WeaponTestAccess rig() const { return {*weapon}; }

    // One update of dt seconds, standing still (or sprinting).
    void update(double dt = DT, bool sprinting = false) {
        clock += dt;
        weapon->animate(dt, {0, 0}, glm::vec3(0.0f), true, sprinting, false);
        tree.step(dt);
        listen();
    }
    // Updates until `seconds` more of animate time have passed (the last one may pass it).
    void run(double seconds, double dt = DT) {
        const double end = clock + seconds - 1e-9;
        while (clock < end) update(dt);
    }
    // Updates until the condition holds, at most `limit` seconds; true when it did.
    bool run_until(const std::function<bool()>& done, double limit = 10.0) {
        const double end = clock + limit;
        for (;;) {
            if (done()) return true; // asked once per update: the condition may act
            if (clock >= end) return false;
            update();
        }
    }

    // Holds a gun with this many rounds in it and loose, drawn and settled.
    void hold(const std::string& id, int in_mag, int loose) {
        const orvel::WeaponStats* row = orvel::Weapon::stats(id);
        std::map<std::string, int> reserve;
        if (row && row->is_gun()) reserve[std::string(row->ammo)] = loose;
        weapon->setup_online({id}, "pistol", "", 2, {{id, in_mag}}, reserve, id, false);
        settle();
    }
    // Lets the draw finish and the blends come to rest.
    void settle() { run(0.5); }

    // --- Sounds ---
    void listen() {
        if (!sfx) return;
        for (; seen != sfx->next_player(); seen = (seen + 1) % orvel::Sfx::POOL_SIZE) {
            const engine::AudioPlayer* p = sfx->pooled_player(seen);
            for (int s = 0; s < orvel::SOUND_COUNT; ++s)
                for (const auto& clip : sfx->clips(orvel::Sound(s)))
                    if (p->clip() == clip)
                        heard.push_back(
                            {std::string(orvel::sound_name(orvel::Sound(s))), p->volume_db(), clock});
        }
    }
    // The times a sound was heard at this volume.
    std::vector<double> times_of(std::string_view sound, float db) {
        listen();
        std::vector<double> out;
        for (const Heard& h : heard)
            if (h.sound == sound && std::fabs(h.db - db) < 1e-4f) out.push_back(h.at);
        return out;
    }
    int count_of(std::string_view sound, float db) { return int(times_of(sound, db).size()); }
};

// An event stamped at the end of the update it happened in came at `expected` seconds when the
// update that contains that moment ended then.
inline void expect_at(double stamped, double expected, double dt = DT, const std::string& what = "") {
    EXPECT_GE(stamped, expected - 1e-6) << what;
    EXPECT_LT(stamped, expected + dt + 1e-6) << what;
}

// Collects a signal's emissions with the clock at the time.
template <class... A> struct Watch {
    std::vector<double> at;
    std::vector<std::tuple<std::decay_t<A>...>> args;
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;
    Watch(engine::Signal<A...>& signal, const double& clock) {
        signal.connect([this, &clock](A... a) {
            at.push_back(clock);
            args.emplace_back(a...);
        });
    }
    size_t count() const { return at.size(); }
};

} // namespace weapon_test
