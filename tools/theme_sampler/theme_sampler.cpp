// Theme sampler: the game's interface theme on one screen, drawn by the GL renderer and saved as
// PNGs: every button kind in every state, the panel and label kinds, the other themed controls,
// every icon of assets/icons and every crosshair style.
//
//   theme_sampler [output_dir] [resource_root]   writes theme_sampler.png and theme_sampler_popup.png
//
// Runs with any display (xvfb-run, or SDL_VIDEODRIVER=offscreen); the window stays hidden.
#include "engine/core/paths.h"
#include "engine/render/gl_context.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/box_container.h"
#include "engine/ui/button.h"
#include "engine/ui/check_box.h"
#include "engine/ui/default_fonts.h"
#include "engine/ui/grid_container.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "engine/ui/line_edit.h"
#include "engine/ui/margin_container.h"
#include "engine/ui/option_button.h"
#include "engine/ui/panel_container.h"
#include "engine/ui/popup_menu.h"
#include "engine/ui/scroll_container.h"
#include "engine/ui/slider.h"
#include "engine/ui/style_box.h"
#include "engine/ui/tab_bar.h"
#include "engine/ui/texture_rect.h"
#include "engine/ui/theme.h"
#include "game/core/game.h"
#include "game/core/game_colors.h"
#include "game/core/game_platform.h"
#include "game/interface/crosshair.h"
#include "game/interface/game_theme.h"
#include "game/interface/icons.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

using namespace engine;
using namespace orvel::colors;

namespace {

// Builds one tree of themed controls, renders it twice and saves each frame. main sets up the
// hidden GL context, the renderer and the theme, build fills a Sampler with the tree, and shot
// steps, draws and saves it; between the two shots main opens the drop-down. State buttons are
// created first and styled last, because their looks are copied from the theme they inherit by
// then. The crosshair sheet writes its settings into the Sampler's Game while it draws. The exit
// code is 0 only when both pictures were saved.
constexpr const char* STATES[] = {"normal", "hover", "pressed", "hover_pressed", "focus", "disabled"};

// A button shown in one fixed state. Normal, pressed and disabled are the real states; hovered,
// hovered while pressed and focused are drawn through overrides, since only one control at a
// time can hold the pointer or the focus.
class StateButton : public Button {
public:
    StateButton(std::string text, std::string state) : Button(std::move(text)), _state(std::move(state)) {}

    // Call once the button is under the themed root.
    void apply_state() {
        // "normal" matches no branch and leaves the button untouched. Toggle mode comes before the
        // pressed state, so the button can stay down with no pointer holding it.
        if (_state == "pressed") {
            set_toggle_mode(true);
            set_pressed_no_signal(true);
        } else if (_state == "disabled") {
            set_disabled(true);
        } else if (_state == "hover") {
            // The hover look is copied into the button's own "normal" slot, so the button shows it
            // at rest. The lookup happens once, here, so the type variation must already be set,
            // and a later theme change would not reach the copied look.
            add_theme_stylebox_override("normal", get_theme_stylebox("hover"));
            add_theme_color_override("font_color", get_theme_color("font_hover_color"));
        } else if (_state == "hover_pressed") {
            // A kind need not define hover_pressed. The box and the font colour fall back to the
            // pressed look separately, so a kind with its own box but no colour of that name gets
            // its own box with the pressed colour.
            add_theme_stylebox_override("normal", has_theme_stylebox("hover_pressed")
                                                      ? get_theme_stylebox("hover_pressed")
                                                      : get_theme_stylebox("pressed"));
            add_theme_color_override("font_color", has_theme_color("font_hover_pressed_color")
                                                       ? get_theme_color("font_hover_pressed_color")
                                                       : get_theme_color("font_pressed_color"));
        } else if (_state == "focus") {
            add_theme_color_override("font_color", get_theme_color("font_focus_color"));
        }
    }

protected:
    void on_draw() override {
        Button::on_draw();
        // The focus box goes on after the base drawing, so it lies over the button's face and
        // text. A kind without a focus box simply gets none.
        if (_state == "focus")
            if (auto f = get_theme_stylebox("focus")) draw_style_box(*f, Rect2({0, 0}, size()));
    }

private:
    std::string _state;
};

// Every icon file, tinted white, at three pixels per grid unit, with its name under it.
class IconSheet : public Control {
public:
    static constexpr int COLUMNS = 6;
    static constexpr float CELL_W = 88, CELL_H = 64, ICON_CELL = 3;
    std::vector<std::string> names;

