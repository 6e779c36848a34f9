// Gallery: every interface widget in the game's look, drawn by the GL renderer and saved as PNGs.
//
//   gallery [output_dir]   writes gallery.png, gallery_popup.png and gallery_dialog.png
//
// Runs with any display (xvfb-run, or SDL_VIDEODRIVER=offscreen); the window stays hidden.
#include "engine/core/log.h"
#include "engine/render/camera_3d.h"
#include "engine/render/gl_context.h"
#include "engine/render/light_3d.h"
#include "engine/render/material.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/primitive_meshes.h"
#include "engine/render/renderer.h"
#include "engine/render/shader.h"
#include "engine/render/sub_viewport.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/aspect_ratio_container.h"
#include "engine/ui/box_container.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_layer.h"
#include "engine/ui/center_container.h"
#include "engine/ui/check_box.h"
#include "engine/ui/default_fonts.h"
#include "engine/ui/dialog.h"
#include "engine/ui/flow_container.h"
#include "engine/ui/grid_container.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "engine/ui/line_edit.h"
#include "engine/ui/margin_container.h"
#include "engine/ui/option_button.h"
#include "engine/ui/panel_container.h"
#include "engine/ui/popup_menu.h"
#include "engine/ui/rich_log.h"
#include "engine/ui/scroll_container.h"
#include "engine/ui/slider.h"
#include "engine/ui/svg_image.h"
#include "engine/ui/tab_bar.h"
#include "engine/ui/texture_rect.h"
#include "engine/ui/viewport_container.h"
#include "gallery_theme.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

using namespace engine;
using namespace gallery;

namespace {

// Kept as text and rasterised in build(). The fill repeats the value of ACCENT as a literal, so a
// new accent colour has to be changed here too.
const char* STAR_SVG =
    "<svg xmlns='http://www.w3.org/2000/svg' width='24' height='24' viewBox='0 0 24 24'>"
    "<path d='M12 2l2.9 6.6 7.1.6-5.4 4.7 1.6 7-6.2-3.7-6.2 3.7 1.6-7L2 9.2l7.1-.6z' fill='#ee8226'/></svg>";

// A null variation leaves the label with the plain "Label" look. Any other name has to match one
// registered in make_gallery_theme(), since it is looked up as a string.
Label* label(Node* parent, const std::string& text, const char* variation = nullptr) {
    auto* l = parent->add_new<Label>(text);
    if (variation) l->set_theme_type_variation(variation);
    return l;
}

Button* button(Node* parent, const std::string& text, const char* variation = nullptr) {
    auto* b = parent->add_new<Button>(text);
    if (variation) b->set_theme_type_variation(variation);
    return b;
}

// Returns the inner column, not the panel, so whatever callers add stacks below the heading. Size
// flags set on the result act inside the panel and do not stretch the card itself.
VBoxContainer* card(Node* parent, const std::string& heading) {
    auto* panel = parent->add_new<PanelContainer>();
    panel->set_theme_type_variation("CardPanel");
    auto* col = panel->add_new<VBoxContainer>();
    col->add_theme_constant_override("separation", 8);
    label(col, heading, "HeaderLabel");
    return col;
}

HBoxContainer* row(Node* parent) {
    auto* r = parent->add_new<HBoxContainer>();
    r->add_theme_constant_override("separation", 8);
    return r;
}

// The lowest bit of x + y picks the colour: cell (0,0) sums to 0 and gets b, cell (1,0) sums to 1
// and gets a.
std::shared_ptr<Texture> checker(int n, Color a, Color b) {
    auto img = Image::create(n, n, ImageFormat::RGBA8);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) img->set_pixel(x, y, ((x + y) & 1) ? a : b);
    return Texture::create(img, TextureFilter::Linear, false);
}

