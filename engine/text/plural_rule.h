// The plural rule of a language, from a catalogue's "Plural-Forms" header:
//   "nplurals=3; plural=(n%10==1 && n%100!=11 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2);"
//
// The expression is the C subset every catalogue uses: n, decimal integers, parentheses, ! and
// the binary operators * / % + - < <= > >= == != && || and ?:. It is parsed once into a small
// tree (length and nesting are capped) and evaluated with 64-bit arithmetic that cannot trap.
// Anything that goes wrong falls back to the English rule "n != 1" with two forms: a header that
// does not parse, a division by zero, or a result outside 0..nplurals-1.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace engine {

class PluralRule {
public:
    PluralRule() = default; // the English rule

    // Reads a whole "Plural-Forms" value; false (and the English rule) when it is malformed.
    bool parse_header(std::string_view plural_forms);
    // Compiles one expression for the given number of forms; false (and the English rule) on error.
    bool parse_expression(std::string_view expression, int nplurals);

    int nplurals() const { return _nplurals; }
    bool is_english() const { return _nodes.empty(); }
    // The form to use for the count n (negative counts behave like their magnitude).
    int index(int64_t n) const;

private:
    struct Node {
        enum Op : uint8_t {
            Num,
            Var,
            Not,
            Mul,
            Div,
            Mod,
            Add,
            Sub,
            Lt,
            Le,
            Gt,
            Ge,
            Eq,
            Ne,
            And,
            Or,
            Cond
        } op;
        int64_t value = 0;
        int32_t a = -1, b = -1, c = -1; // children, by index
    };
    friend class PluralParser;
    bool eval(int32_t node, int64_t n, int64_t& out, int depth) const;
    void reset();

    std::vector<Node> _nodes;
    int32_t _root = -1;
    int _nplurals = 2;
};

} // namespace engine
