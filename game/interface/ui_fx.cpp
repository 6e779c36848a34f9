/*
 * Drives the opacity and scale of controls with tweens. appear() and pop() set the starting values
 * at once and hand the move to fade_in() and scale_to(), which both go through claim(). claim()
 * keeps the id of the running tween in the control's own metadata, one key for the fade and one
 * for the scale, so a new scale move replaces the old one while a fade carries on.
 */
#include "game/interface/ui_fx.h"

#include "engine/scene/tween.h"
#include "engine/ui/control.h"

#include <cstdint>
#include <string_view>

namespace orvel {

using engine::Control;
using engine::Ease;
using engine::Trans;
using engine::Tween;

namespace {

constexpr double SCALE_EXTRA = 0.05; // appear grows this much longer than it fades
constexpr float STAGGER_SCALE = 0.98f;
constexpr double POP_FADE = 0.14;
constexpr double POP_SCALE_TIME = 0.22;
constexpr float POP_FROM = 0.94f;
constexpr double LIFT_TIME = 0.12;

// Meta keys holding the id of the control's running UiFx tween per property.
constexpr std::string_view FADE_SLOT = "_uifx_fade";
constexpr std::string_view SCALE_SLOT = "_uifx_scale";

// A new tween on the control for one property, after stopping the one that drove it before.
Tween* claim(Control* c, std::string_view slot) {
    if (c->has_meta(slot)) {
        // The slot holds ObjectId::as_u64(): generation in the high half, index in the low one.
        auto v = uint64_t(c->get_meta(slot).as_int());
        // Index 7 with generation 2 is stored as 0x0000000200000007 and splits back into 7 and 2.
        // The lookup goes by id because the old tween may be long finished and freed, when a raw
        // pointer would dangle.
        engine::ObjectId id{uint32_t(v & 0xffffffffu), uint32_t(v >> 32)};
        if (auto* old = dynamic_cast<Tween*>(engine::Object::from_id(id))) old->kill();
    }
    Tween* t = c->create_tween();
    if (t) c->set_meta(slot, int64_t(t->object_id().as_u64()));
    return t;
}

void centre_pivot(Control* c) {
    c->set_pivot_offset(c->size() * 0.5f);
}

void scale_to(Control* c, float target, double duration, Trans trans, double delay = 0.0) {
    if (Tween* t = claim(c, SCALE_SLOT))
        t->tween_property(engine::tween_scale(c), glm::vec2(target), duration)
            .set_trans(trans)
            .set_ease(Ease::Out)
            .set_delay(delay);
}

void fade_in(Control* c, double duration, Trans trans, double delay = 0.0) {
    if (Tween* t = claim(c, FADE_SLOT))
        t->tween_property(engine::tween_modulate_alpha(c), 1.0f, duration)
            .set_trans(trans)
            .set_ease(Ease::Out)
            .set_delay(delay);
}

void set_alpha(Control* c, float a) {
    c->set_modulate(c->modulate().with_alpha(a));
}

} // namespace

void UiFx::appear(Control* control, double delay, float from_scale) {
    if (!control) return;
    centre_pivot(control);
    // Set before the delay starts, so a waiting control is already transparent and does not show
    // at full opacity first.
    set_alpha(control, 0.0f);
    control->set_scale(glm::vec2(from_scale));
    fade_in(control, PAGE_TIME, Trans::Cubic, delay);
    scale_to(control, 1.0f, PAGE_TIME + SCALE_EXTRA, Trans::Cubic, delay);
}

void UiFx::stagger(Control* parent, double step) {
    if (!parent) return;
    int i = 0;
    for (const auto& child : parent->children()) {
        auto* c = dynamic_cast<Control*>(child.get());
        if (!c || !c->is_visible()) continue;
        appear(c, i * step, STAGGER_SCALE);
        // Counting only animated children leaves no gap for a hidden one: with step 0.03 the fifth
        // visible entry starts after 0.12 s.
        ++i;
    }
}

void UiFx::pop(Control* backdrop, Control* panel) {
    if (backdrop) {
        set_alpha(backdrop, 0.0f);
        fade_in(backdrop, POP_FADE, Trans::Linear);
    }
    if (panel) {
        centre_pivot(panel);
        panel->set_scale(glm::vec2(POP_FROM));
        scale_to(panel, 1.0f, POP_SCALE_TIME, Trans::Back);
    }
}

// Call this once per control: a second call would connect every handler again.
void UiFx::lift(Control* control) {
    if (!control) return;
    auto to = [control](float s) {
        centre_pivot(control);
        scale_to(control, s, LIFT_TIME, Trans::Cubic);
    };
    // Layout may size the control after this call, and a pivot left at the old centre would make
    // it grow off centre.
    control->resized.connect(control, [control] { centre_pivot(control); });
    control->mouse_entered.connect(control, [to] { to(HOVER_SCALE); });
    control->focus_entered.connect(control, [to] { to(HOVER_SCALE); });
    control->mouse_exited.connect(control, [control, to] {
        if (!control->has_focus()) to(1.0f);
    });
    control->focus_exited.connect(control, [to] { to(1.0f); });
}

} // namespace orvel