// A custom-drawn control: rings, arcs, a gradient and strings at baselines.
class Gauges : public Control {
public:
    // Assigned by build() after the node is created. While it is null, on_draw() leaves out the
    // text and still draws the shapes.
    std::shared_ptr<Font> font;
    // Wide enough for the right-hand shapes, which end at x = 430. The drawing uses fixed
    // coordinates, so a larger control gains empty space rather than bigger gauges.
    glm::vec2 get_minimum_size() const override { return {440, 120}; }

protected:
    void on_draw() override {
        Color accent = ACCENT;
        glm::vec2 c{60, 60};
        draw_arc(c, 44, 0, TAU_F, 64, Color(1, 1, 1, 0.12f), 8, true);
        // Starts at minus a quarter turn, which is twelve o'clock, and sweeps 0.7 of a full turn
        // (252 degrees) over the faint full ring. The 0.7 and the "70 %" text below are separate
        // constants and must be changed together.
        draw_arc(c, 44, -1.5708f, -1.5708f + 0.7f * TAU_F, 48, accent, 8, true);
        draw_circle(c, 6, Color(1, 1, 1, 0.9f));
        // The text box starts 50 left of the centre and is 100 wide, so it spans x = 10 to 110 and
        // the centred text sits under the ring's middle at 60.
        if (font) draw_string(*font, {c.x - 50, c.y + 64}, "70 %", 14, INK, HorizontalAlignment::Center, 100);
        glm::vec2 pts[] = {{140, 100}, {170, 40}, {200, 80}, {230, 20}, {260, 70}};
        draw_polyline(pts, GOOD, 3, true);
        // Both stops share the same red, green and blue and differ in alpha alone, so the bar
        // fades out without shifting in hue.
        GradientStop stops[] = {{0.0f, accent.with_alpha(0.0f)}, {1.0f, accent}};
        draw_gradient_rect(Rect2(290, 20, 140, 24), stops);
        draw_rect(Rect2(290, 56, 140, 24), BAD, false, 2);
        draw_line({290, 100}, {430, 100}, MUTED, 1.5f, true);
    }

private:
    static constexpr float TAU_F = 6.2831853f;
};

// The tree owns the nodes. The raw pointers are handles into it that build() fills in for main(),
// and they are valid only as long as the tree lives.
struct Gallery {
    std::unique_ptr<SceneTree> tree;
    Gui* gui = nullptr;
    OptionButton* option = nullptr;
    Dialog* dialog = nullptr;
};

