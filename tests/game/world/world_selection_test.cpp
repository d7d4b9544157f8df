// The player's mouse on the map: picking, cursor classes, clicks that
// select and order, rectangle selection and its filter, minimap clicks and
// drags. The world is undrawn; its view is the one a frame would publish.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "game/world/support/mission_view.h"
#include "game/world/support/world_fixture.h"

namespace {

using I3D::Vector2;
using IGAME::Tank;
using IGAME::World;
using korvex_test::kBuildingType;
using korvex_test::kTankType;
using korvex_test::ScreenOf;

// Side 2 is the player's in these tests. The fixture is a base class here, so tests reach the
// world directly; they spawn units, call Look, and then turn world points into screen points with
// ScreenOf.
class WorldSelection : public ::testing::Test, public korvex_test::WorldFixture {
  protected:
    void SetUp() override { CreateMission(); }
    // Screen points depend on the view set here, so one computed before another Look no longer
    // fits the world. A larger pitch looks down more steeply.
    void Look(const I3D::Vector3& position, float pitch = 0.8f, float yaw = 0) {
        korvex_test::LookFrom(*world, context, position, {pitch, yaw, 0});
    }
    Tank* Unit(int type, int owner, float x, float z) { return SpawnUnit(type, owner, x, z, "u"); }
    // A screen rectangle around the units, with a margin.
    IGAME::ScreenRect RectAround(const std::vector<Tank*>& units) {
        // The bounds start inverted, minima at 10 and maxima at -10, so the first unit on the
        // screen replaces all four. One unit alone gives a rectangle 0.02 wide and high; an empty
        // list leaves it inverted.
        IGAME::ScreenRect r{10, -10, 10, -10};
        for (Tank* u : units) {
            Vector2 s = ScreenOf(*world, u);
            r.xmin = std::fmin(r.xmin, s.x - 0.01f);
            r.xmax = std::fmax(r.xmax, s.x + 0.01f);
            r.y1 = std::fmin(r.y1, s.y - 0.01f);
            r.y2 = std::fmax(r.y2, s.y + 0.01f);
        }
        return r;
    }
    // Copied into a vector so that whole selections compare with ==, which also checks their
    // order.
    std::vector<Tank*> Selected() const {
        std::vector<Tank*> out;
        for (Tank* u : world->Selection()) out.push_back(u);
        return out;
    }

    I3D::RenderContext context;
};

TEST_F(WorldSelection, AGroupMoveKeepsTheFormationAroundTheClickedGround) {
    Tank* a = Unit(kTankType, 2, 0, 0);
    Tank* b = Unit(kTankType, 2, 10, 0);
    Tank* c = Unit(kTankType, 2, 0, 10);
    Look({50, 150, -150});
    world->SelectRect(RectAround({a, b, c}));
    ASSERT_EQ(Selected(), (std::vector<Tank*>{a, b, c}));
    world->Click(ScreenOf(*world, 100, 100));
    // The middle of the group is (3.33, 3.33) and each unit keeps its offset from it. For b, x is
    // 10 - 3.33 = 6.67 from the middle, so it goes to 100 + 6.67 = 106.67, while z is 0 - 3.33 and
    // gives 96.67.
    const float expected[3][2] = {{96.67f, 96.67f}, {106.67f, 96.67f}, {96.67f, 106.67f}};
    Tank* units[3] = {a, b, c};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(units[i]->destination.x, expected[i][0], 0.05f) << i;
        EXPECT_NEAR(units[i]->destination.z, expected[i][1], 0.05f) << i;
        EXPECT_EQ(units[i]->OrderState(), IGAME::OrderPath) << i;
    }
}

// A rectangle around one unit selects it whatever its side or type. With several inside, units of
// other sides and buildings drop out, which leaves a group that can take a move order.
TEST_F(WorldSelection, RectanglesOfSeveralKeepOnlyOwnUnitsThatMove) {
    Tank* enemy = Unit(kTankType, 3, -200, 100);
    Tank* enemyBeside = Unit(kTankType, 1, 0, 100);
    Tank* own = Unit(kTankType, 2, 10, 100);
    Tank* ownA = Unit(kTankType, 2, 200, 100);
    Tank* ownB = Unit(kTankType, 2, 210, 100);
    Tank* building = Unit(kBuildingType, 2, 205, 110);
    Look({0, 200, -200}, 0.7f);
    struct Case {
        const char* what;
        std::vector<Tank*> inside, selected;
    };
    const Case cases[] = {
        {"one enemy alone", {enemy}, {enemy}},
        {"one own building alone", {building}, {building}},
        {"an enemy and an own tank", {enemyBeside, own}, {own}},
        {"two own tanks and an own building", {ownA, ownB, building}, {ownA, ownB}},
    };
    // The cases share one world, and nothing is cleared between them, so each rectangle has to
    // replace the selection the case before it left.
    for (const Case& c : cases) {
        world->SelectRect(RectAround(c.inside));
        EXPECT_EQ(Selected(), c.selected) << c.what;
    }
    world->ClearSelection();
    EXPECT_TRUE(Selected().empty());
}

