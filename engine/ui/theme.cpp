/*
 * Stores theme values in one table per kind, keyed by type and then by name, along with type
 * variations and a default font. Setters that change the theme bump the style generation, while
 * lookups only read and report a missing entry as null or an empty view.
 */
#include "engine/ui/theme.h"

#include "engine/ui/style_generation.h"

namespace engine {

namespace {

// Creates the type's inner table on first use and replaces any value already under the name. The
// generation is bumped even if the new value equals the old one.
template <class T, class Table>
void put(Table& table, std::string_view name, std::string_view type, T value) {
    auto it = table.find(type);
    if (it == table.end()) it = table.emplace(std::string(type), typename Table::mapped_type{}).first;
    it->second.insert_or_assign(std::string(name), std::move(value));
    bump_style_generation();
}

// Returns a pointer to the stored value, not a copy, or null when either the type or the name is
// unknown. No inner table is created by a lookup.
template <class Table>
auto find_in(const Table& table, std::string_view name, std::string_view type) -> const
    typename Table::mapped_type::mapped_type* {
    auto it = table.find(type);
    if (it == table.end()) return nullptr;
    auto jt = it->second.find(name);
    return jt == it->second.end() ? nullptr : &jt->second;
}

} // namespace

void Theme::set_color(std::string_view name, std::string_view type, const Color& c) {
    put(_colors, name, type, c);
}
void Theme::set_constant(std::string_view name, std::string_view type, int v) {
    put(_constants, name, type, v);
}
void Theme::set_font_size(std::string_view name, std::string_view type, int size) {
    put(_font_sizes, name, type, size);
}
void Theme::set_font(std::string_view name, std::string_view type, std::shared_ptr<Font> font) {
    put(_fonts, name, type, std::move(font));
}
void Theme::set_stylebox(std::string_view name, std::string_view type, std::shared_ptr<StyleBox> box) {
    put(_styleboxes, name, type, std::move(box));
}
void Theme::set_icon(std::string_view name, std::string_view type, std::shared_ptr<Texture> icon) {
    put(_icons, name, type, std::move(icon));
}

const Color* Theme::find_color(std::string_view name, std::string_view type) const {
    return find_in(_colors, name, type);
}
// The pointer lets a caller tell a stored 0 from a constant that was never set.
const int* Theme::find_constant(std::string_view name, std::string_view type) const {
    return find_in(_constants, name, type);
}
const int* Theme::find_font_size(std::string_view name, std::string_view type) const {
    return find_in(_font_sizes, name, type);
}
// Two levels of null are possible: no entry gives a null pointer, while an entry set to a null
// font gives a pointer to an empty shared_ptr.
const std::shared_ptr<Font>* Theme::find_font(std::string_view name, std::string_view type) const {
    return find_in(_fonts, name, type);
}
const std::shared_ptr<StyleBox>* Theme::find_stylebox(std::string_view name, std::string_view type) const {
    return find_in(_styleboxes, name, type);
}
const std::shared_ptr<Texture>* Theme::find_icon(std::string_view name, std::string_view type) const {
    return find_in(_icons, name, type);
}

void Theme::set_type_variation(std::string_view variation, std::string_view base) {
    // A type based on itself would never end for a caller that follows bases one by one, so it is
    // ignored, as is an empty name.
    if (variation.empty() || variation == base) return;
    _variations.insert_or_assign(std::string(variation), std::string(base));
    bump_style_generation();
}

// The view refers to the string held in the table, so it must not be kept across a change to that
// variation. An empty view means no base.
std::string_view Theme::variation_base(std::string_view variation) const {
    auto it = _variations.find(variation);
    return it == _variations.end() ? std::string_view{} : std::string_view(it->second);
}

void Theme::set_default_font(std::shared_ptr<Font> font) {
    _default_font = std::move(font);
    bump_style_generation();
}

void Theme::set_default_font_size(int size) {
    _default_font_size = size;
    bump_style_generation();
}

} // namespace engine