// Builds the whole scene in one pass: tree and GUI, themed screen, three columns, the closed
// dialog, and last the focus, scroll and hover state. That last part needs every widget in place,
// so new widgets belong above it.
void build(Gallery& g, const GalleryLook& look) {
    g.tree = std::make_unique<SceneTree>();
    // Gives the layout at the end of build() a real size to work with. main() sets the size again
    // from the drawable, which can differ from the requested window size.
    g.tree->root()->set_size({1600, 900});
    g.gui = Gui::install(*g.tree);

    auto* screen = g.tree->root()->add_new<Control>("Screen");
    screen->set_anchors_preset(LayoutPreset::FullRect);
    // Set on the node that the columns and the dialog both hang from, so one call styles all of
    // them.
    screen->set_theme(look.theme);
    // Opaque and added before the other children, so that they are drawn over it.
    auto* bg = screen->add_new<ColorRect>(Color(0.035f, 0.04f, 0.05f, 1));
    bg->set_anchors_preset(LayoutPreset::FullRect);
    auto* margin = screen->add_new<MarginContainer>();
    margin->set_anchors_preset(LayoutPreset::FullRect);
    margin->set_margin_all(24);
    auto* outer = margin->add_new<VBoxContainer>();
    outer->add_theme_constant_override("separation", 16);

    // Title bar
    auto* bar = row(outer);
    label(bar, "ORVEL", "TitleLabel");
    // An empty control that takes up the free width. The title and the buttons do not expand, so
    // this pushes the navigation to the right edge.
    auto* spacer = bar->add_new<Control>();
    spacer->set_h_size_flags(SIZE_EXPAND_FILL);
    auto nav_group = ButtonGroup::create();
    for (const char* n : {"PLAY", "LOADOUT", "SHOP", "SETTINGS"}) {
        Button* b = button(bar, n, "NavButton");
        b->set_button_group(nav_group);
        // The std::string makes this a comparison of characters; two const char pointers would be
        // compared by address.
        if (std::string(n) == "PLAY") b->set_pressed_no_signal(true);
    }

    auto* columns = row(outer);
    // Replaces the 8 that row() has just set, so the gap between columns matches the gap between
    // cards.
    columns->add_theme_constant_override("separation", 16);
    columns->set_v_size_flags(SIZE_EXPAND_FILL);
    // Every column asks to expand, so the three share the width of the row. The cards inside are
    // 16 apart.
    auto column = [&]() {
        auto* c = columns->add_new<VBoxContainer>();
        c->set_h_size_flags(SIZE_EXPAND_FILL);
        c->add_theme_constant_override("separation", 16);
        return c;
    };

    // --- Column 1: buttons and inputs ---
    VBoxContainer* c1 = column();
    VBoxContainer* buttons = card(c1, "BUTTONS");
    auto* r1 = row(buttons);
    button(r1, "Normal");
    button(r1, "DEPLOY", "PrimaryButton");
    button(r1, "Disabled")->set_disabled(true);
    Button* flat = button(r1, "Flat");
    flat->set_flat(true);
    auto* r2 = row(buttons);
    // strlen leaves out the terminating zero, so the parser gets just the markup. The 24 x 24
    // drawing is rasterised straight to 20 x 20, which is sharper than scaling a finished bitmap.
    auto star = Texture::create(
        rasterize_svg_data({reinterpret_cast<const uint8_t*>(STAR_SVG), strlen(STAR_SVG)}, {20, 20}),
        TextureFilter::Linear, false);
    Button* fav = button(r2, "Favourite");
    fav->set_icon(star);
    Button* toggle = button(r2, "Toggle");
    // The button becomes a toggle before it is put in the pressed state, so the picture shows a
    // toggle that is held down.
    toggle->set_toggle_mode(true);
    toggle->set_pressed_no_signal(true);
    // Kept in a variable because the end of build() gives this button the focus.
    Button* focused = button(r2, "Focused");
    auto* r3 = row(buttons);
    auto group = ButtonGroup::create();
    // One group ties the three rows together as a single choice, and each expands so that they
    // split the row's width.
    for (const char* n : {"Casual", "Ranked", "Survival"}) {
        Button* b = button(r3, n, "ListRow");
        b->set_button_group(group);
        b->set_h_size_flags(SIZE_EXPAND_FILL);
        if (std::string(n) == "Ranked") b->set_pressed_no_signal(true);
    }

    VBoxContainer* inputs = card(c1, "INPUTS");
    auto* cb = inputs->add_new<CheckBox>("Show FPS");
    cb->set_pressed_no_signal(true);
    inputs->add_new<CheckBox>("Invert mouse");
    auto* sw = inputs->add_new<CheckButton>("Vertical sync");
    sw->set_pressed_no_signal(true);
    inputs->add_new<CheckButton>("Motion blur");
    auto* swd = inputs->add_new<CheckButton>("Ray tracing (disabled)");
    swd->set_disabled(true);
    auto* sr = row(inputs);
    label(sr, "Volume");
    auto* slider = sr->add_new<HSlider>();
    slider->set_h_size_flags(SIZE_EXPAND_FILL);
    slider->set_v_size_flags(SIZE_SHRINK_CENTER);
    // The maximum goes in before the value, so 65 is measured against 100 and not against whatever
    // range the slider starts with.
    slider->set_max(100);
    slider->set_value_no_signal(65);
    // The slider's value was set without a signal, so this text is written by hand and must agree
    // with it. The minimum width of 30 keeps the slider's length steady while the number gains or
    // loses a digit.
    auto* value = label(sr, "65", "AccentLabel");
    value->set_custom_minimum_size({30, 0});
    // The cast drops the fraction, so 65.9 is shown as 65.
    slider->value_changed.connect(value, [value](double v) { value->set_text(std::to_string(int(v))); });
    auto* pr = row(inputs);
    label(pr, "Loading", "MutedLabel");
    auto* progress = pr->add_new<ProgressBar>();
    progress->set_h_size_flags(SIZE_EXPAND_FILL);
    progress->set_v_size_flags(SIZE_SHRINK_CENTER);
    progress->set_custom_minimum_size({0, 8});
    progress->set_value(0.42);
    // Stored in the Gallery so that main() can open its list for the second picture.
    g.option = inputs->add_new<OptionButton>();
    for (const char* q : {"Quality: Low", "Quality: Medium", "Quality: High", "Quality: Ultra"})
        g.option->add_item(q);
    // Indices count from zero in the order of adding, so 2 selects "Quality: High".
    g.option->select(2);
    auto* name = inputs->add_new<LineEdit>();
    name->set_placeholder("Player name (max 16)");
    // The placeholder names the same limit in words; change both together.
    name->set_max_length(16);
    auto* code = inputs->add_new<LineEdit>();
    code->set_text("ORV-7731");
    auto* pass = inputs->add_new<LineEdit>();
    // Switched to secret entry before the sample text goes in, to show the masked form of a line
    // edit.
    pass->set_secret(true);
    pass->set_text("hunter2");

    // --- Column 2: text ---
    VBoxContainer* c2 = column();
    VBoxContainer* text = card(c2, "TEXT AND LANGUAGES");
    label(text, "English: The quick brown fox jumps over the lazy dog.");
    label(text, "Русский: Съешь же ещё этих мягких французских булок.");
    // This and the next two lines rely on the fallback faces that main() installs before the theme
    // is built. Which of them are available depends on the system's fonts.
    label(text, "简体中文：快速的棕色狐狸跳过了懒狗。");
    label(text, "日本語：いろはにほへと ちりぬるを。");
    label(text, "한국어: 다람쥐 헌 쳇바퀴에 타고파.");
    label(text, "Symbols: \u2605 \u00B7 \u00D7 \u2039 \u203A \u25B8 \u2715 \U0001F512 (the lock from the "
                "symbol face)");
    auto* outlined = label(text, "Outline and shadow  3 \u00D7 KILL STREAK");
    // Overrides on a node take precedence over the theme, so this size, outline and shadow stay
    // with this one label. The shadow falls 2 to the right and 3 down.
    outlined->add_theme_font_size_override("font_size", 26);
    outlined->add_theme_constant_override("outline_size", 6);
    outlined->add_theme_color_override("font_outline_color", Color(0, 0, 0, 1));
    outlined->add_theme_color_override("font_shadow_color", Color(0, 0, 0, 0.6f));
    outlined->add_theme_constant_override("shadow_offset_x", 2);
    outlined->add_theme_constant_override("shadow_offset_y", 3);
    outlined->add_theme_color_override("font_color", ACCENT.lightened(0.3f));
    auto* ell =
        label(text, "A long server message that does not fit its line is cut with an ellipsis at the end");
    ell->set_text_overrun(TextOverrun::Ellipsis);
    ell->set_theme_type_variation("MutedLabel");
    auto* wrap =
        label(text, "Word wrap: labels break at spaces and between CJK characters, so long translated "
                    "texts stay inside their card instead of running off the screen.");
    wrap->set_autowrap(true);
    auto* right = label(text, "Right aligned \u25B8");
    right->set_horizontal_alignment(HorizontalAlignment::Right);
    // A flow container starts a new line when the next chip no longer fits, so the number of lines
    // follows the width of the column.
    auto* chips = text->add_new<FlowContainer>();
    for (const char* c : {"BOMB", "5v5", "\u2605 RANKED", "EU-WEST", "128 TICK", "FRIENDLY FIRE"}) {
        auto* chip = chips->add_new<PanelContainer>();
        chip->set_theme_type_variation("Chip");
        label(chip, c, "AccentLabel");
    }

    VBoxContainer* logcard = card(c2, "RICH LOG");
    auto* log = logcard->add_new<RichLog>();
    log->set_custom_minimum_size({0, 150});
    // The log takes the height left over in its card and never drops below the 150 set above.
    log->set_v_size_flags(SIZE_EXPAND_FILL);
    // The bracketed tags in the first message are sample text for the log to show as written, and
    // the names and messages mix scripts to exercise the fallback fonts.
    const struct {
        const char* who;
        Color color;
        const char* msg;
    } lines[] = {
        {"[Blue] Mara", Color::hex(0x6fa8ff), ": rotate B, they stack A [b]not bold[/b]"},
        {"[Red] Kostya", Color::hex(0xff6b5e), ": ГГ, ребята"},
        {"[Red] 健太", Color::hex(0xff6b5e), ": ナイス！"},
        {"Server", GOOD, ": round 7 begins"},
        {"[Blue] Jae", Color::hex(0x6fa8ff), ": 좋아요 \u2605"},
    };
    // Two appends make one line: the name in its own colour, then the message without one, which
    // leaves it to the theme's "default_color". The line ends only at the newline added to the
    // message.
    for (const auto& l : lines) {
        log->append_text(l.who, l.color);
        log->append_text(std::string(l.msg) + "\n");
    }
    // No newline here, so the log does not end on an empty line.
    log->append_text("You were hit from behind \u00D7 2", BAD);

    // --- Column 3: containers ---
    VBoxContainer* c3 = column();
    auto* tabs = c3->add_new<TabContainer>();
    tabs->set_custom_minimum_size({0, 230});
    auto* t1 = tabs->add_new<VBoxContainer>("Maps");
    t1->set_name("MAPS");
    auto* grid = t1->add_new<GridContainer>();
    // Six maps in three columns give two rows.
    grid->set_columns(3);
    auto map_group = ButtonGroup::create();
    for (const char* m : {"Bazaar", "City", "Docks", "Foundry", "Lab", "Mall"}) {
        Button* b = button(grid, m, "ListRow");
        b->set_h_size_flags(SIZE_EXPAND_FILL);
        b->set_button_group(map_group);
        if (std::string(m) == "Docks") b->set_pressed_no_signal(true);
    }
    auto* aspect = t1->add_new<AspectRatioContainer>();
    // Keeps the picture at 16:9 whatever room is left: at the minimum height of 60 it is about 107
    // wide.
    aspect->set_ratio(16.0f / 9.0f);
    aspect->set_custom_minimum_size({0, 60});
    aspect->set_v_size_flags(SIZE_EXPAND_FILL);
    auto* pic = aspect->add_new<TextureRect>();
    pic->set_texture(checker(8, Color::hex(0x2a2f38), Color::hex(0x3a404c)));
    // Without this the 8 x 8 texture's own size would count in the layout instead of the picture
    // filling its frame.
    pic->set_ignore_texture_size(true);
    // checker() creates its texture with linear filtering. Nearest on this control keeps the
    // enlarged squares hard-edged.
    pic->set_texture_filter(CanvasFilter::Nearest);
    // Empty pages, added so that the tab bar has unselected tabs to show.
    tabs->add_new<VBoxContainer>()->set_name("MODES");
    tabs->add_new<VBoxContainer>()->set_name("RULES");
    // Titles are assigned by page index, so they have to follow the order in which the pages were
    // added above.
    tabs->set_tab_title(0, "MAPS");
    tabs->set_tab_title(1, "MODES");
    tabs->set_tab_title(2, "RULES");

    VBoxContainer* views = card(c3, "SUB-VIEWPORT (SHRINK 2) AND CANVAS DRAWING");
    auto* vrow = row(views);
    auto* vc = vrow->add_new<ViewportContainer>();
    // The 3D preview is rendered at half size in each direction and scaled up, so 200 x 120 on
    // screen takes a 100 x 60 image.
    vc->set_stretch_shrink(2);
    vc->set_custom_minimum_size({200, 120});
    auto* sub = vc->add_new<SubViewport>("Preview");
    // Keeps this camera, light and mesh in a world of their own, apart from the main tree's.
    sub->set_own_world_3d(true);
    auto* cam = sub->add_new<Camera3D>();
    cam->set_position({0, 0.6f, 2.6f});
    // Comes after set_position because the direction to the origin depends on where the camera
    // stands. From here it looks down by about 13 degrees.
    cam->look_at({0, 0, 0});
    cam->make_current();
    auto* sun = sub->add_new<DirectionalLight3D>();
    sun->set_rotation_degrees({-50, 30, 0});
    auto* mesh = sub->add_new<MeshInstance3D>();
    auto mat = StandardMaterial3D::create();
    mat->albedo_color = ACCENT;
    auto torus = TorusMesh::create();
    torus->set_material(mat);
    mesh->set_mesh(torus);
    mesh->set_rotation_degrees({60, 0, 20});
    auto* shade = vrow->add_new<ColorRect>(Color(1, 1, 1, 1));
    shade->set_custom_minimum_size({120, 120});
    // Blends from orange at the centre to near black outside. With the parameter at 1.0 the
    // distance is scaled by 1.6, so the fade begins at 0.0625 from the centre and is complete at
    // 0.4375, just inside the edges at 0.5.
    auto shader = Shader::from_source("uniform float vignette = 0.8;\n"
                                      "void fragment() {\n"
                                      "    float d = distance(UV, vec2(0.5));\n"
                                      "    COLOR = vec4(mix(vec3(0.93, 0.51, 0.15), vec3(0.05), "
                                      "smoothstep(0.1, 0.7, d * vignette * 1.6)), 1.0);\n"
                                      "}\n",
                                      "vignette");
    auto vignette = ShaderMaterial::create(shader);
    // The name must match the uniform in the source; this value replaces the shader's default of
    // 0.8.
    vignette->set_parameter("vignette", 1.0f);
    shade->set_material(vignette);
    auto* gauges = views->add_new<Gauges>();
    gauges->font = look.ui_font;

    VBoxContainer* listcard = card(c3, "SCROLL (FOLLOWS FOCUS)");
    auto* scroll = listcard->add_new<ScrollContainer>();
    scroll->set_custom_minimum_size({0, 120});
    scroll->set_v_size_flags(SIZE_EXPAND_FILL);
    auto* list = scroll->add_new<VBoxContainer>();
    list->add_theme_constant_override("separation", 4);
    Button* target = nullptr;
    for (int i = 1; i <= 20; ++i) {
        // The made-up player count is i % 9 + 1, which stays between 1 and 9: lobby 7 shows 8/10
        // and lobby 9 shows 1/10.
        Button* b =
            button(list, "Lobby #" + std::to_string(i) + "  \u00B7  " + std::to_string(i % 9 + 1) + "/10",
                   "ListRow");
        b->set_text_alignment(HorizontalAlignment::Left);
        if (i == 7) target = b;
    }

    // The dialog (opened for the third picture)
    g.dialog = screen->add_new<Dialog>();
    g.dialog->content()->set_custom_minimum_size({520, 0});
    label(g.dialog->content(), "JOIN LOBBY", "TitleLabel");
    auto* msg =
        label(g.dialog->content(),
              "This lobby is locked. Enter its password to join, or go back to the list.", "MutedLabel");
    // Wraps within the dialog's minimum width of 520 instead of forcing the dialog to the length
    // of the sentence.
    msg->set_autowrap(true);
    auto* pw = g.dialog->content()->add_new<LineEdit>();
    pw->set_placeholder("Password");
    auto* drow = row(g.dialog->content());
    drow->set_alignment(BoxAlignment::End);
    button(drow, "CANCEL");
    button(drow, "JOIN", "PrimaryButton");

    // State for the first picture: hover, focus, a scrolled list.
    g.gui->update_layout();
    focused->grab_focus();
    // Focus visits a row in the list, which is the case the scroll card's heading describes, and
    // then returns to the "Focused" button for the picture.
    if (target) target->grab_focus();
    focused->grab_focus();
    // Set after the focus changes, so that the offset in the picture is this one and not wherever
    // following the focus left the list.
    scroll->set_scroll_vertical(130);
    // A synthetic mouse move to the middle of "Favourite" puts it in its hover state without a
    // real pointer.
    InputEvent move = InputEvent::mouse_motion(fav->get_global_rect().center(), {});
    g.tree->dispatch_input(move);
}