// The clicks build on each other: own stays selected from its first click on, and each later click
// has to replace the order given by the one before. Side 0, the neutral, can be attacked just like
// side 3.
TEST_F(WorldSelection, ClicksSelectAttackOrMoveByTheClickedUnitsSide) {
    Tank* own = Unit(kTankType, 2, 0, 0);
    Tank* ally = Unit(kTankType, 1, 30, 80);
    Tank* neutral = Unit(kTankType, 0, -30, 80);
    Tank* enemy = Unit(kTankType, 3, 0, 120);
    Look({0, 120, -120});

    world->Click(ScreenOf(*world, ally));  // nothing selected: nothing happens
    EXPECT_TRUE(Selected().empty());
    EXPECT_EQ(ally->OrderState(), IGAME::OrderIdle);

    world->Click(ScreenOf(*world, own));
    ASSERT_EQ(Selected(), std::vector<Tank*>{own});
    world->Click(ScreenOf(*world, enemy));
    EXPECT_EQ(own->OrderState(), IGAME::OrderAttack);
    EXPECT_EQ(own->attackTarget, enemy);
    world->Click(ScreenOf(*world, neutral));
    EXPECT_EQ(own->attackTarget, neutral);

    // A friend's unit is no target: the selection drives to the ground there.
    world->Click(ScreenOf(*world, ally));
    EXPECT_EQ(own->attackTarget, nullptr);
    EXPECT_EQ(own->OrderState(), IGAME::OrderPath);
    // The order goes to the ground under the cursor, which need not be exactly where the unit
    // stands, hence the tolerance of 1.5.
    EXPECT_NEAR(own->destination.x, ally->GetPos().x, 1.5f);
    EXPECT_NEAR(own->destination.z, ally->GetPos().z, 1.5f);
    EXPECT_EQ(Selected(), std::vector<Tank*>{own});
}

TEST_F(WorldSelection, UnitsThatAreNotCommandableIgnoreOrders) {
    Tank* own = Unit(kTankType, 2, 0, 0);
    Tank* enemy = Unit(kTankType, 3, 0, 120);
    // Cleared after the unit was spawned, so the flag has to count when an order arrives. It
    // blocks both the attack and the move below but not the selection.
    own->create.commandable = false;
    Look({0, 120, -120});
    world->Click(ScreenOf(*world, own));
    ASSERT_EQ(Selected(), std::vector<Tank*>{own});
    world->Click(ScreenOf(*world, enemy));
    world->Click(ScreenOf(*world, 50, 50));
    EXPECT_EQ(own->OrderState(), IGAME::OrderIdle);
    EXPECT_EQ(own->attackTarget, nullptr);
}

TEST_F(WorldSelection, AnEnemySelectedAloneCannotBeOrdered) {
    Tank* enemy = Unit(kTankType, 3, 0, 60);
    Look({0, 120, -120});
    // A rectangle around a single unit selects it even when it belongs to another side, which is
    // how a foreign unit becomes the whole selection here. The click on open ground must then
    // leave it idle.
    world->SelectRect(RectAround({enemy}));
    ASSERT_EQ(Selected(), std::vector<Tank*>{enemy});
    world->Click(ScreenOf(*world, 40, 40));
    EXPECT_EQ(enemy->OrderState(), IGAME::OrderIdle);
}

TEST_F(WorldSelection, PickingMeasuresInWorldUnitsAtTheUnitsDepth) {
    Tank* own = Unit(kTankType, 2, 0, 0);  // size 5
    Look({0, 40, -40}, 0.7f);
    // 2 units beside the tank, seen from close up: within twice its size.
    Vector2 beside = ScreenOf(*world, own->GetPos().x + 2, own->GetPos().z);
    EXPECT_EQ(world->Pick(beside), own);
    EXPECT_EQ(world->ClassifyPoint(beside), World::CursorSelect);
    // Far from the tank on the screen, though the ground there is near it.
    Look({0, 200, -260}, 0.4f);
    EXPECT_EQ(world->Pick({0.9f, 0.9f}), nullptr);
    // Twice the size of 5 is 10, so 12 units beside the tank is a miss while 2 units was a hit.
    // The camera is now about 328 units away, where 12 units make a small step on the screen; a
    // limit measured on the screen could wrongly accept it.
    Vector2 far = ScreenOf(*world, own->GetPos().x + 12, own->GetPos().z);
    EXPECT_EQ(world->Pick(far), nullptr);
}

