/*
 * Compiles a plural expression into a flat vector of nodes and evaluates it for a count.
 * parse_header cuts the two fields out of the header and hands them to parse_expression, which
 * runs PluralParser over a local vector and moves the result into the rule only on success. The
 * parser's functions return node indexes, with -1 for failure, and parents refer to children by
 * index. index walks the tree through eval and turns to the English rule when the tree is empty,
 * the evaluation fails or the result is no valid form.
 */
#include "engine/text/plural_rule.h"

#include <algorithm>
#include <limits>
#include <string>

namespace engine {

namespace {
// This also bounds the recursion of eval. A chain such as n+n+n is parsed by a loop and adds no
// nesting, yet its tree grows one level deeper with each operator.
constexpr size_t MAX_EXPRESSION = 1024; // characters
// Depth grows in conditional and in repeated '!'. A pair of parentheses costs two levels, one in
// primary and one in conditional, so 23 nested pairs still parse and 24 do not.
constexpr int MAX_NESTING = 48;
constexpr int MAX_FORMS = 16;
} // namespace

// Recursive descent, one function per precedence level (lowest first).
class PluralParser {
public:
    PluralParser(std::string_view s, std::vector<PluralRule::Node>& nodes) : _s(s), _nodes(nodes) {}

    // The whole text must be consumed: "n 1" stops after the n and fails. _ok is tested besides
    // root because a missing ")" still returns a valid index.
    bool parse(int32_t& root) {
        root = conditional(0);
        skip();
        return _ok && root >= 0 && _i == _s.size();
    }

private:
    using Node = PluralRule::Node;
    std::string_view _s;
    std::vector<Node>& _nodes;
    size_t _i = 0;
    bool _ok = true;

    void skip() {
        while (_i < _s.size() && (_s[_i] == ' ' || _s[_i] == '\t' || _s[_i] == '\n' || _s[_i] == '\r')) ++_i;
    }
    // At the end of the text substr gives an empty view, which equals no token. _i never passes
    // _s.size(), where substr would throw.
    bool peek(std::string_view tok) {
        skip();
        return _s.substr(_i, tok.size()) == tok;
    }
    bool eat(std::string_view tok) {
        if (!peek(tok)) return false;
        _i += tok.size();
        return true;
    }
    // Operands are parsed before the call, so a node always lands behind its children and its
    // index is higher than theirs. After a failure nothing more is appended and -1 travels up.
    int32_t add(Node::Op op, int32_t a = -1, int32_t b = -1, int32_t c = -1, int64_t value = 0) {
        if (!_ok) return -1;
        _nodes.push_back(Node{op, value, a, b, c});
        return int32_t(_nodes.size() - 1);
    }
    // The failure is sticky: nothing sets _ok back to true, so an error deep in the recursion
    // still fails the whole parse.
    bool guard(int depth) {
        if (depth > MAX_NESTING) _ok = false;
        return _ok;
    }

