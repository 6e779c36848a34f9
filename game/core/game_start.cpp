// Game: start-up, the platform's notifications, scene changes and the screen fade.
//
// The program has two scenes, the main menu and the world; only go_to_menu and start_online
// change between them. A black full-screen cover on its own canvas layer hides every change: it
// is opaque at start and after go_to_menu, cleared at once by start_online or gradually by
// fade_in.
#include "engine/scene/scene_tree.h"
#include "engine/scene/tween.h"
#include "engine/ui/canvas_layer.h"
#include "engine/ui/control.h"
#include "engine/ui/slider.h"
#include "engine/ui/texture_rect.h"
#include "game/core/game.h"

#include <algorithm>

namespace orvel {

void Game::on_enter_tree() {
    if (_started) return;
    _started = true;
    engine::SceneTree* t = tree();

    // Game and everything under it keep running while the tree is paused (set in the
    // constructor). Phones start from their tier's preset, which the settings file then overrides.
    if (is_mobile()) apply_preset(phone_tier());
    load_settings();
    // Controls never translate their own texts in this toolkit: the code that sets a text
    // translates it, and screens relabel on language_changed. The catalogues and the language
    // come first, so the fallback fonts are in place before anything is drawn.
    _platform->load_translations();
    apply_language();
    apply_bindings();
    apply_settings();
    // The cover, above everything, opaque. The interface theme is built by the interface kit
    // (install_theme) before the first screen.
    _build_fade();
    // From here on every slider leaves the mouse wheel to the scroll container around it.
    t->node_added.connect(this, [](engine::Node* n) {
        if (auto* slider = dynamic_cast<engine::HSlider*>(n)) slider->set_scrollable(false);
    });
    // Phones step physics at a rate their tier can carry.
    if (is_mobile()) {
        t->set_physics_ticks_per_second(phone_tier() == Quality::HIGH ? 60 : 30);
        t->set_max_physics_steps_per_frame(2);
        t->set_physics_interpolation(true);
    }

    t->add_input_hook(this, 10, [this](engine::InputEvent& ev) {
        return handle_global_key(ev) || handle_notification(ev);
    });
}

// --- Notifications ---

bool Game::handle_notification(engine::InputEvent& ev) {
    using engine::Notification;
    if (ev.type != engine::InputEventType::Notification) return false;
    switch (ev.notification) {
    case Notification::CloseRequest:
    case Notification::Paused:
        save_settings();
        return false; // others may want to know too
    case Notification::GoBack:
        _back_request();
        ev.handled = true;
        return true;
    default:
        return false;
    }
}

void Game::_back_request() {
    if (!is_inside_tree()) return;
    engine::SceneTree* t = tree();
    if (auto* scene = dynamic_cast<BackHandler*>(t->current_scene())) {
        if (!scene->go_back()) quit();
        return;
    }
    // The world answers "pause" (the HUD's pause menu). The release follows a frame later, so the
    // press and the release are seen as two events in two frames.
    t->push_input(engine::InputEvent::action_event("pause", true));
    t->wait_frames(this, 2, [t] { t->push_input(engine::InputEvent::action_event("pause", false)); });
}

// --- Scenes ---

void Game::go_to_menu() {
    if (!is_inside_tree()) return;
    tree()->set_pause(false);
    _platform->show_mouse();
    _set_fade(1.0f);
    tree()->change_scene(std::string(MENU_SCENE));
}

void Game::start_online() {
    if (!is_inside_tree()) return;
    tree()->set_pause(false);
    online_starting.emit(); // Sfx brings the world's sound back up
    _set_fade(0.0f);        // the world hides its own start behind the HUD's cover
    tree()->change_scene(std::string(WORLD_SCENE));
}

void Game::quit() {
    if (is_inside_tree()) tree()->quit(0);
}

// --- The fade ---

void Game::_build_fade() {
    auto layer = std::make_unique<engine::CanvasLayer>("Fade", FADE_LAYER);
    auto rect = std::make_unique<engine::ColorRect>(engine::Color(0, 0, 0, 1));
    rect->set_name("Cover");
    rect->set_anchors_preset(engine::LayoutPreset::FullRect);
    rect->set_mouse_filter(engine::MouseFilter::Ignore);
    _fade = layer->add(std::move(rect));
    add_child(std::move(layer));
}

engine::ColorRect* Game::fade_rect() const {
    return _fade.get();
}

float Game::fade_opacity() const {
    engine::ColorRect* rect = _fade.get();
    return rect ? rect->modulate().a : 0.0f;
}

void Game::_stop_fade() {
    if (engine::Tween* t = _fade_tween.get()) t->kill();
    _fade_tween.reset();
}

// A running fade is stopped first, or it would go on writing its own opacity over this one.
void Game::_set_fade(float opacity) {
    _stop_fade();
    if (engine::ColorRect* rect = _fade.get()) {
        engine::Color c = rect->modulate();
        c.a = opacity;
        rect->set_modulate(c);
    }
}

void Game::fade_in(double time) {
    engine::ColorRect* rect = _fade.get();
    if (!rect || !is_inside_tree()) return;
    float opacity = rect->modulate().a;
    if (opacity <= 0.0f) return;
    _stop_fade();
    engine::Tween* tween = create_tween();
    tween->tween_property(engine::tween_modulate_alpha(rect), 0.0f, std::max(0.0, time) * opacity)
        .set_trans(engine::Trans::Linear);
    _fade_tween = tween;
}

} // namespace orvel
