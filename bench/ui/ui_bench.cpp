// Interface frame cost: a settings-like screen of 500 controls, laid out and drawn.
//
//   BM_Layout        full layout of the screen (every minimum size and rectangle recomputed)
//   BM_RedrawAll     every control re-records its drawing, then the layers are composed
//   BM_Compose       the usual frame: nothing changed, the recordings are composed
//   BM_Tessellate    composed canvas to triangles (what the GL canvas renderer uploads)
//   BM_GlFrame       the whole frame through the GL renderer (needs a display; skipped without):
//                    nothing changed, so the screen comes from the picture the renderer kept
//   BM_GlFrameEdited the same with one slider moving every frame: the screen is drawn anew
//   BM_GlFrameEmpty  the same frame without the screen (the window's clear alone)
//
// Each checks what it timed: the layout placed every row, the drawing recorded every control's
// text, the GL frame raised no GL error and shows the screen. A failed check fails the run.
// Run: bench_ui --benchmark_min_time=0.5 (under xvfb-run for BM_GlFrame).
#include "engine/render/canvas_tessellator.h"
#include "engine/render/gl_context.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/box_container.h"
#include "engine/ui/button.h"
#include "engine/ui/check_box.h"
#include "engine/ui/grid_container.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "engine/ui/margin_container.h"
#include "engine/ui/panel_container.h"
#include "engine/ui/slider.h"
#include "engine/ui/style_box.h"
#include "engine/ui/style_generation.h"
#include "engine/ui/theme.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>
#include <string>

using namespace engine;

