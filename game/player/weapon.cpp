// Weapon: the controller's public surface. The rig, the motion and the actions fill these in.
#include "game/player/weapon.h"

#include "engine/render/image.h"
#include "engine/render/texture.h"

namespace orvel {

Weapon::Weapon() : engine::Node3D("Weapon") {
    _mags["pistol"] = 12;
    _reserve["9mm"] = 36;
}

Weapon::~Weapon() = default;

void Weapon::on_enter_tree() {}

int Weapon::mag() const {
    auto it = _mags.find(kind);
    return it == _mags.end() ? 0 : it->second;
}

void Weapon::set_mag(int rounds) {
    auto it = _mags.find(kind);
    if (it != _mags.end()) it->second = rounds;
}

int Weapon::reserve() const {
    std::string_view calibre = ammo_type(kind);
    if (calibre.empty()) return 0;
    auto it = _reserve.find(std::string(calibre));
    return it == _reserve.end() ? 0 : it->second;
}

void Weapon::set_reserve(int rounds) {
    std::string_view calibre = ammo_type(kind);
    if (!calibre.empty()) _reserve[std::string(calibre)] = rounds;
}

void Weapon::setup_online(const std::vector<std::string>&, const std::string&, const std::string&, int,
                          const std::map<std::string, int>&, const std::map<std::string, int>&,
                          const std::string&, bool, bool) {}
void Weapon::sync_ammo(const std::map<std::string, int>&, const std::map<std::string, int>&) {}
std::vector<std::string> Weapon::slot_list() const {
    return {sidearm};
}
bool Weapon::owns(const std::string& id) const {
    return id == sidearm;
}
bool Weapon::takes_automatically(const std::string&) const {
    return false;
}

bool Weapon::is_gun() const {
    return is_gun_id(kind);
}
bool Weapon::is_knife() const {
    return is_knife_id(kind);
}
bool Weapon::is_melee() const {
    return false;
}
bool Weapon::is_scoped() const {
    return false;
}
std::string Weapon::melee_kind() const {
    return melee_override.empty() ? "fists" : melee_override;
}
double Weapon::melee_reach() const {
    return 2.3;
}
double Weapon::zoom_factor() const {
    return 1.0;
}
double Weapon::zoom_sens() const {
    return 1.0;
}
int Weapon::pellets() const {
    return 1;
}
double Weapon::kick_scale() const {
    return 1.0;
}
double Weapon::move_factor() const {
    return 1.0;
}
double Weapon::damage_at(double) const {
    return 0.0;
}

bool Weapon::is_cooking() const {
    return false;
}
double Weapon::reload_progress() const {
    return 0.0;
}
double Weapon::ads_amount() const {
    return 0.0;
}
double Weapon::scope_amount() const {
    return 0.0;
}
glm::vec3 Weapon::scope_sway() const {
    return glm::vec3(0.0f);
}
double Weapon::view_alpha() const {
    return 1.0;
}
double Weapon::spread() const {
    return 0.0;
}

void Weapon::select(const std::string&) {}
void Weapon::cycle(int) {}
void Weapon::select_primary() {}
bool Weapon::can_fire() const {
    return false;
}
double Weapon::fire(bool) {
    return 0.0;
}
void Weapon::dry_fire() {}
bool Weapon::melee(bool) {
    return false;
}
void Weapon::quick_melee() {}
void Weapon::quick_cook() {}
void Weapon::cook() {}
void Weapon::release() {}
void Weapon::start_reload() {}
void Weapon::cancel_reload() {}
void Weapon::inspect() {}

void Weapon::animate(double, glm::vec2, glm::vec3, bool, bool, bool) {}
void Weapon::on_jump() {}
void Weapon::on_land(double) {}
void Weapon::warm_up() {}
void Weapon::refresh_skins() {}

std::shared_ptr<engine::Texture> Weapon::flash_texture() {
    // Opaque pixels of the star, one string per row from the top, '#' opaque.
    static constexpr const char* ROWS[8] = {"...#....", ".#.##.#.", "..####..", "########",
                                            ".######.", "..####..", ".#.##.#.", "...#...."};
    auto image = engine::Image::create(8, 8, engine::ImageFormat::RGBA8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if (ROWS[y][x] == '#') image->set_pixel_rgba8(x, y, 255, 255, 255, 255);
    return engine::Texture::create(image, engine::TextureFilter::Nearest, false);
}

void Weapon::_apply_kind(const std::string& id) {
    kind = id;
    weapon_changed.emit(kind);
    ammo_changed.emit(mag(), reserve());
}
void Weapon::_draw_knife() {}
void Weapon::_reset_pose() {}
void Weapon::_stop_inspect() {}

} // namespace orvel
