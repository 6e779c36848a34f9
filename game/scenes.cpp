#include "game/scenes.h"

#include "engine/scene/scene_loader.h"
#include "engine/ui/control.h"
#include "game/player/enemy.h"
#include "game/ui/main_menu.h"

namespace orvel {

void register_scene_types() {
    engine::SceneLoader& loader = engine::SceneLoader::get();
    if (!loader.has_type("Control")) loader.register_type<engine::Control>("Control");
    if (!loader.has_type("MainMenu")) loader.register_type<MainMenu>("MainMenu");
    if (!loader.has_type("Enemy")) loader.register_type<Enemy>("Enemy");
}

} // namespace orvel
