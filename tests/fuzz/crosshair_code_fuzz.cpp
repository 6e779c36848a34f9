// Crosshair share codes: a code that is refused changes no setting and writes no file; a code
// that is taken leaves settings that the game's own code for them gives back unchanged.
#include "tests/fuzz/fuzz_check.h"
#include "tests/game/core/fake_platform.h"

#include <string>
#include <vector>

namespace {

std::vector<engine::Variant> crosshair_settings(const orvel::Game& g) {
    std::vector<engine::Variant> out;
    for (const orvel::SettingInfo& s : orvel::Game::saved())
        if (s.section == "crosshair") out.push_back(g.get_setting(s.name));
    return out;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silence_logs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view code = fuzz::as_text({data, size});
    FakeDevice device;
    device.dir = fuzz::scratch_dir();
    fuzz::remove_file("settings.cfg");
    auto game = make_game(device);
    game->load_settings();
    const std::vector<engine::Variant> before = crosshair_settings(*game);
    const size_t pushes = device.pushes.size();

    if (!game->apply_crosshair_code(code)) {
        FUZZ_CHECK(crosshair_settings(*game) == before);
        FUZZ_CHECK(device.pushes.size() == pushes);
        FUZZ_CHECK(fuzz::get_file("settings.cfg").empty());
        return 0;
    }
    FUZZ_CHECK(!fuzz::get_file("settings.cfg").empty());
    const std::vector<engine::Variant> taken = crosshair_settings(*game);
    const std::string own = game->crosshair_code();
    FUZZ_CHECK(own.size() == 5 + 22);
    // The game's own code for what was taken reads back to the same settings and the same code.
    FUZZ_CHECK(game->apply_crosshair_code(own));
    FUZZ_CHECK(crosshair_settings(*game) == taken);
    FUZZ_CHECK(game->crosshair_code() == own);
    // And the settings file holds them.
    auto reloaded = make_game(device);
    reloaded->load_settings();
    FUZZ_CHECK(crosshair_settings(*reloaded) == taken);
    return 0;
}