namespace {

struct Screen {
    std::unique_ptr<SceneTree> tree;
    Gui* gui = nullptr;
    std::vector<Control*> controls;
    int count = 0;
};

// 71 rows in three columns, each a panel holding a label, a button, a check box, a slider and a
// value label in a row box: 497 controls, 500 with the screen, its margin and the grid.
std::unique_ptr<Screen> make_screen() {
    auto s = std::make_unique<Screen>();
    s->tree = std::make_unique<SceneTree>();
    s->tree->root()->set_size({1280, 720});
    s->gui = Gui::install(*s->tree);
    auto theme = Theme::create();
    auto panel = StyleBoxFlat::create(Color(0.07f, 0.08f, 0.09f, 0.92f));
    panel->set_border_width_all(1);
    panel->set_corner_radius_all(3);
    panel->set_content_margin_all(3);
    theme->set_stylebox("panel", "PanelContainer", panel);
    theme->set_default_font_size(13);
    auto* root = s->tree->root()->add_new<Control>("Screen");
    root->set_anchors_preset(LayoutPreset::FullRect);
    root->set_theme(theme);
    auto* margin = root->add_new<MarginContainer>();
    margin->set_anchors_preset(LayoutPreset::FullRect);
    margin->set_margin_all(12);
    auto* grid = margin->add_new<GridContainer>();
    grid->set_columns(3);
    for (int i = 0; i < 71; ++i) {
        auto* p = grid->add_new<PanelContainer>();
        p->set_h_size_flags(SIZE_EXPAND_FILL);
        auto* row = p->add_new<HBoxContainer>();
        auto* name = row->add_new<Label>("Setting number " + std::to_string(i));
        name->set_h_size_flags(SIZE_EXPAND_FILL);
        row->add_new<Button>(i % 3 ? "Apply" : "Reset");
        auto* cb = row->add_new<CheckBox>("On");
        cb->set_pressed_no_signal(i % 2 == 0);
        auto* sl = row->add_new<HSlider>();
        sl->set_custom_minimum_size({80, 0});
        sl->set_value_no_signal(i * 2);
        row->add_new<Label>(std::to_string(i * 2));
    }
    s->tree->root()->collect_of_type<Control>(s->controls);
    s->count = int(s->controls.size());
    s->gui->draw(); // warm the glyph atlas and shape caches
    return s;
}

// The screen as laid out and recorded: every row has its place and its drawing; an empty string
// when it does.
std::string check_screen(const Screen& s) {
    const auto* grid = s.tree->root()->find_child("GridContainer", true);
    if (s.count != 500) return "the screen has " + std::to_string(s.count) + " controls, not 500";
    for (Control* c : s.controls) {
        if (c->parent() == grid && (c->size().x < 1 || c->size().y < 1))
            return "a row has no size after layout";
    }
    size_t glyph_runs = 0;
    if (const Canvas* canvas = s.gui->layer_canvas(0))
        for (const CanvasCommand& cmd : canvas->commands())
            glyph_runs += cmd.type == CanvasCommandType::Glyphs;
    // Two labels, the button and the check box write text in each of the 71 rows.
    if (glyph_runs < 71 * 4) return "only " + std::to_string(glyph_runs) + " runs of text were drawn";
    return {};
}

bool fail_unless_ok(benchmark::State& state, const Screen& s) {
    const std::string why = check_screen(s);
    if (!why.empty()) state.SkipWithError(why.c_str());
    return why.empty();
}

void BM_Layout(benchmark::State& state) {
    auto s = make_screen();
    for (auto _ : state) {
        bump_layout_generation();
        s->gui->update_layout();
    }
    fail_unless_ok(state, *s);
    state.counters["controls"] = s->count;
}
BENCHMARK(BM_Layout)->Unit(benchmark::kMicrosecond);

void BM_RedrawAll(benchmark::State& state) {
    auto s = make_screen();
    for (auto _ : state) {
        for (Control* c : s->controls) c->queue_redraw();
        auto layers = s->gui->draw();
        benchmark::DoNotOptimize(layers.data());
    }
    fail_unless_ok(state, *s);
    state.counters["controls"] = s->count;
    state.counters["commands"] = double(s->gui->layer_canvas(0)->commands().size());
}
BENCHMARK(BM_RedrawAll)->Unit(benchmark::kMicrosecond);

void BM_Compose(benchmark::State& state) {
    auto s = make_screen();
    for (auto _ : state) {
        auto layers = s->gui->draw();
        benchmark::DoNotOptimize(layers.data());
    }
    fail_unless_ok(state, *s);
    state.counters["controls"] = s->count;
}
BENCHMARK(BM_Compose)->Unit(benchmark::kMicrosecond);

void BM_LayoutAndRedraw(benchmark::State& state) {
    // A frame in which everything changed: full layout plus every control redrawn.
    auto s = make_screen();
    for (auto _ : state) {
        bump_style_generation();
        auto layers = s->gui->draw();
        benchmark::DoNotOptimize(layers.data());
    }
    fail_unless_ok(state, *s);
    state.counters["controls"] = s->count;
}
BENCHMARK(BM_LayoutAndRedraw)->Unit(benchmark::kMicrosecond);

void BM_Tessellate(benchmark::State& state) {
    auto s = make_screen();
    s->gui->draw();
    CanvasGeometry geo;
    for (auto _ : state) {
        geo.vertices.clear();
        geo.batches.clear();
        tessellate_canvas(*s->gui->layer_canvas(0), {1280, 720}, geo);
        benchmark::DoNotOptimize(geo.vertices.data());
    }
    // 500 controls: at least a quad each.
    if (geo.vertices.size() < 500 * 6 || geo.batches.empty())
        state.SkipWithError("the screen tessellated to almost nothing");
    // Pixels covered, in screens: what the rasteriser fills and blends.
    double area = 0.0;
    for (size_t i = 0; i + 2 < geo.vertices.size(); i += 3) {
        const glm::vec2 a = geo.vertices[i].pos, b = geo.vertices[i + 1].pos, c = geo.vertices[i + 2].pos;
        area += 0.5 * std::abs(double((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)));
    }
    state.counters["screens_covered"] = area / (1280.0 * 720.0);
    state.counters["vertices"] = double(geo.vertices.size());
    state.counters["batches"] = double(geo.batches.size());
}
BENCHMARK(BM_Tessellate)->Unit(benchmark::kMicrosecond);

// A hidden 1280x720 window with its renderer; false (the bench skipped, saying why) without GL.
struct GlWindow {
    std::unique_ptr<GlContext> ctx;
    std::unique_ptr<Renderer> r;
    bool open(benchmark::State& state) {
        ctx = GlContext::create({.width = 1280, .height = 720, .visible = false});
        if (!ctx) {
            state.SkipWithError("no GL context (run under xvfb-run)");
            return false;
        }
        r = Renderer::create_gl(ctx->profile());
        if (!r) {
            state.SkipWithError("no GL renderer");
            return false;
        }
        r->set_window_size(ctx->drawable_size());
        return true;
    }
};

void BM_GlFrame(benchmark::State& state) {
    GlWindow w;
    if (!w.open(state)) return;
    auto& r = w.r;
    auto s = make_screen();
    for (auto _ : state) {
        r->begin_frame();
        r->render_frame(*s->tree->root(), s->gui->draw());
        r->finish();
    }
    if (const std::string errors = w.ctx->take_errors(); !errors.empty()) {
        state.SkipWithError(("GL error: " + errors).c_str());
        return;
    }
    // The panels are drawn over the clear colour: most of the window must differ from it.
    const auto image = r->read_pixels(nullptr);
    const Color clear = r->settings().clear_color;
    int covered = 0, samples = 0;
    for (int y = 0; image && y < image->height(); y += 8)
        for (int x = 0; x < image->width(); x += 8, ++samples) {
            const Color c = image->get_pixel(x, y);
            covered += std::abs(c.r - clear.r) + std::abs(c.g - clear.g) + std::abs(c.b - clear.b) > 0.05f;
        }
    if (!image || covered * 2 < samples) {
        state.SkipWithError("the GL frame does not show the screen");
        return;
    }
    if (!fail_unless_ok(state, *s)) return;
    image->save_png("bench_ui.png"); // what was timed, to look at
    state.counters["draw_calls"] = r->stats().canvas_draw_calls;
    state.counters["triangles"] = r->stats().triangles;
}
BENCHMARK(BM_GlFrame)->Unit(benchmark::kMicrosecond);

// A frame in which one control changed: the layer is drawn from its commands, as while a bar
// moves or a caret blinks.
void BM_GlFrameEdited(benchmark::State& state) {
    GlWindow w;
    if (!w.open(state)) return;
    auto& r = w.r;
    auto s = make_screen();
    HSlider* slider = nullptr;
    for (Control* c : s->controls)
        if ((slider = dynamic_cast<HSlider*>(c))) break;
    if (!slider) return state.SkipWithError("the screen has no slider");
    int frame = 0;
    for (auto _ : state) {
        slider->set_value_no_signal(++frame % 2 ? 20 : 80); // every frame unlike the one before
        r->begin_frame();
        r->render_frame(*s->tree->root(), s->gui->draw());
        r->finish();
    }
    if (const std::string errors = w.ctx->take_errors(); !errors.empty())
        return state.SkipWithError(("GL error: " + errors).c_str());
    if (!fail_unless_ok(state, *s)) return;
    state.counters["triangles"] = r->stats().triangles;
}
BENCHMARK(BM_GlFrameEdited)->Unit(benchmark::kMicrosecond);

// The same frame without the screen's layer: what the window costs before any control is drawn.
void BM_GlFrameEmpty(benchmark::State& state) {
    GlWindow w;
    if (!w.open(state)) return;
    auto& r = w.r;
    auto s = make_screen();
    for (auto _ : state) {
        r->begin_frame();
        r->render_frame(*s->tree->root(), {});
        r->finish();
    }
}
BENCHMARK(BM_GlFrameEmpty)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
