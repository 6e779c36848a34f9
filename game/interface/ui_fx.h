// UiFx: the motion of the menus -- pages fading in, lists appearing entry by entry, dialogs
// springing open and buttons growing under the pointer.
//
// Every animation is a tween bound to the control it moves, so it ends when the control is
// freed. Opacity is the alpha of the control's modulate; scale turns about the control's centre
// (each call centres the pivot first), so layout never moves. A control has at most one UiFx
// fade and one UiFx scale animation running: starting a new one stops the previous one, so
// the latest call decides where a control ends up. UiFx itself keeps no state.
// Main thread only.
#pragma once

namespace engine {
class Control;
}

namespace orvel {

class UiFx {
public:
    static constexpr double PAGE_TIME = 0.18;    // seconds; fade-in of appear
    static constexpr float HOVER_SCALE = 1.025f; // scale of a lifted control under pointer or focus

    // Fades the control in from transparent over PAGE_TIME and grows it from from_scale to 1 over
    // PAGE_TIME + 0.05 s, both cubic ease-out and both starting after `delay` seconds.
    static void appear(engine::Control* control, double delay = 0.0, float from_scale = 0.985f);
    // appear on the parent's visible control children, i * step seconds apart (i counts only
    // those children), starting at scale 0.98. Hidden children and other nodes are skipped.
    static void stagger(engine::Control* parent, double step = 0.03);
    // Fades the backdrop in over 0.14 s (linear) and springs the panel from 0.94 to full size
    // over 0.22 s with an overshooting ease-out.
    static void pop(engine::Control* backdrop, engine::Control* panel);
    // From now on the control grows to HOVER_SCALE while hovered or focused and returns to 1 when
    // the pointer leaves (unless it has focus) or focus leaves, 0.12 s cubic ease-out each way.
    static void lift(engine::Control* control);
};

} // namespace orvel