TEST_F(WorldSelection, TheCursorClassNamesWhatLiesUnderThePoint) {
    Tank* own = Unit(kTankType, 2, 0, 0);
    Tank* enemy = Unit(kTankType, 3, 30, 30);
    Look({0, 150, -150});
    EXPECT_EQ(world->ClassifyPoint(ScreenOf(*world, own)), World::CursorSelect);
    EXPECT_EQ(world->ClassifyPoint(ScreenOf(*world, enemy)), World::CursorAttack);
    EXPECT_EQ(world->ClassifyPoint(ScreenOf(*world, -80, 80)), World::CursorMove);
    Look({700, 100, 500}, 0.9f);  // over the sea in the north-east
    EXPECT_EQ(world->ClassifyPoint(ScreenOf(*world, 750, 700)), World::CursorImpassable);
    // Almost level, so the top edge of the view looks above the horizon and meets no ground.
    Look({0, 100, -300}, 0.05f);
    EXPECT_EQ(world->ClassifyPoint({0, 1.0f}), World::CursorNone) << "the sky has no ground";
    // NaN compares false with any number, so a plain range check can let it through; both the
    // cursor query and the click have to cope with it.
    float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(world->ClassifyPoint({nan, nan}), World::CursorNone);
    world->Click({nan, 0});  // changes nothing, reaches no query
    EXPECT_TRUE(Selected().empty());
}

TEST_F(WorldSelection, TheMinimapMovesTheCameraByClickAndDrag) {
    Look({0, 150, -150});
    const float height = world->Camera().Position().y;
    world->GetMinimap().SetView(-3.1415927f, 0, 0);  // unturned
    // The minimap starts at (0.5667, 0.4) and is 1/3 wide and 1/2 high on the screen. Its middle
    // stands for the world's origin.
    const Vector2 centre{0.56666666f + 0.5f / 3, 0.4f + 0.5f / 2};
    world->Click(centre);
    EXPECT_NEAR(world->Camera().Position().x, 0, 0.5f);
    EXPECT_NEAR(world->Camera().Position().z, 0, 0.5f);
    EXPECT_NEAR(world->Camera().Position().y, height, 25) << "kept, within the constraint";
    EXPECT_TRUE(world->TakeCameraMoved());

    world->MouseDown(centre);
    EXPECT_TRUE(world->IsDraggingMinimap());
    // With no selection drag begun, the release further down has no rectangle to apply.
    EXPECT_EQ(world->GetDragMode(), World::DragNone);
    // Unturned, the map's +x edge is on the left and its -z edge at the top.
    const Vector2 corner{0.56666666f + 0.9f / 3, 0.4f + 0.9f / 2};
    world->Drag(centre, corner);
    // The corner lies at 0.9 of the map's width and height, 0.4 past the middle. On a world 2048
    // wide that is 0.4 * 2048 = 819.2 from the origin, negative on both axes in this orientation.
    EXPECT_NEAR(world->Camera().Position().x, -0.4f * 2048, 1);
    EXPECT_NEAR(world->Camera().Position().z, -0.4f * 2048, 1);
    world->Drag(centre, {0.95f, 0.5f});  // off the minimap: the camera stays
    EXPECT_NEAR(world->Camera().Position().x, -0.4f * 2048, 1);
    world->MouseUp(centre, corner);
    EXPECT_FALSE(world->IsDraggingMinimap());
    EXPECT_TRUE(Selected().empty()) << "a minimap drag selects nothing";
}

TEST_F(WorldSelection, ADragOnTheMapIsASelectionRectangle) {
    Tank* a = Unit(kTankType, 2, 0, 0);
    Tank* b = Unit(kTankType, 2, 20, 0);
    // Stands outside the rectangle, so selecting all units would fail the last check.
    Unit(kTankType, 2, 200, 0);
    Look({0, 150, -150});
    IGAME::ScreenRect r = RectAround({a, b});
    // The start has the larger x and the smaller y, so the two corners must be put in order before
    // units are tested against them.
    const Vector2 start{r.xmax, r.y1}, end{r.xmin, r.y2};  // dragged up and left
    world->MouseDown(start);
    EXPECT_EQ(world->GetDragMode(), World::DragSelection);
    EXPECT_FALSE(world->IsDraggingMinimap());
    world->Drag(start, end);
    EXPECT_EQ(world->DragCurrent().x, end.x);
    EXPECT_EQ(world->DragStart().y, start.y);
    world->MouseUp(start, end);
    EXPECT_EQ(world->GetDragMode(), World::DragNone);
    EXPECT_EQ(Selected(), (std::vector<Tank*>{a, b}));
}

}  // namespace
