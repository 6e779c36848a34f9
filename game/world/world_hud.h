// WorldHud: what the world needs of the in-game HUD.
//
// The HUD lives on a higher floor (game/ui) and the world only binds it, covers the screen with it
// during the warm-up and tells it about respawns (through the match client). So the world declares
// this seam and the HUD implements it; the world scene's node "HUD" is the HUD, and the world
// reaches it by asking that node whether it is a WorldHud. A world without a HUD (tools, tests,
// the node still a placeholder) simply skips these calls.
//
// The seam keeps one rule itself: a respawn reported before the HUD was bound changes nothing (the
// match client can deliver a queued spawn while it attaches, just before the world binds the HUD).
//
// Main thread only.
#pragma once

namespace orvel {

class Player;
class World;

class WorldHud {
public:
    virtual ~WorldHud() = default;

    // Connects the HUD to a newly loaded world and its player (once per world).
    void bind(World& world, Player& player) {
        _bound = true;
        _bind(world, player);
    }
    // true: an opaque black cover at once; false: the cover fades out (0.5 s).
    void cover(bool on) { _cover(on); }
    // Resets the HUD after a spawn; nothing before bind.
    void on_respawn() {
        if (_bound) _on_respawn();
    }
    bool is_bound() const { return _bound; }

protected:
    virtual void _bind(World& world, Player& player) = 0;
    virtual void _cover(bool on) = 0;
    virtual void _on_respawn() = 0;

private:
    bool _bound = false;
};

} // namespace orvel
