/*
 * Ties each type name used in scene descriptions to the C++ class the loader creates for it.
 */
#include "game/scenes.h"

#include "engine/render/light_3d.h"
#include "engine/scene/scene_loader.h"
#include "engine/ui/control.h"
#include "game/player/enemy.h"
#include "game/player/player.h"
#include "game/ui/main_menu.h"
#include "game/world/level_environment.h"
#include "game/world/world.h"

namespace orvel {

void register_scene_types() {
    engine::SceneLoader& loader = engine::SceneLoader::get();
    // Each name is tested by itself, so a repeated call is harmless and a type registered
    // elsewhere is kept. The string must match the scene description exactly, or the loader will
    // not find the class.
    if (!loader.has_type("Control")) loader.register_type<engine::Control>("Control");
    if (!loader.has_type("DirectionalLight3D"))
        loader.register_type<engine::DirectionalLight3D>("DirectionalLight3D");
    if (!loader.has_type("MainMenu")) loader.register_type<MainMenu>("MainMenu");
    if (!loader.has_type("Enemy")) loader.register_type<Enemy>("Enemy");
    if (!loader.has_type("Player")) loader.register_type<Player>("Player");
    if (!loader.has_type("World")) loader.register_type<World>("World");
    if (!loader.has_type("LevelEnvironment")) loader.register_type<LevelEnvironment>("LevelEnvironment");
}

} // namespace orvel
