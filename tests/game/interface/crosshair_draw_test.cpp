#include "engine/ui/canvas_item.h"
#include "game/interface/crosshair.h"
#include "tests/game/core/fake_platform.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

using namespace orvel;
using engine::Color;
using engine::Rect2;

namespace {

// A canvas item with a chosen transform to the screen; it keeps what is drawn on it.
struct RecordingItem : engine::CanvasItem {
    engine::Transform2D to_screen;
    engine::Transform2D get_transform() const override { return to_screen; }
};

struct Drawn {
    std::vector<Rect2> rects; // screen pixels
    std::vector<Color> rect_colors;
    struct Ring {
        glm::vec2 centre;
        float radius, width;
        Color color;
        int points;
    };
    std::vector<Ring> rings; // screen pixels
    size_t others = 0;
};

Drawn screen_drawing(const RecordingItem& item) {
    Drawn d;
    const engine::Transform2D& xf = item.to_screen;
    float s = glm::length(xf.x);
    for (const engine::CanvasCommand& c : item.recorded().commands()) {
        if (c.type == engine::CanvasCommandType::Rect) {
            d.rects.push_back(Rect2(xf.xform(c.rect.position), c.rect.size * s));
            d.rect_colors.push_back(c.color);
        } else if (c.type == engine::CanvasCommandType::Arc && c.end_angle - c.start_angle >= 6.28f) {
            d.rings.push_back({xf.xform(c.center), c.radius * s, c.width * s, c.color, c.point_count});
        } else {
            ++d.others;
        }
    }
    return d;
}

void expect_rect(const Rect2& got, const Rect2& want) {
    EXPECT_NEAR(got.position.x, want.position.x, 1e-3);
    EXPECT_NEAR(got.position.y, want.position.y, 1e-3);
    EXPECT_NEAR(got.size.x, want.size.x, 1e-3);
    EXPECT_NEAR(got.size.y, want.size.y, 1e-3);
}

bool whole(float v) {
    return std::fabs(v - std::round(v)) < 1e-3f;
}

class CrosshairDrawTest : public ::testing::Test {
protected:
    TempDir tmp;
    FakeDevice dev;
    std::unique_ptr<Game> game;
    RecordingItem item;
    void SetUp() override {
        dev.dir = tmp.path;
        game = make_game(dev);
    }
    Drawn draw(glm::vec2 centre, float spread, float fade = 1.0f, bool gun = true) {
        item.canvas().clear();
        Crosshair::draw(*game, item, centre, spread, fade, gun);
        return screen_drawing(item);
    }
};

} // namespace

TEST_F(CrosshairDrawTest, DefaultCrossLandsOnWholePixels) {
    // Defaults: cross, thickness 2, gap 5, length 7, dynamic, a dot of 2, white at 0.85.
    Drawn d = draw({100.3f, 50.7f}, 0.0f);
    ASSERT_EQ(d.rects.size(), 5u);
    EXPECT_TRUE(d.rings.empty());
    expect_rect(d.rects[0], {106, 49, 7, 2}); // right
    expect_rect(d.rects[1], {87, 49, 7, 2});  // left
    expect_rect(d.rects[2], {99, 56, 2, 7});  // lower
    expect_rect(d.rects[3], {99, 37, 2, 7});  // upper
    expect_rect(d.rects[4], {99, 49, 2, 2});  // dot
    for (const Color& c : d.rect_colors) EXPECT_EQ(c, Color(1, 1, 1, 0.85f));
}

