// Weapon models by catalogue id: the committed files load, and a missing one falls back to the rifle.
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/scene/node3d.h"
#include "game/core/weapon_catalogue.h"
#include "game/player/weapon_models.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace orvel;
namespace fs = std::filesystem;

namespace {

// Collects log lines for as long as it lives. The sink captures this object's address, so it must
// stay where it was built, and the destructor has to take the sink out before the list goes away.
// Ending a capture installs an empty sink, not whichever one was set before.
struct LogCapture {
    std::vector<std::string> warnings;
    LogCapture() {
        engine::set_log_sink([this](engine::LogLevel level, std::string_view text) {
            // Errors count as well as warnings, so the size checks in the tests cover both.
            if (level >= engine::LogLevel::Warn) warnings.emplace_back(text);
        });
    }
    ~LogCapture() { engine::set_log_sink({}); }
    // Matches a whole line, not a part of one.
    bool saw(std::string_view text) const {
        for (const auto& w : warnings)
            if (w == text) return true;
        return false;
    }
};

// Builds the expected line from the catalogue's own template by putting the path in place of the
// first "%s". A template without that marker makes replace throw std::out_of_range.
std::string missing_warning(std::string_view path) {
    std::string w = WeaponCatalogue::MISSING_MODEL_WARNING;
    w.replace(w.find("%s"), 2, path);
    return w;
}

// A resource root in a temporary folder, holding only the files a test puts there.
class TempRoot {
public:
    TempRoot() : _old(engine::resource_root()) {
        // The process id keeps test processes running side by side apart. Tests within one process
        // get the same name, so leftovers are removed first.
        _dir = fs::temp_directory_path() / ("orvel_weapon_models_" + std::to_string(::getpid()));
        fs::remove_all(_dir);
        fs::create_directories(_dir);
        engine::set_resource_root(_dir.string());
        // Scenes cached under the former root must not answer for files this root lacks; the
        // destructor clears again for the opposite reason.
        engine::GltfScene::clear_cache();
    }
    ~TempRoot() {
        engine::set_resource_root(_old);
        engine::GltfScene::clear_cache();
        // With an error code remove_all reports failure without throwing, which would end the
        // program from a destructor.
        std::error_code ec;
        fs::remove_all(_dir, ec);
    }
    // Copies the committed model of an id into this root.
    void copy_model(std::string_view id) const {
        const std::string rel(WeaponCatalogue::model_path(id));
        fs::create_directories((_dir / rel).parent_path());
        // Reads from the source tree, since the resource root already points at the temporary
        // folder. copy_file throws if the target exists, so an id can be copied once per root.
        fs::copy_file(fs::path(ORVEL_SOURCE_DIR) / rel, _dir / rel);
    }
    void write(std::string_view rel, std::string_view bytes) const {
        fs::create_directories((_dir / rel).parent_path());
        std::ofstream(_dir / rel, std::ios::binary) << bytes;
    }

private:
    std::string _old;
    fs::path _dir;
};

// Counts the node itself and everything below it; an instance without a mesh adds nothing.
size_t triangles(const engine::Node& n) {
    size_t t = 0;
    if (auto* mi = dynamic_cast<const engine::MeshInstance3D*>(&n))
        if (mi->mesh()) t += mi->mesh()->triangle_count();
    for (const auto& c : n.children()) t += triangles(*c);
    return t;
}

} // namespace