    glm::vec2 get_minimum_size() const override {
        // Rounds up to whole rows: 13 names give (13 + 5) / 6 = 3 rows, 192 pixels high. With no
        // names the height is 0 while the width stays 528.
        int rows = (int(names.size()) + COLUMNS - 1) / COLUMNS;
        return {COLUMNS * CELL_W, float(rows) * CELL_H};
    }

protected:
    void on_draw() override {
        auto font = get_theme_default_font();
        for (size_t i = 0; i < names.size(); ++i) {
            // The row must come from the integer division, before the conversion to float: icon 8
            // lands in column 2, row 1, at (176, 64).
            glm::vec2 cell{float(i % COLUMNS) * CELL_W, float(i / COLUMNS) * CELL_H};
            auto icon = orvel::Icons::get_icon(names[i]);
            if (icon) {
                glm::vec2 s = orvel::Icons::draw_size(icon, ICON_CELL);
                // Centres the icon across the cell and within its top 44 pixels, which keeps the
                // lower 20 for the name. A 36 by 30 icon is offset by (26, 7); rounding keeps its
                // corner on a whole pixel of the sheet.
                glm::vec2 p = glm::round(cell + glm::vec2((CELL_W - s.x) * 0.5f, (44 - s.y) * 0.5f));
                draw_texture_rect(icon, Rect2(p, s), INK);
            } else {
                // An icon that could not be had leaves a hollow square in its cell, and its name
                // is still written below, so the gap shows in the picture.
                draw_rect(Rect2(cell + glm::vec2(36, 10), {24, 24}), BAD, false, 2);
            }
            if (font)
                draw_string(*font, cell + glm::vec2(0, 58), names[i], 11, MUTED, HorizontalAlignment::Center,
                            CELL_W);
        }
    }
};

// Each crosshair style, in the settings panel's order: the defaults on the first row, then
// thicker, outlined and opened by a spread on the second.
class CrosshairSheet : public Control {
public:
    // Borrowed, not owned; build points it at the Sampler's Game. While it is null the sheet draws
    // nothing. Drawing overwrites this Game's crosshair settings, so it should not be one whose
    // settings matter elsewhere.
    orvel::Game* game = nullptr;
    static constexpr float CELL = 88;