// Advances the tree by one fixed step, renders it and saves the result. Stepping first lets a
// pop-up or dialog opened since the last picture take effect, and the fixed 1/60 s keeps the
// pictures independent of real time.
bool shot(Renderer& r, Gallery& g, const std::string& path) {
    g.tree->step(1.0 / 60.0);
    r.begin_frame();
    r.render_frame(*g.tree->root(), g.gui->draw());
    // The frame has to be finished before it is saved, so this stays between render_frame and
    // save_screenshot.
    r.finish();
    bool ok = r.save_screenshot(path);
    std::printf("%s %s (%u draw calls, %u canvas)\n", ok ? "wrote" : "FAILED", path.c_str(),
                r.stats().draw_calls, r.stats().canvas_draw_calls);
    return ok;
}

} // namespace

// The order of setup matters: context, renderer, fallback fonts, theme, scene. The exit code is 0
// only when all three pictures were saved.
int main(int argc, char** argv) {
    // Used as a plain prefix for the file names; nothing here creates the directory.
    std::string out = argc > 1 ? argv[1] : ".";
    std::string err;
    auto ctx =
        GlContext::create({.width = 1600, .height = 900, .visible = false, .title = "ORVEL gallery"}, &err);
    if (!ctx) {
        std::fprintf(stderr, "gallery: no GL context: %s\n", err.c_str());
        return 1;
    }
    auto renderer = Renderer::create_gl(ctx->profile());
    if (!renderer) return 1;
    renderer->set_window_size(ctx->drawable_size());

    // Fallback fonts as the language setting would install them: Chinese, Japanese, Korean, then
    // the symbol face.
    if (auto base = default_font()) {
        std::vector<std::shared_ptr<FontFace>> fb;
        for (CjkFace f : {CjkFace::SimplifiedChinese, CjkFace::Japanese, CjkFace::Korean})
            if (auto face = load_system_cjk_face(f)) fb.push_back(face);
        if (auto symbols = load_symbol_face()) fb.push_back(symbols);
        base->set_fallbacks(fb);
    }
    GalleryLook look = make_gallery_theme();
    // Declared after the context and the renderer, so it is destroyed before them and the scene's
    // resources go while both still exist.
    Gallery g;
    build(g, look);
    // The drawable is measured in real pixels and may differ from 1600 x 900, so the scene is
    // fitted to it before the first picture.
    g.tree->root()->set_size(ctx->drawable_size());

    bool ok = shot(*renderer, g, out + "/gallery.png");
    g.option->show_popup();
    // Unlike &&, the &= still evaluates the call when ok is already false, so one failed save does
    // not stop the later pictures.
    ok &= shot(*renderer, g, out + "/gallery_popup.png");
    // Closed first, so that the dialog is pictured without the list over it.
    g.option->popup()->close();
    g.dialog->open();
    ok &= shot(*renderer, g, out + "/gallery_dialog.png");
    return ok ? 0 : 1;
}