TEST_F(CrosshairDrawTest, EachStyleDrawsItsShapesForAFixedSpread) {
    // The item is scaled by 1.5 and placed off the pixel grid; the spread of 4 item units is
    // 6 screen pixels, so the gap grows from 5 to 11.
    item.to_screen = engine::Transform2D({1.5f, 0}, {0, 1.5f}, {10.25f, 20.6f});
    game->ch_thickness = 3;
    game->ch_dot_size = 3;
    game->ch_outline = true;
    game->ch_outline_size = 1;
    struct Case {
        int style;
        size_t arms;
        size_t rings;
        float radius;
    };
    const Case cases[] = {
        {CrosshairStyle::CROSS, 4, 0, 0},
        {CrosshairStyle::T_SHAPE, 3, 0, 0},
        {CrosshairStyle::CIRCLE, 0, 1, 14.5f},           // gap + length / 2
        {CrosshairStyle::CROSS_AND_CIRCLE, 4, 1, 21.0f}, // gap + length + 3
    };
    const glm::vec2 centre{40.0f, 30.0f}; // screen (70.25, 65.6): pixel (70, 65), middle (70.5, 65.5)
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        game->crosshair_style = c.style;
        Drawn d = draw(centre, 4.0f);
        EXPECT_EQ(d.others, 0u);
        // Outlines first (grown by 1, black behind white), then the shapes, then the dot.
        size_t shapes = c.arms + 1;
        ASSERT_EQ(d.rects.size(), 2 * shapes);
        for (size_t i = 0; i < c.arms; ++i) {
            EXPECT_EQ(d.rect_colors[i], Color(0, 0, 0, 0.85f * 0.85f));
            EXPECT_EQ(d.rect_colors[c.arms + i], Color(1, 1, 1, 0.85f));
            expect_rect(d.rects[i], d.rects[c.arms + i].grown(1.0f));
        }
        for (const Rect2& r : d.rects)
            EXPECT_TRUE(whole(r.position.x) && whole(r.position.y) && whole(r.size.x) && whole(r.size.y));
        if (c.arms > 0) expect_rect(d.rects[c.arms], {83, 64, 7, 3}); // right arm: 70.5 + 1.5 + gap 11
        bool has_upper = false; // an arm wholly above the middle row (y 64 to 67)
        for (size_t i = c.arms; i < 2 * c.arms; ++i) has_upper |= d.rects[i].end().y <= 64.0f;
        EXPECT_EQ(has_upper, c.style != CrosshairStyle::T_SHAPE && c.arms > 0);
        expect_rect(d.rects.back(), {69, 64, 3, 3}); // the dot, odd like the thickness

        ASSERT_EQ(d.rings.size(), 2 * c.rings);
        if (c.rings) {
            EXPECT_NEAR(d.rings[0].width, 5.0f, 1e-3); // thickness + 2 x outline
            EXPECT_EQ(d.rings[0].color, Color(0, 0, 0, 0.85f * 0.85f));
            EXPECT_NEAR(d.rings[1].width, 3.0f, 1e-3);
            for (const auto& r : d.rings) {
                EXPECT_NEAR(r.centre.x, 70.5f, 1e-3);
                EXPECT_NEAR(r.centre.y, 65.5f, 1e-3);
                EXPECT_NEAR(r.radius, c.radius, 1e-3);
                EXPECT_EQ(r.points, Crosshair::CIRCLE_SEGMENTS);
            }
        }
    }

    game->crosshair_style = CrosshairStyle::DOT;
    Drawn dot = draw(centre, 4.0f);
    ASSERT_EQ(dot.rects.size(), 2u); // outline and dot of round(1.5 x 3) = 5, no arms
    expect_rect(dot.rects[1], {68, 63, 5, 5});
    EXPECT_TRUE(dot.rings.empty());

    game->crosshair_style = CrosshairStyle::OFF;
    EXPECT_TRUE(draw(centre, 4.0f).rects.empty());
}

TEST_F(CrosshairDrawTest, DotKeepsTheArmsParityAndShowsAloneWithoutAGun) {
    struct Case {
        double thickness, dot_size;
        bool gun, dot_on;
        float expected_side; // 0: no dot
        size_t rects;
    };
    const Case cases[] = {
        {2, 3, true, true, 4, 5}, // parities differ: one pixel larger
        {3, 3, true, true, 3, 5},
        {2, 2, true, false, 0, 4},  // no dot
        {2, 3, false, false, 3, 1}, // without a gun only the dot, even when it is switched off
    };
    for (const Case& c : cases) {
        game->ch_thickness = c.thickness;
        game->ch_dot_size = c.dot_size;
        game->ch_dot = c.dot_on;
        Drawn d = draw({50, 50}, 0.0f, 1.0f, c.gun);
        ASSERT_EQ(d.rects.size(), c.rects) << c.thickness << " " << c.dot_size;
        if (c.expected_side > 0) {
            EXPECT_FLOAT_EQ(d.rects.back().size.x, c.expected_side);
        }
    }
}

TEST_F(CrosshairDrawTest, FadeAndColourDecideWhatIsDrawn) {
    EXPECT_TRUE(draw({50, 50}, 0.0f, 0.01f).rects.empty()); // 0.85 x 0.01 is below the threshold
    EXPECT_FALSE(draw({50, 50}, 0.0f, 0.5f).rects.empty());

    // A dark crosshair gets a white outline.
    game->ch_color = 7;
    game->ch_outline = true;
    game->ch_opacity = 0.5;
    Drawn d = draw({50, 50}, 0.0f, 0.5f);
    ASSERT_FALSE(d.rects.empty());
    EXPECT_EQ(d.rect_colors.front(), Color(1, 1, 1, 0.85f * 0.25f));
    EXPECT_EQ(d.rect_colors.back(), Color(0.05f, 0.05f, 0.05f, 0.25f));

    // The gap stays fixed when the crosshair is not dynamic.
    game->ch_dynamic = false;
    game->ch_outline = false;
    Drawn still = draw({50, 50}, 40.0f);
    expect_rect(still.rects[0], {50 + 1 + 5, 49, 7, 2});
}
