// weapon_models: writes the weapon, knife and frag model files at the catalogue's paths.
//
//   weapon_models [--root DIR]             write every model under DIR (default: the source tree)
//   weapon_models --check [--root DIR]     compare the files on disk with freshly built ones
//   weapon_models --turntable OUT.png [--hands] [ID ...]
//                                          draw the models (all, or the given ids) into a sheet
#include "game/core/weapon_catalogue.h"
#include "model_reader.h"
#include "turntable.h"
#include "weapon_models.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using orvel::WeaponCatalogue;

// Every id with a model file, in catalogue order.
std::vector<std::string_view> model_ids() {
    // The returned views refer to the catalogue's own id strings, so no text is copied.
    std::vector<std::string_view> ids;
    for (const orvel::WeaponStats& s : WeaponCatalogue::all_stats())
        if (!WeaponCatalogue::model_path(s.id).empty()) ids.push_back(s.id);
    return ids;
}

// Writes to a sibling file ending in .tmp and then renames it onto the target, so a write that
// reports failure returns with the old model untouched. A failed directory creation is not tested
// here; opening the temporary file then fails instead.
bool write_file(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    const fs::path tmp = path.string() + ".tmp";
    {
        // The enclosing block ends before the rename, so the stream has flushed and closed the
        // file by then.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size())))
            return false;
    }
    // The rename replaces an existing target and sets ec afresh, so an earlier error in ec does
    // not affect the result.
    fs::rename(tmp, path, ec);
    return !ec;
}

// A missing file gives an empty vector, which --check then sees as different from the built bytes.
std::vector<uint8_t> read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Exit code 2 marks a bad command line, apart from 1 for models that failed.
int usage() {
    std::fprintf(stderr,
                 "usage: weapon_models [--root DIR] [--check] | --turntable OUT.png [--hands] [ID ...]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    fs::path root = ORVEL_SOURCE_DIR;
    bool check = false, hands = false;
    std::string turntable;
    std::vector<std::string> only;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--root" && i + 1 < argc) {
            root = argv[++i];
        } else if (a == "--check") {
            check = true;
        } else if (a == "--turntable" && i + 1 < argc) {
            turntable = argv[++i];
        } else if (a == "--hands") {
            hands = true;
        } else if (!a.empty() && a[0] != '-' && !turntable.empty()) {
            // Ids count only once --turntable has set a path. A bare word before it, an unknown
            // option or an option without its value ends in usage().
            only.push_back(a);
        } else {
            return usage();
        }
    }

    // Drawing takes precedence over --check and returns before any model file is touched.
    if (!turntable.empty()) {
        std::vector<weapon_models::TurntableEntry> entries;
        std::vector<std::string_view> ids = model_ids();
        // These views point into the strings of only, which must stay unchanged while ids is in
        // use.
        if (!only.empty()) ids.assign(only.begin(), only.end());
        for (std::string_view id : ids) {
            std::vector<uint8_t> bytes = weapon_models::build_model(id);
            weapon_models::TurntableEntry e{std::string(id), {}};
            std::string err;
            // The sheet is drawn from freshly built bytes read back through the model reader, not
            // from files on disk. The first id that fails ends the run.
            if (bytes.empty() || !weapon_models::read_model(bytes, e.model, &err)) {
                std::fprintf(stderr, "%.*s: no model %s\n", int(id.size()), id.data(), err.c_str());
                return 1;
            }
            entries.push_back(std::move(e));
        }
        weapon_models::TurntableOptions opt;
        opt.hands = hands;
        if (entries.size() <= 2) {
            opt.columns = 1;
            opt.cell_width = 900;
            opt.cell_height = 480;
        }
        if (!weapon_models::render_turntable(entries, opt, turntable)) {
            std::fprintf(stderr, "cannot write %s\n", turntable.c_str());
            return 1;
        }
        return 0;
    }

    // Failures are counted rather than returned at once, so one run reports on the whole
    // catalogue.
    int failures = 0;
    size_t total = 0;
    for (std::string_view id : model_ids()) {
        const fs::path path = root / std::string(WeaponCatalogue::model_path(id));
        const std::vector<uint8_t> bytes = weapon_models::build_model(id);
        total += bytes.size();
        if (bytes.empty()) {
            std::fprintf(stderr, "%.*s: not built\n", int(id.size()), id.data());
            ++failures;
        } else if (check) {
            // The comparison is byte for byte, so building the same model twice must give
            // identical output.
            if (read_file(path) != bytes) {
                std::fprintf(stderr, "%s differs from the generator\n", path.c_str());
                ++failures;
            }
        } else if (!write_file(path, bytes)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            ++failures;
        } else {
            std::printf("%8zu  %s\n", bytes.size(), path.c_str());
        }
    }
    if (!check) std::printf("%8zu  total\n", total);
    return failures ? 1 : 0;
}