    int32_t conditional(int depth) {
        if (!guard(depth)) return -1;
        int32_t cond = logical_or(depth + 1);
        if (!eat("?")) return cond;
        // Both branches recurse into conditional, which makes ?: group to the right: "a ? 0 : b ?
        // 1 : 2" reads as a ? 0 : (b ? 1 : 2). Each further ?: in a chain uses one more level of
        // depth.
        int32_t yes = conditional(depth + 1);
        if (!eat(":")) _ok = false;
        int32_t no = conditional(depth + 1);
        return add(Node::Cond, cond, yes, no);
    }
    int32_t logical_or(int depth) {
        int32_t a = logical_and(depth);
        while (_ok && eat("||")) a = add(Node::Or, a, logical_and(depth));
        return a;
    }
    int32_t logical_and(int depth) {
        int32_t a = equality(depth);
        while (_ok && eat("&&")) a = add(Node::And, a, equality(depth));
        return a;
    }
    int32_t equality(int depth) {
        int32_t a = relational(depth);
        // Looping instead of recursing groups to the left, so "n==1==0" compares the result of
        // n==1 with 0. The loop ends even after an error, since each round has to consume an
        // operator.
        for (;;) {
            if (eat("=="))
                a = add(Node::Eq, a, relational(depth));
            else if (eat("!="))
                a = add(Node::Ne, a, relational(depth));
            else
                return a;
        }
    }
    int32_t relational(int depth) {
        int32_t a = additive(depth);
        for (;;) {
            // The two-character operators must be tried first. Otherwise "n<=4" would match "<"
            // and leave "=4", which primary rejects.
            if (eat("<="))
                a = add(Node::Le, a, additive(depth));
            else if (eat(">="))
                a = add(Node::Ge, a, additive(depth));
            else if (eat("<"))
                a = add(Node::Lt, a, additive(depth));
            else if (eat(">"))
                a = add(Node::Gt, a, additive(depth));
            else
                return a;
        }
    }
    int32_t additive(int depth) {
        int32_t a = multiplicative(depth);
        for (;;) {
            if (eat("+"))
                a = add(Node::Add, a, multiplicative(depth));
            else if (eat("-"))
                a = add(Node::Sub, a, multiplicative(depth));
            else
                return a;
        }
    }
    int32_t multiplicative(int depth) {
        int32_t a = unary(depth);
        for (;;) {
            if (eat("*"))
                a = add(Node::Mul, a, unary(depth));
            else if (eat("/"))
                a = add(Node::Div, a, unary(depth));
            else if (eat("%"))
                a = add(Node::Mod, a, unary(depth));
            else
                return a;
        }
    }
    int32_t unary(int depth) {
        if (!guard(depth)) return -1;
        // "!=" is taken by equality before we get here, so a '!' here is a negation.
        if (eat("!")) return add(Node::Not, unary(depth + 1));
        return primary(depth);
    }
    int32_t primary(int depth) {
        skip();
        if (_i >= _s.size()) {
            _ok = false;
            return -1;
        }
        char c = _s[_i];
        if (c == '(') {
            ++_i;
            // Parentheses start again at the lowest precedence, so a full ?: may stand inside
            // them.
            int32_t inner = conditional(depth + 1);
            if (!eat(")")) _ok = false;
            return inner;
        }
        if (c == 'n') {
            ++_i;
            return add(Node::Var);
        }
        if (c >= '0' && c <= '9') {
            int64_t v = 0;
            while (_i < _s.size() && _s[_i] >= '0' && _s[_i] <= '9') {
                // Tested before each digit so that v * 10 + 9 still fits. The largest literal
                // accepted is therefore 9223372036854775799.
                if (v > (std::numeric_limits<int64_t>::max() - 9) / 10) {
                    _ok = false;
                    return -1;
                }
                v = v * 10 + (_s[_i++] - '0');
            }
            return add(Node::Num, -1, -1, -1, v);
        }
        _ok = false;
        return -1;
    }
};

// An empty node list is what marks the English rule. Both parse functions reset first, so any
// early return leaves the rule in this state.
void PluralRule::reset() {
    _nodes.clear();
    _root = -1;
    _nplurals = 2;
}

bool PluralRule::parse_expression(std::string_view expression, int nplurals) {
    reset();
    if (nplurals < 1 || nplurals > MAX_FORMS || expression.size() > MAX_EXPRESSION) return false;
    std::vector<Node> nodes;
    int32_t root = -1;
    if (!PluralParser(expression, nodes).parse(root)) return false;
    _nodes = std::move(nodes);
    _root = root;
    _nplurals = nplurals;
    return true;
}

bool PluralRule::parse_header(std::string_view header) {
    reset();
    // "nplurals=N; plural=EXPR;" with free spacing; the fields may come in either order.
    auto field = [&](std::string_view name, std::string_view& value) {
        size_t pos = 0;
        while ((pos = header.find(name, pos)) != std::string_view::npos) {
            // The name must begin a field: in "nplurals=3; plural=n>1" the search for "plural"
            // first hits position 1, is turned down because an 'n' precedes it, and goes on to
            // position 12.
            bool starts =
                pos == 0 || header[pos - 1] == ' ' || header[pos - 1] == ';' || header[pos - 1] == '\t';
            size_t eq = pos + name.size();
            while (eq < header.size() && header[eq] == ' ') ++eq;
            if (starts && eq < header.size() && header[eq] == '=') {
                // The value runs to the next ';' or, without one, to the end of the header, so the
                // closing semicolon is optional.
                size_t end = header.find(';', eq + 1);
                value = header.substr(eq + 1,
                                      end == std::string_view::npos ? std::string_view::npos : end - eq - 1);
                return true;
            }
            pos += name.size();
        }
        return false;
    };
    std::string_view count_text, expr;
    if (!field("nplurals", count_text) || !field("plural", expr)) return false;
    while (!count_text.empty() && count_text.front() == ' ') count_text.remove_prefix(1);
    while (!count_text.empty() && count_text.back() == ' ') count_text.remove_suffix(1);
    // Two digits keep the count at 99 or less, so the sum below cannot overflow. The real limits
    // are checked in parse_expression.
    if (count_text.empty() || count_text.size() > 2) return false;
    int count = 0;
    for (char c : count_text) {
        if (c < '0' || c > '9') return false;
        count = count * 10 + (c - '0');
    }
    return parse_expression(expr, count);
}

// Writes out only when it returns true. Logical and comparison operators yield 0 or 1, as in C.
bool PluralRule::eval(int32_t node, int64_t n, int64_t& out, int depth) const {
    // Children always come before their parent, so the walk ends; the depth check is a backstop.
    if (node < 0 || size_t(node) >= _nodes.size() || size_t(depth) > _nodes.size()) return false;
    const Node& nd = _nodes[size_t(node)];
    int64_t a = 0, b = 0;
    // Wrapping arithmetic through unsigned: no overflow can trap.
    auto wrap = [](uint64_t v) { return int64_t(v); };
    switch (nd.op) {
    case Node::Num:
        out = nd.value;
        return true;
    case Node::Var:
        out = n;
        return true;
    case Node::Not:
        if (!eval(nd.a, n, a, depth + 1)) return false;
        out = !a;
        return true;
    case Node::And:
        if (!eval(nd.a, n, a, depth + 1)) return false;
        // The right operand is evaluated only when it matters, as in C: "n && 10/n" gives 0 for n
        // = 0 instead of failing on the division.
        if (a && !eval(nd.b, n, b, depth + 1)) return false;
        out = a && b;
        return true;
    case Node::Or:
        if (!eval(nd.a, n, a, depth + 1)) return false;
        if (!a && !eval(nd.b, n, b, depth + 1)) return false;
        out = a || b;
        return true;
    case Node::Cond:
        if (!eval(nd.a, n, a, depth + 1)) return false;
        // Only the chosen branch is evaluated, so a division by zero in the other one does no
        // harm.
        return eval(a ? nd.b : nd.c, n, out, depth + 1);
    default:
        break;
    }
    if (!eval(nd.a, n, a, depth + 1) || !eval(nd.b, n, b, depth + 1)) return false;
    switch (nd.op) {
    case Node::Mul:
        out = wrap(uint64_t(a) * uint64_t(b));
        return true;
    case Node::Add:
        out = wrap(uint64_t(a) + uint64_t(b));
        return true;
    case Node::Sub:
        out = wrap(uint64_t(a) - uint64_t(b));
        return true;
    case Node::Div:
    case Node::Mod:
        // INT64_MIN / -1 does not fit in 64 bits and is undefined in C++, for % as well as for /.
        // An expression can reach -1 through subtraction, as in 0-1.
        if (b == 0 || (a == std::numeric_limits<int64_t>::min() && b == -1)) return false;
        out = nd.op == Node::Div ? a / b : a % b;
        return true;
    case Node::Lt:
        out = a < b;
        return true;
    case Node::Le:
        out = a <= b;
        return true;
    case Node::Gt:
        out = a > b;
        return true;
    case Node::Ge:
        out = a >= b;
        return true;
    case Node::Eq:
        out = a == b;
        return true;
    case Node::Ne:
        out = a != b;
        return true;
    default:
        return false;
    }
}

int PluralRule::index(int64_t n) const {
    // Negating as unsigned is defined for INT64_MIN too and gives 2^63.
    uint64_t magnitude = n < 0 ? uint64_t(0) - uint64_t(n) : uint64_t(n);
    // |INT64_MIN| does not fit; any huge count takes the same form as the largest one.
    int64_t m = magnitude > uint64_t(std::numeric_limits<int64_t>::max())
                    ? std::numeric_limits<int64_t>::max()
                    : int64_t(magnitude);
    if (!_nodes.empty()) {
        int64_t v = 0;
        // The range is checked on the 64-bit value, before it is narrowed to int. With "n%10==1 &&
        // n%100!=11 ? 0 : 1" and two forms, a count of -21 becomes 21 and gets form 0.
        if (eval(_root, m, v, 0) && v >= 0 && v < _nplurals) return int(v);
    }
    // The English rule, kept inside this language's forms: a one-form language has only form 0.
    return std::min(m != 1 ? 1 : 0, _nplurals - 1);
}

} // namespace engine
