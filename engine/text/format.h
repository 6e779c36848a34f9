// Safe text formatting for translated templates.
//
// Templates come from the program's own texts and their translations, never from the server or
// the player: server texts and names are only ever arguments. Even so a translation can be wrong,
// so the formatter checks every placeholder against its argument and never reads past the list.
//
// printf subset (format_printf): %s, %d (and %i), %f, %% with the flags '-' (left-align),
// '0' (pad numbers with zeros) and '+' (always a sign), a width and, for %f, a precision:
//   "%d", "%2d", "%02d", "%-9s", "%.2f", "%d%%".
// Widths count code points, not bytes, so "Zoë" pads like "Zoe". %s takes any value (reals in
// their shortest form, true/false, "" for nil); %d takes whole numbers and truncates reals toward
// zero; %f takes numbers. Named form (format_named): "{name}" is replaced by the value of "name";
// a brace that does not open such a placeholder stays as it is.
// A mismatch (a missing argument or key, a text for %d, an unknown or malformed placeholder)
// sets *ok to false; the output then keeps the offending placeholder as written.
// Arguments left over are not an error: a translation may leave the number out of a form.
#pragma once

#include "engine/core/variant.h"

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace engine {

std::string format_printf(std::string_view tmpl, std::span<const Variant> args, bool* ok = nullptr);
std::string format_printf(std::string_view tmpl, std::initializer_list<Variant> args, bool* ok = nullptr);
std::string format_named(std::string_view tmpl, const Dictionary& values, bool* ok = nullptr);

// Formats the translated template; when it does not fit the arguments, formats the English one.
std::string format_or_english(std::string_view translated, std::string_view english,
                              std::span<const Variant> args);
std::string format_named_or_english(std::string_view translated, std::string_view english,
                                    const Dictionary& values);

// The %s form of a value.
std::string display_text(const Variant& v);

} // namespace engine
