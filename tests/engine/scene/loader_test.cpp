/*
 * Feeds JSON text to the shared scene loader and checks the node tree it returns: a well-formed
 * scene, one with bad entries, and one nested too deeply. A small node type with a single property
 * of its own stands in for game code. The last two tests swap the log sink around the load, one to
 * collect messages and the other to silence them.
 */
#include "engine/core/log.h"
#include "engine/scene/node3d.h"
#include "engine/scene/scene_loader.h"
#include "engine/scene/scene_tree.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {
class Soldier : public Node3D {
public:
    const char* type_name() const override { return "Soldier"; }
    double health = 100;
    bool set_property(std::string_view name, const Variant& v) override {
        // A non-numeric health falls through to the base class, like any name not handled here.
        if (name == "health" && v.is_number()) {
            health = v.as_real();
            return true;
        }
        return Node3D::set_property(name, v);
    }
};
} // namespace

TEST(SceneLoader, BuildsTypesPropertiesMetaGroupsAndChildren) {
    // Must come before the load, since the JSON below names this type by the same string.
    SceneLoader::get().register_type<Soldier>("Soldier");
    auto node = SceneLoader::get().instantiate_text(R"({
        "type": "Node3D", "name": "World",
        "meta": {"skip_deconflict": true},
        "children": [
            {"type": "Soldier", "name": "Enemy", "groups": ["enemy"],
             "properties": {"position": [1, 2, 3], "health": 40, "rotation_degrees": [0, 90, 0]}},
            {"type": "Node", "name": "Hud", "properties": {"process_mode": "always"}}
        ]})");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->name(), "World");
    EXPECT_TRUE(node->get_meta("skip_deconflict").as_bool());
    auto* enemy = node->get_node_as<Soldier>("Enemy");
    ASSERT_NE(enemy, nullptr);
    EXPECT_EQ(enemy->health, 40);
    EXPECT_EQ(enemy->position(), glm::vec3(1, 2, 3));
    // The JSON gives degrees while rotation() is in radians, so 90 becomes PI / 2.
    EXPECT_NEAR(enemy->rotation().y, PI / 2, 1e-6f);
    EXPECT_TRUE(enemy->is_in_group("enemy"));
    EXPECT_EQ(node->get_node("Hud")->process_mode(), ProcessMode::Always);

    // Fields can be set before the scene enters the tree; ready sees them.
    SceneTree tree;
    enemy->health = 5;
    // Ownership moves to the tree and leaves node null, so the next check goes through
    // current_scene().
    tree.set_current_scene(std::move(node));
    EXPECT_EQ(tree.current_scene()->get_node_as<Soldier>("Enemy")->health, 5);
}

TEST(SceneLoader, BadEntriesAreSkippedNotFatal) {
    std::vector<std::string> warnings;
    set_log_sink([&](LogLevel, std::string_view t) { warnings.emplace_back(t); });
    auto node = SceneLoader::get().instantiate_text(R"({
        "type": "Node3D", "name": "Root",
        "properties": {"position": "not a vector", "no_such_property": 1},
        "children": [{"type": "NoSuchType"}, 7, {"type": "Node", "name": "Kept"},
                     {"instance": "../../etc/passwd"}]})");
    // The sink refers to the local vector, so it is replaced before ASSERT_NE can return early.
    set_log_sink({});
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->child_count(), 1u);
    EXPECT_EQ(node->child(0)->name(), "Kept");
    // One for each bad entry: two properties, the unknown type, the bare 7 and the instance path.
    EXPECT_GE(warnings.size(), 5u);
    EXPECT_EQ(SceneLoader::get().instantiate_text("{not json"), nullptr);
    EXPECT_EQ(SceneLoader::get().instantiate_text("[1, 2]"), nullptr);
}

TEST(SceneLoader, DeepNestingIsCut) {
    std::string deep;
    for (int i = 0; i < 40; ++i) deep += R"({"type": "Node", "children": [)";
    deep += R"({"type": "Node"})";
    for (int i = 0; i < 40; ++i) deep += "]}";
    set_log_sink([](LogLevel, std::string_view) {});
    auto node = SceneLoader::get().instantiate_text(deep);
    set_log_sink({});
    ASSERT_NE(node, nullptr);
    int depth = 0;
    // Each level has at most one child, so following child(0) counts every link; uncut, the text
    // would give 40.
    for (Node* n = node.get(); n->child_count() > 0; n = n->child(0)) ++depth;
    EXPECT_LE(depth, 16);
}
