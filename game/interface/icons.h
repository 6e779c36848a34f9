// Icons: the interface icons, loaded by name from assets/icons/<name>.svg and kept for the run.
//
// The files are white drawings on a grid of CELL_PX-pixel units; callers tint them through the
// draw colour and size them with draw_size, so that one grid unit of a file spans `cell` screen
// pixels. Each texture holds the file at its own pixel size.
//
// Names come from code tables, weapon ids and the server's shop catalogue, so a name must be made
// of a-z, 0-9 and '_' only: anything else is refused before any path is built. Every answer is
// cached, a missing or broken file too (as null), so each name touches the disk at most once until
// clear_caches(). Main thread only.
#pragma once

#include <glm/vec2.hpp>
#include <memory>
#include <string_view>

namespace engine {
class Texture;
}

namespace orvel {

class Icons {
public:
    static constexpr int CELL_PX = 4; // pixels of one grid unit in the icon files

    // The icon of that name, or null when the name is refused or its file is missing or broken.
    static std::shared_ptr<engine::Texture> get_icon(std::string_view name);
    // The icon of a weapon id: catalogue rows carry no icon of their own, so the one named after
    // the id (null for an unknown id without a file).
    static std::shared_ptr<engine::Texture> for_kind(std::string_view weapon_id);
    // Screen size of an icon drawn at `cell` pixels per grid unit: its size * cell / CELL_PX;
    // (0, 0) for a null icon.
    static glm::vec2 draw_size(const std::shared_ptr<engine::Texture>& icon, float cell);
    // True for a non-empty name of a-z, 0-9 and '_' only.
    static bool is_valid_name(std::string_view name);
    // Forgets every loaded icon and every miss (the next get_icon reads the file again).
    static void clear_caches();
};

} // namespace orvel
