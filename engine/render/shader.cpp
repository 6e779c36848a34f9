/*
 * Turns shader text into code for the backend plus a list of uniforms with their defaults. load
 * reads a file and hands it to from_source, which walks the text once, copying it to _code and
 * rewriting uniform declarations without their initialisers. Declarations of a type known to
 * type_from_name are also recorded, with parse_value reading the default. find_uniform and
 * has_function then answer from what that pass stored.
 */
#include "engine/render/shader.h"

#include "engine/core/log.h"
#include "engine/core/paths.h"

#include <cctype>
#include <cstdlib>

namespace engine {

namespace {

// Incremented before use, so the first shader gets 1 and 0 remains the value of a Shader without
// an assigned id.
uint64_t g_next_shader_id = 0;

// On failure out is left unwritten, so the caller must check the result before reading it.
bool type_from_name(std::string_view t, ShaderValueType& out) {
    static const struct {
        const char* name;
        ShaderValueType type;
    } table[] = {{"float", ShaderValueType::Float},
                 {"vec2", ShaderValueType::Vec2},
                 {"vec3", ShaderValueType::Vec3},
                 {"vec4", ShaderValueType::Vec4},
                 {"int", ShaderValueType::Int},
                 {"bool", ShaderValueType::Bool},
                 {"sampler2D", ShaderValueType::Sampler2D}};
    for (const auto& e : table)
        if (t == e.name) {
            out = e.type;
            return true;
        }
    return false;
}

// The result views the caller's characters and must not outlive them. The uint8_t casts are needed
// because isspace is undefined for negative char values.
std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(uint8_t(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(uint8_t(s.back()))) s.remove_suffix(1);
    return s;
}

// "0.4", "vec3(1.0, 0.5, 0.2)", "vec3(1.0)", "true". Unknown forms leave the value at zero.
ShaderValue parse_value(ShaderValueType type, std::string_view text) {
    ShaderValue out{type, glm::vec4(0.0f)};
    text = trim(text);
    if (text == "true") {
        out.v.x = 1;
        return out;
    }
    if (text == "false") return out;
    // A constructor form is reduced to what lies between its first '(' and last ')'; a bare number
    // is parsed whole as a single argument.
    size_t open = text.find('(');
    std::string_view args = text;
    if (open != std::string_view::npos) {
        size_t close = text.rfind(')');
        if (close == std::string_view::npos || close < open) return out;
        args = text.substr(open + 1, close - open - 1);
    }
    int n = 0;
    // Reads at most four components, the size of v. "vec3(1.0, 0.5, 0.2)" gives (1, 0.5, 0.2, 0),
    // w keeping its zero. strtof needs a terminated string, hence the copy, and returns 0 for text
    // that is not a number.
    while (!args.empty() && n < 4) {
        size_t comma = args.find(',');
        std::string part(trim(args.substr(0, comma)));
        out.v[n++] = std::strtof(part.c_str(), nullptr);
        if (comma == std::string_view::npos) break;
        args.remove_prefix(comma + 1);
    }
    // vecN(x) fills every component.
    if (n == 1 && open != std::string_view::npos) out.v = glm::vec4(out.v.x);
    return out;
}

bool is_ident(char c) {
    return std::isalnum(uint8_t(c)) || c == '_';
}

} // namespace

std::shared_ptr<Shader> Shader::load(std::string_view rel) {
    std::string path = resource_path(rel);
    std::string src;
    if (path.empty() || !read_file(path, src)) {
        log_warn("shader: cannot read {}", std::string(rel));
        return nullptr;
    }
    return from_source(std::move(src), std::string(rel));
}

std::shared_ptr<Shader> Shader::from_source(std::string source, std::string name) {
    std::shared_ptr<Shader> s(new Shader());
    s->_name = std::move(name);
    s->_source = std::move(source);
    s->_id = ++g_next_shader_id;
    const std::string& src = s->_source;
    std::string& code = s->_code;
    code.reserve(src.size());
    size_t i = 0;
    while (i < src.size()) {
        // Comments pass through untouched and are not parsed.
        if (src.compare(i, 2, "//") == 0) {
            size_t e = src.find('\n', i);
            e = e == std::string::npos ? src.size() : e;
            code.append(src, i, e - i);
            i = e;
            continue;
        }
        if (src.compare(i, 2, "/*") == 0) {
            size_t e = src.find("*/", i + 2);
            e = e == std::string::npos ? src.size() : e + 2;
            code.append(src, i, e - i);
            i = e;
            continue;
        }
        // Only the whole word followed by whitespace counts, so "my_uniform" and "uniforms" are
        // copied like other text.
        if (src.compare(i, 7, "uniform") == 0 && (i == 0 || !is_ident(src[i - 1])) && i + 7 < src.size() &&
            std::isspace(uint8_t(src[i + 7]))) {
            size_t semi = src.find(';', i);
            if (semi == std::string::npos) break;
            std::string_view decl(src.data() + i + 7, semi - i - 7);
            // For " float vignette = 0.4" the head is "float vignette" and the text after '=' goes
            // to parse_value. Without '=', eq is npos and the whole declaration is the head.
            size_t eq = decl.find('=');
            std::string_view head = trim(decl.substr(0, eq));
            // head: "[precision] type name"
            size_t sp = head.find_last_of(" \t\n");
            if (sp != std::string_view::npos) {
                std::string_view uname = trim(head.substr(sp + 1));
                std::string_view tpart = trim(head.substr(0, sp));
                // Keeps the last word before the name, so "highp float" is looked up as "float".
                size_t tsp = tpart.find_last_of(" \t\n");
                if (tsp != std::string_view::npos) tpart = tpart.substr(tsp + 1);
                ShaderValueType type;
                // A type outside the table, such as mat4, gets no ShaderUniform, but its
                // declaration is still written to the code.
                if (type_from_name(tpart, type)) {
                    ShaderUniform u{std::string(uname), type, {type, glm::vec4(0.0f)}};
                    if (eq != std::string_view::npos)
                        u.default_value = parse_value(type, decl.substr(eq + 1));
                    s->_uniforms.push_back(std::move(u));
                }
            }
            code.append("uniform ");
            code.append(head);
            code.push_back(';');
            i = semi + 1;
            continue;
        }
        code.push_back(src[i++]);
    }
    return s;
}

// The pointer refers into _uniforms, so it is valid only while the Shader lives.
const ShaderUniform* Shader::find_uniform(std::string_view name) const {
    for (const auto& u : _uniforms)
        if (u.name == name) return &u;
    return nullptr;
}

bool Shader::has_function(std::string_view fn) const {
    size_t pos = 0;
    while ((pos = _code.find(fn, pos)) != std::string::npos) {
        size_t end = pos + fn.size();
        // Both neighbours must be outside an identifier, so a search for "sky" passes over
        // "sky_color".
        bool word = (pos == 0 || !is_ident(_code[pos - 1])) && (end >= _code.size() || !is_ident(_code[end]));
        if (word) {
            // "void <fn>" followed by "(".
            size_t b = pos;
            while (b > 0 && std::isspace(uint8_t(_code[b - 1]))) --b;
            // Whitespace is skipped on both sides: "void  sky (" matches, while a plain call
            // "sky()" after a semicolon does not.
            size_t a = end;
            while (a < _code.size() && std::isspace(uint8_t(_code[a]))) ++a;
            if (b >= 4 && _code.compare(b - 4, 4, "void") == 0 && a < _code.size() && _code[a] == '(')
                return true;
        }
        pos = end;
    }
    return false;
}

} // namespace engine