TEST(WeaponModelScene, MissingModelFallsBackToTheRifle) {
    TempRoot root;
    root.copy_model("rifle");
    LogCapture log;
    auto rifle = WeaponModels::model_scene("rifle");
    // Stops here on null, or the comparisons below could pass as null against null.
    ASSERT_NE(rifle, nullptr);
    EXPECT_TRUE(log.warnings.empty());

    for (std::string_view id : {"smg", "knife_karambit", "grenade"}) {
        SCOPED_TRACE(id);
        log.warnings.clear();
        EXPECT_EQ(WeaponModels::model_scene(id), rifle);
        ASSERT_EQ(log.warnings.size(), 1u);
        EXPECT_EQ(log.warnings[0], missing_warning(WeaponCatalogue::model_path(id)));
    }
    // Pins the wording itself: the other checks build their text from the template and would
    // follow any change to it.
    EXPECT_EQ(missing_warning("assets/weapons/k9/k9_pixel.glb"),
              "Missing weapon model assets/weapons/k9/k9_pixel.glb, using the rifle");

    // A file that is there but unusable is reported by the loader and replaced the same way.
    root.write(WeaponCatalogue::model_path("sniper"), "not a model");
    log.warnings.clear();
    EXPECT_EQ(WeaponModels::model_scene("sniper"), rifle);
    EXPECT_TRUE(log.saw(missing_warning(WeaponCatalogue::model_path("sniper"))));
    // One line from the loader and one for the fallback.
    EXPECT_EQ(log.warnings.size(), 2u);
}

TEST(WeaponModelScene, WithoutTheRifleThereIsNoModel) {
    TempRoot root;
    LogCapture log;
    EXPECT_EQ(WeaponModels::model_scene("smg"), nullptr);
    EXPECT_TRUE(log.saw(missing_warning(WeaponCatalogue::model_path("smg"))));
    log.warnings.clear();
    EXPECT_EQ(WeaponModels::model_scene("rifle"), nullptr);
    EXPECT_TRUE(log.saw(missing_warning(WeaponCatalogue::model_path("rifle"))));
    // Ids without a model file in the catalogue get nothing, not a rifle in the hand.
    for (std::string_view id : {"fists", "bazooka", "../rifle", ""}) {
        // Cleared for each id, so the count of one below belongs to that id alone.
        log.warnings.clear();
        EXPECT_EQ(WeaponModels::model_scene(id), nullptr) << id;
        EXPECT_EQ(log.warnings.size(), 1u) << id;
    }
}

TEST(WeaponModelScene, EveryCommittedModelLoads) {
    engine::GltfScene::clear_cache();
    LogCapture log;
    size_t count = 0;
    for (const WeaponStats& s : WeaponCatalogue::all_stats()) {
        const std::string_view path = WeaponCatalogue::model_path(s.id);
        if (path.empty()) continue;
        SCOPED_TRACE(s.id);
        ++count;
        auto scene = engine::GltfScene::load(path);
        ASSERT_NE(scene, nullptr);
        // The same pointer, which shows that the model is shared and that no fallback took its
        // place.
        EXPECT_EQ(WeaponModels::model_scene(s.id), scene);
        EXPECT_TRUE(scene->aabb().has_volume());
        EXPECT_FALSE(scene->materials().empty());
        for (const auto& m : scene->materials()) EXPECT_FALSE(m->name().empty());

        auto a = scene->instantiate(), b = scene->instantiate();
        EXPECT_GT(triangles(*a), 0u);
        EXPECT_EQ(triangles(*a), triangles(*b));
        auto* ma = a->find_child_of_type<engine::MeshInstance3D>();
        auto* mb = b->find_child_of_type<engine::MeshInstance3D>();
        ASSERT_TRUE(ma && mb);
        // Instances share one mesh, so a change made to it through one would show in the other.
        EXPECT_EQ(ma->mesh(), mb->mesh());
        for (size_t i = 0; i < ma->mesh()->surface_count(); ++i) {
            auto mat = ma->mesh()->surface_material(i);
            ASSERT_NE(mat, nullptr);
            EXPECT_TRUE(mat->is_standard());
        }
        // Named nodes of the file are found in the instance too.
        EXPECT_EQ(a->find_child("Muzzle") != nullptr, scene->find_node("Muzzle") >= 0);
    }
    // Keeps the loop from passing on an empty catalogue; adding or removing a model changes this
    // number.
    EXPECT_EQ(count, 22u);
    // The message is evaluated only on failure, so front() is never called on an empty list.
    EXPECT_TRUE(log.warnings.empty()) << log.warnings.front();
    engine::GltfScene::clear_cache();
}
