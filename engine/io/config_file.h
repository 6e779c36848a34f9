// The sectioned settings file: "[section]" headers, then "key = value" lines whose values carry
// their type.
//
//   [video]
//   fov = 90.0                      ; real: always written with a point or an exponent
//   fullscreen = false              ; truth value
//   pixel_size = 3                  ; whole number (64-bit)
//   map_id = "yard"                 ; text, quoted, with \" \\ \n \t \r \uXXXX escapes
//   ch_custom = Color(0.3, 1, 0.4, 1)
//   offset = Vector2(1.5, -2)       ; also Vector3(x, y, z)
//   touch_layout = {"fire": [0.9, 0.7], "jump": {"size": 1.2}}
//   nothing = null
//
// Each key sits on one line, dictionaries and arrays included, so damage stays local: the reader
// drops a line it cannot read (and the keys under a header it cannot read) and keeps the rest,
// and a file cut short keeps every whole line before the cut (a last line without its line break
// is taken as cut and dropped). Lines starting with ';' or '#' are comments. Sections and keys are written in
// the order they were first set. Reals are written in the shortest form that reads back as the same double.
#pragma once

#include "engine/core/variant.h"
#include "engine/io/file_io.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

class ConfigFile {
public:
    struct ParseReport {
        size_t dropped_lines = 0;      // lines that could not be read (or fell under a bad header)
        size_t first_dropped_line = 0; // 1-based; 0 when nothing was dropped
    };

    // Section and key names: 1 to 128 characters out of letters, digits and "_-./".
    static bool is_valid_name(std::string_view name);

    bool has_section(std::string_view section) const;
    bool has_key(std::string_view section, std::string_view key) const;
    // The stored value; nil when missing.
    const Variant& get(std::string_view section, std::string_view key) const;
    // The stored value, or def when missing.
    Variant get_value(std::string_view section, std::string_view key, const Variant& def = {}) const;
    // Adds or replaces a value; false (and nothing stored) for an invalid section or key name.
    bool set(std::string_view section, std::string_view key, Variant value);
    bool erase(std::string_view section, std::string_view key);
    bool erase_section(std::string_view section);
    std::vector<std::string> sections() const;
    std::vector<std::string> keys(std::string_view section) const;
    void clear() { _sections.clear(); }

    // Replaces the contents with what text holds.
    ParseReport parse(std::string_view text);
    std::string to_text() const;

    // Reads a file (contents cleared unless the result is Ok); report may be null.
    FileStatus load(const std::string& path, ParseReport* report = nullptr);
    // Writes atomically (see file_io.h).
    bool save(const std::string& path, const WriteOptions& options = {}) const;

private:
    Dictionary* find_section(std::string_view section);
    const Dictionary* find_section(std::string_view section) const;
    std::vector<std::pair<std::string, Dictionary>> _sections;
};

// One value in the file's notation, and back. Parsing fails (out untouched) on anything but one
// whole value, or on nesting deeper than 64.
std::string config_value_to_text(const Variant& v);
bool config_value_from_text(std::string_view text, Variant& out);

} // namespace engine