    // Two rows of cells with one 20 pixel caption band: 528 by 196. The six is set by hand and has
    // to agree with the length of CROSSHAIR_STYLE_ORDER, which decides how many columns are drawn.
    glm::vec2 get_minimum_size() const override { return {6 * CELL, 2 * CELL + 20}; }

protected:
    void on_draw() override {
        if (!game) return;
        auto font = get_theme_default_font();
        for (int row = 0; row < 2; ++row)
            for (size_t i = 0; i < orvel::Game::CROSSHAIR_STYLE_ORDER.size(); ++i) {
                // i is the place on the sheet, while style is the value stored in the Game and the
                // index of its name in CROSSHAIR_STYLES. Mixing them up would put names under the
                // wrong crosshairs.
                int style = orvel::Game::CROSSHAIR_STYLE_ORDER[i];
                glm::vec2 cell{float(i) * CELL, float(row) * (CELL + 20)};
                Color back = row == 0 ? Color(0.32f, 0.36f, 0.3f) : Color(0.75f, 0.78f, 0.8f);
                draw_rect(Rect2(cell + glm::vec2(4, 4), {CELL - 8, CELL - 8}), back);
                // Crosshair::draw is handed the Game, so the settings go in before each call. Both
                // rows set every field, because the sheet is drawn again for the second picture
                // and the first row would otherwise inherit the outline, thickness and colour left
                // by the second.
                game->crosshair_style = style;
                game->ch_outline = row == 1;
                game->ch_thickness = row == 1 ? 3.0 : 2.0;
                game->ch_color = row == 1 ? 1 : 0;
                orvel::Crosshair::draw(*game, *this, cell + glm::vec2(CELL * 0.5f), row == 1 ? 6.0f : 0.0f);
                // Captions appear under the first row only, at 102 pixels down, inside the band
                // between row one's cells and row two's start at 108. The crosshair below in the
                // same column has the same style.
                if (font && row == 0)
                    draw_string(*font, cell + glm::vec2(0, CELL + 14),
                                std::string(orvel::Game::CROSSHAIR_STYLES[size_t(style)]), 12, MUTED,
                                HorizontalAlignment::Center, CELL);
            }
    }
};

Label* label(Node* parent, const std::string& text, const char* variation = nullptr) {
    // Without a variation the label keeps the plain Label look. The label is returned so that
    // callers can chain size flags or overrides onto it.
    auto* l = parent->add_new<Label>(text);
    if (variation) l->set_theme_type_variation(variation);
    return l;
}

// Returns the column inside the panel, not the panel itself, so whatever the caller adds stacks
// under the heading.
VBoxContainer* card(Node* parent, const std::string& heading) {
    auto* panel = parent->add_new<PanelContainer>();
    panel->set_theme_type_variation("CardPanel");
    auto* col = panel->add_new<VBoxContainer>();
    col->add_theme_constant_override("separation", 10);
    label(col, heading, "HeaderLabel");
    return col;
}

HBoxContainer* row(Node* parent, int separation = 10) {
    auto* r = parent->add_new<HBoxContainer>();
    r->add_theme_constant_override("separation", separation);
    return r;
}

// Owns the tree and the Game; gui and option are plain pointers, null until build fills them in.
// Members are destroyed in reverse order, so the Game goes before the tree, and no control may
// follow its pointer to the Game while being torn down.
struct Sampler {
    std::unique_ptr<SceneTree> tree;
    Gui* gui = nullptr;
    OptionButton* option = nullptr;
    std::unique_ptr<orvel::Game> game;
};

void add_buttons(Node* parent, std::vector<StateButton*>& pending) {
    VBoxContainer* c = card(parent, "BUTTON KINDS BY STATE");
    auto* grid = c->add_new<GridContainer>();
    // One column for the kind's name plus one for each entry of STATES, so a new state needs a
    // higher count here. The empty Control added below fills the top left corner; without it the
    // headings would sit one column too far left.
    grid->set_columns(7);
    grid->add_theme_constant_override("h_separation", 8);
    grid->add_theme_constant_override("v_separation", 8);
    grid->add_new<Control>();
    for (const char* s : STATES) label(grid, s, "HeaderLabel");
    for (const char* kind : {"Button", "PrimaryButton", "NavButton", "CardButton", "ListRow"}) {
        label(grid, kind, "MutedLabel")->set_v_size_flags(SIZE_SHRINK_CENTER);
        for (const char* s : STATES) {
            auto* b = grid->add_new<StateButton>(std::string(kind) == "PrimaryButton" ? "DEPLOY" : "Play", s);
            // "Button" is the base type itself and needs no variation. The kinds are compared as
            // std::string because comparing two char pointers would compare addresses, not text.
            if (std::string(kind) != "Button") b->set_theme_type_variation(kind);
            b->set_h_size_flags(SIZE_EXPAND_FILL);
            // Styling waits until build calls apply_state, since the theme lookups depend on the
            // variation set just above.
            pending.push_back(b);
        }
    }
}

void add_text(Node* parent) {
    VBoxContainer* c = card(parent, "LABEL AND PANEL KINDS");
    label(c, "TitleLabel: ORVEL", "TitleLabel");
    label(c, "Label: the interface font, 18 px, in ink");
    label(c, "HeaderLabel: SECTION HEADER", "HeaderLabel");
    label(c, "MutedLabel: secondary text, 14 px", "MutedLabel");
    label(c, "AccentLabel: ACCENT NOTE", "AccentLabel");
    auto* colours = row(c, 12);
    // Naming std::pair in the first entry fixes the element type of the list; the other entries
    // are plain braces converted to it.
    for (auto [name, col] : {std::pair{"+250", GOOD},
                             {"-100", BAD},
                             {"BLUE", BLUE_TEAM},
                             {"RED", RED_TEAM},
                             {"CT", CT_COLOR},
                             {"T", T_COLOR},
                             {"faint", FAINT}}) {
        label(colours, name)->add_theme_color_override("font_color", col);
    }
    auto* panels = row(c, 12);
    auto* base = panels->add_new<PanelContainer>();
    label(base, "PanelContainer");
    auto* inner = panels->add_new<PanelContainer>();
    inner->set_theme_type_variation("CardPanel");
    label(inner, "CardPanel");
    auto* chips = row(panels, 6);
    chips->set_v_size_flags(SIZE_SHRINK_CENTER);
    for (const char* t : {"BOMB", "5v5", "EU-WEST"}) {
        auto* chip = chips->add_new<PanelContainer>();
        chip->set_theme_type_variation("Chip");
        label(chip, t, "AccentLabel");
    }
}

void add_inputs(Sampler& s, Node* parent, LineEdit*& focus_me) {
    VBoxContainer* c = card(parent, "FIELDS, DROP-DOWN, SWITCHES, CHECK BOXES");
    auto* name = c->add_new<LineEdit>();
    name->set_placeholder("Player name (placeholder)");
    // Handed back through the reference, because build gives it the focus only after the layout is
    // done. The drop-down is kept in the Sampler instead, as main needs it later.
    focus_me = c->add_new<LineEdit>();
    focus_me->set_text("Focused field");
    auto* ro = c->add_new<LineEdit>();
    ro->set_text("Read-only field");
    ro->set_editable(false);
    s.option = c->add_new<OptionButton>();
    for (const char* q : {"Quality: Low", "Quality: Medium", "Quality: High"}) s.option->add_item(q);
    s.option->select(1);
    auto* toggles = c->add_new<GridContainer>();
    toggles->set_columns(2);
    // Taking a CheckBox pointer covers both kinds, since CheckButton converts to it.
    auto add_toggle = [&](CheckBox* t, bool on, bool disabled) {
        t->set_pressed_no_signal(on);
        t->set_disabled(disabled);
        t->set_h_size_flags(SIZE_EXPAND_FILL);
    };
    // The grid fills row by row, so switches and check boxes must alternate here to keep switches
    // on the left and boxes on the right.
    add_toggle(toggles->add_new<CheckButton>("Switch on"), true, false);
    add_toggle(toggles->add_new<CheckBox>("Check box ticked"), true, false);
    add_toggle(toggles->add_new<CheckButton>("Switch off"), false, false);
    add_toggle(toggles->add_new<CheckBox>("Check box clear"), false, false);
    add_toggle(toggles->add_new<CheckButton>("On, disabled"), true, true);
    add_toggle(toggles->add_new<CheckBox>("Ticked, disabled"), true, true);
    add_toggle(toggles->add_new<CheckButton>("Off, disabled"), false, true);
    add_toggle(toggles->add_new<CheckBox>("Clear, disabled"), false, true);
}

void add_ranges(Node* parent) {
    VBoxContainer* c = card(parent, "SLIDERS AND PROGRESS");
    for (auto [text, v, enabled] : {std::tuple{"Volume", 65.0, true}, {"Disabled", 30.0, false}}) {
        auto* r = row(c);
        // The same minimum width as the "Loading" label below, which lines up the start of the
        // sliders and the progress bar as long as no text is wider.
        label(r, text)->set_custom_minimum_size({90, 0});
        auto* sl = r->add_new<HSlider>();
        sl->set_h_size_flags(SIZE_EXPAND_FILL);
        sl->set_v_size_flags(SIZE_SHRINK_CENTER);
        // The maximum goes in before the value, so that 65 is placed against 100 and not against
        // whatever range the slider starts with.
        sl->set_max(100);
        sl->set_value_no_signal(v);
        sl->set_editable(enabled);
    }
    auto* r = row(c);
    label(r, "Loading", "MutedLabel")->set_custom_minimum_size({90, 0});
    auto* bar = r->add_new<ProgressBar>();
    bar->set_h_size_flags(SIZE_EXPAND_FILL);
    bar->set_v_size_flags(SIZE_SHRINK_CENTER);
    // No maximum is set for the bar, so this value is on the bar's own scale, unlike the sliders'
    // 0 to 100.
    bar->set_value(0.42);
}

void add_tabs_and_list(Node* parent) {
    auto* tabs = parent->add_new<TabContainer>();
    tabs->set_custom_minimum_size({0, 250});
    VBoxContainer* first = nullptr;
    for (const char* t : {"LOBBIES", "FRIENDS", "NEWS"}) {
        auto* page = tabs->add_new<VBoxContainer>();
        page->set_name(t);
        if (!first) first = page;
    }
    // Titles are given by index, so their order must follow the order in which the loop above
    // created the pages.
    tabs->set_tab_title(0, "LOBBIES");
    tabs->set_tab_title(1, "FRIENDS");
    tabs->set_tab_title(2, "NEWS");
    // Lets the twelve rows be taller than the page. The scroll area takes the page's height and
    // the list takes its width, so the rows span it. The other two pages stay empty.
    auto* scroll = first->add_new<ScrollContainer>();
    scroll->set_v_size_flags(SIZE_EXPAND_FILL);
    auto* list = scroll->add_new<VBoxContainer>();
    list->set_h_size_flags(SIZE_EXPAND_FILL);
    list->add_theme_constant_override("separation", 4);
    // The player count varies from row to row without leaving 1 to 9: lobby 1 shows 2/10, lobby 8
    // shows 9/10, lobby 9 shows 1/10.
    for (int i = 1; i <= 12; ++i) {
        auto* b =
            list->add_new<Button>("Lobby #" + std::to_string(i) + "   " + std::to_string(i % 9 + 1) + "/10");
        b->set_theme_type_variation("ListRow");
        b->set_text_alignment(HorizontalAlignment::Left);
    }
}

std::vector<std::string> icon_names() {
    std::vector<std::string> names;
    std::error_code ec;
    // With the error code, a directory that cannot be opened gives an empty list, and thus an
    // empty sheet, instead of an exception. The extension must match exactly, and heart.svg would
    // yield "heart". Directory order is unspecified, hence the sort afterwards.
    for (const auto& e : std::filesystem::directory_iterator(resource_root() + "/assets/icons", ec))
        if (e.path().extension() == ".svg") names.push_back(e.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

void build(Sampler& s, std::shared_ptr<Theme> theme, glm::vec2 size) {
    s.tree = std::make_unique<SceneTree>();
    s.tree->root()->set_size(size);
    s.gui = Gui::install(*s.tree);
    s.game = std::make_unique<orvel::Game>(orvel::make_engine_platform());

    auto* screen = s.tree->root()->add_new<Control>("Screen");
    screen->set_anchors_preset(LayoutPreset::FullRect);
    // Set on the common ancestor before anything is added, so every control below finds its look
    // here, including the lookups in apply_state.
    screen->set_theme(theme);
    auto* bg = screen->add_new<ColorRect>(Color(0.035f, 0.04f, 0.05f, 1));
    bg->set_anchors_preset(LayoutPreset::FullRect);
    auto* outer = screen->add_new<VBoxContainer>();
    outer->set_anchors_preset(LayoutPreset::FullRect);
    outer->add_theme_constant_override("separation", 0);

    // Top bar: the title and the navigation buttons, the first one selected.
    auto* bar = outer->add_new<PanelContainer>();
    bar->set_theme_type_variation("BarPanel");
    auto* bar_row = row(bar, 4);
    label(bar_row, "ORVEL", "TitleLabel")->set_v_size_flags(SIZE_SHRINK_CENTER);
    // An empty control that takes up the spare width and so pushes the navigation buttons to the
    // right end of the bar.
    bar_row->add_new<Control>()->set_h_size_flags(SIZE_EXPAND_FILL);
    auto nav = ButtonGroup::create();
    for (const char* n : {"PLAY", "LOADOUT", "SHOP", "SETTINGS"}) {
        auto* b = bar_row->add_new<Button>(n);
        b->set_theme_type_variation("NavButton");
        b->set_button_group(nav);
        if (std::string(n) == "PLAY") b->set_pressed_no_signal(true);
    }

    auto* margin = outer->add_new<MarginContainer>();
    margin->set_v_size_flags(SIZE_EXPAND_FILL);
    margin->set_margin_all(20);
    auto* columns = row(margin, 16);
    auto column = [&](float min_w) {
        auto* c = columns->add_new<VBoxContainer>();
        c->set_h_size_flags(SIZE_EXPAND_FILL);
        c->set_custom_minimum_size({min_w, 0});
        c->add_theme_constant_override("separation", 16);
        return c;
    };

    std::vector<StateButton*> pending;
    VBoxContainer* c1 = column(0);
    add_buttons(c1, pending);
    add_text(c1);

    LineEdit* focus_me = nullptr;
    VBoxContainer* c2 = column(0);
    add_inputs(s, c2, focus_me);
    add_ranges(c2);
    add_tabs_and_list(c2);

    VBoxContainer* c3 = column(0);
    // Replaces the expanding flag set by column: this column keeps the width its two sheets need,
    // and the first two share what is left.
    c3->set_h_size_flags(SIZE_FILL);
    VBoxContainer* icons = card(c3, "ICONS (assets/icons)");
    auto* sheet = icons->add_new<IconSheet>();
    sheet->names = icon_names();
    VBoxContainer* ch = card(c3, "CROSSHAIR STYLES");
    auto* cross = ch->add_new<CrosshairSheet>();
    cross->game = s.game.get();

    // The order matters: the overrides go on once the tree is complete, then the layout takes in
    // any change of size they cause, and the focus is given last, to a field that already has its
    // place.
    for (StateButton* b : pending) b->apply_state();
    s.gui->update_layout();
    if (focus_me) focus_me->grab_focus();
}

bool shot(Renderer& r, Sampler& s, const std::string& path) {
    // The step gives the tree one update before drawing, so a change made since the last picture,
    // such as the popup opening, has been processed.
    s.tree->step(1.0 / 60.0);
    r.begin_frame();
    r.render_frame(*s.tree->root(), s.gui->draw());
    r.finish();
    bool ok = r.save_screenshot(path);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", path.c_str());
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    std::string out = argc > 1 ? argv[1] : ".";
    // Must come before the fonts, the theme and the tree are made, since icon_names, for one,
    // builds its path from this root. The default is fixed at build time.
    set_resource_root(argc > 2 ? argv[2] : ORVEL_SOURCE_DIR);
    std::string err;
    // Declared before the renderer and the Sampler, so it is destroyed after both and the context
    // outlives what was made with it.
    auto ctx = GlContext::create(
        {.width = 1920, .height = 1080, .visible = false, .title = "ORVEL theme sampler"}, &err);
    if (!ctx) {
        std::fprintf(stderr, "theme_sampler: no GL context: %s\n", err.c_str());
        return 1;
    }
    auto renderer = Renderer::create_gl(ctx->profile());
    if (!renderer) return 1;
    renderer->set_window_size(ctx->drawable_size());

    auto title = orvel::make_title_font(default_font());
    auto theme = orvel::build_theme(orvel::make_ui_font(default_font()), title);
    Sampler s;
    // Uses the context's real drawable size, the same one given to the renderer, so the layout
    // fills the picture even if it differs from the size requested.
    build(s, theme, glm::vec2(ctx->drawable_size()));

    bool ok = shot(*renderer, s, out + "/theme_sampler.png");
    s.option->show_popup();
    // The &= still runs the second shot when the first has failed, so one bad write does not cost
    // the other picture.
    ok &= shot(*renderer, s, out + "/theme_sampler_popup.png");
    return ok ? 0 : 1;
}
