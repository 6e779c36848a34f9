// The node types that the scene descriptions under scenes/ name, made known to the engine's scene
// loader. It sits on the top floor beside main.cpp because it names a type of every floor; Game
// only changes scenes by path and never needs to know what they hold.
#pragma once

namespace orvel {

// Registers every game node type a scene description may name (once; later calls do nothing).
// Call it before the first scene change.
void register_scene_types();

} // namespace orvel
