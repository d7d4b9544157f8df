/*
 * Checks LUT2D, a grid that files objects by x and z and answers radius queries, optionally for
 * one kind of object. Add notes the object's cell in its handle, and Remove and Update work from
 * that cell, so an object that moves must be passed to Update before queries find it at its new
 * place. Most tests use the fixture's grid of 256 x 256 cells, 8 units each, centred on the
 * origin. Two longer tests apply random changes and compare the grid with a plain walk over its
 * cells, or with a second grid that is changed by simpler steps.
 */
#include "game/world/lut2d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace I3D {
namespace {

// A placed object of one of two kinds, as units and trees are.
class Thing : public ManagedObject {
  public:
    // Kinds are told apart by the address of these tags; their values are not used.
    static char kUnitTag;
    static char kTreeTag;

    Thing(float x, float y, float z, const void* kind = &kUnitTag) : kind_(kind) {
        SetPos(x, y, z);
    }
    void* GetOwner() override { return this; }
    const void* GetKind() override { return kind_; }
    // The grid is not told of the move, so the object stays filed under its old cell until Update.
    void SetPos(float x, float y, float z) override {
        pos_[0] = x;
        pos_[1] = y;
        pos_[2] = z;
    }
    const float* GetPos() override { return pos_; }
    void SetVisible(bool v) override { visible = v; }
    bool IsVisible() override { return visible; }

  private:
    float pos_[3];
    const void* kind_;
};
char Thing::kUnitTag;
char Thing::kTreeTag;

class Lut2dTest : public ::testing::Test {
  protected:
    // Each cell is 2048 / 256 = 8 units wide, so a coordinate c falls in cell c / 8 + 128, cut to
    // a whole number.
    Lut2dTest() { grid_.Init(256, 256, 2048.0f, 2048.0f); }

    // The height comes last here, unlike in Thing's constructor, because the grid ignores it. The
    // grid holds bare pointers, and things_ owns the objects.
    Thing* Place(float x, float z, const void* kind = &Thing::kUnitTag, float y = 0) {
        things_.push_back(std::make_unique<Thing>(x, y, z, kind));
        grid_.Add(things_.back().get());
        return things_.back().get();
    }
    std::vector<ManagedObject*> Query(float x, float z, float r) {
        GrowableArray<ManagedObject*> out;
        float c[3] = {x, 0, z};
        grid_.QueryRadius(c, r, out);
        return std::vector<ManagedObject*>(out.begin(), out.end());
    }

    LUT2D grid_;
    std::vector<std::unique_ptr<Thing>> things_;
};

// Cutting toward zero widens the first cell: -1027 gives -128.375 + 128 = -0.375, which becomes 0
// and counts as inside, while -1032 gives exactly -1 and is outside. At the other end 1023.9 gives
// 255.98 and stays in cell 255, but 1024 gives 256, one past the last.
TEST_F(Lut2dTest, CellsTruncateTowardZero) {
    struct Case {
        float x, z;
        bool inside;
        int32_t i, j;
    } cases[] = {
        {0, 0, true, 128, 128},   {-1024, -1024, true, 0, 0}, {1023.9f, 1023.9f, true, 255, 255},
        {-1027, 5, true, 0, 128}, {-1032, 0, false, 0, 0},    {1024, 0, false, 0, 0},
        {0, 1024, false, 0, 0},   {-1e30f, 0, false, 0, 0},   {3e38f, 0, false, 0, 0},
        {NAN, 0, false, 0, 0},    {0, INFINITY, false, 0, 0}, {-INFINITY, 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        int32_t i = -1, j = -1;
        ASSERT_EQ(grid_.CellOf(c.x, c.z, i, j), c.inside) << c.x << "," << c.z;
        // The indices mean something only when CellOf returns true.
        if (c.inside) {
            EXPECT_EQ(i, c.i) << c.x;
            EXPECT_EQ(j, c.j) << c.z;
        }
    }
}

TEST_F(Lut2dTest, AddFilesTheObjectInItsCellOrNowhere) {
    Thing* centre = Place(0, 0);
    EXPECT_EQ(centre->handle, grid_.Cell(128, 128));
    EXPECT_EQ(grid_.Cell(128, 128)->Count(), 1);
    Thing* edge = Place(1024, 0);
    // A null handle marks an object that is in no cell.
    EXPECT_EQ(edge->handle, nullptr);
    Thing* lost = Place(NAN, 0);
    EXPECT_EQ(lost->handle, nullptr);
    EXPECT_TRUE(Query(1024, 0, 50).empty());
    // This radius covers the whole grid, so the single result shows that the other two objects
    // were not filed in some other cell.
    EXPECT_EQ(Query(0, 0, 1e30f), std::vector<ManagedObject*>{centre});
}

TEST_F(Lut2dTest, RadiusIsStrictAndYIsIgnored) {
    Thing* inside = Place(9.99f, 0);
    Place(10, 0);
    // Like the object before it, this one is exactly 10 away, since 36 + 64 = 100, and the strict
    // comparison leaves both out.
    Place(6, 8);
    Thing* above = Place(0, 0, &Thing::kUnitTag, 100);
    std::vector<ManagedObject*> found = Query(0, 0, 10);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0], above);  // column 128 before column 129
    EXPECT_EQ(found[1], inside);
}

TEST_F(Lut2dTest, ResultsComeByColumnThenRowThenPlaceInCell) {
    Thing* a = Place(20, -20);  // column 130, row 125
    Thing* b = Place(-20, 20);  // column 125, row 130
    Thing* c = Place(-20, -20);
    Thing* d = Place(-19, -19);  // same cell as c, added later
    Thing* e = Place(0, 0);
    // c and d share column 125, row 125, and come in the order they were added. Then follow b in
    // the same column at row 130, e in column 128 and a in column 130, although a was added first.
    EXPECT_EQ(Query(0, 0, 40), (std::vector<ManagedObject*>{c, d, b, e, a}));
}

TEST_F(Lut2dTest, QueriesClipToTheGridAndSurviveAbsurdInput) {
    Thing* corner = Place(-1020, -1020);
    Thing* far = Place(1020, 1020);
    // The centre lies beyond the grid's edge at -1024, yet the object about 14.1 units away is
    // still found.
    EXPECT_EQ(Query(-1030, -1030, 20), std::vector<ManagedObject*>{corner});
    EXPECT_EQ(Query(0, 0, INFINITY), (std::vector<ManagedObject*>{corner, far}));
    // The square of this radius is too large for a float, and the query must still find both
    // objects.
    EXPECT_EQ(Query(0, 0, 3e38f).size(), 2u);
    EXPECT_TRUE(Query(NAN, 0, 100).empty());
    EXPECT_TRUE(Query(0, 0, NAN).empty());
    EXPECT_TRUE(Query(-1e30f, 1e30f, 500).empty());
    // The query is centred on an object, and a test on squares alone would accept it, as 0 < 25. A
    // negative radius must find nothing all the same.
    EXPECT_TRUE(Query(-1020, -1020, -5).empty());
}

TEST_F(Lut2dTest, KindFilter) {
    Thing* unit = Place(1, 1);
    Place(2, 2, &Thing::kTreeTag);
    Place(3, 1, &Thing::kTreeTag);
    GrowableArray<ManagedObject*> out;
    float c[3] = {0, 0, 0};
    // All three objects lie within 50 units, so the kind alone decides the result.
    grid_.QueryRadiusOfKind(c, 50, out, &Thing::kUnitTag);
    ASSERT_EQ(out.Count(), 1);
    EXPECT_EQ(out[0], unit);
}

TEST_F(Lut2dTest, DuplicatesRemovalAndUpdate) {
    Thing* twice = Place(5, 5);
    // The grid does not look for duplicates: a second Add makes a second entry, and each Remove
    // takes out one.
    grid_.Add(twice);
    EXPECT_EQ(Query(5, 5, 1).size(), 2u);
    grid_.Remove(twice);
    EXPECT_EQ(Query(5, 5, 1).size(), 1u);

    // Remove moves the cell's last object into the freed place.
    Thing* first = Place(100, 100);
    Thing* second = Place(100.5f, 100);
    Thing* third = Place(101, 100);
    // All three are in the same cell, as 100 / 8 + 128 = 140.5 and 101 / 8 + 128 = 140.625 both
    // give 140. The list first, second, third becomes third, second.
    grid_.Remove(first);
    EXPECT_EQ(Query(100, 100, 5), (std::vector<ManagedObject*>{third, second}));

    // Never added, or added outside: nothing happens.
    Thing stranger(0, 0, 0);
    grid_.Remove(&stranger);
    Thing* outside = Place(5000, 0);
    grid_.Remove(outside);

    // Found only through the cell of its last Add or Update.
    second->SetPos(-500, 0, -500);
    EXPECT_TRUE(Query(-500, -500, 5).empty());
    grid_.Update(second);
    EXPECT_EQ(Query(-500, -500, 5), std::vector<ManagedObject*>{second});
    EXPECT_EQ(Query(100, 100, 5), std::vector<ManagedObject*>{third});
    second->SetPos(2000, 0, 0);
    // The new position is off the grid, so Update takes the object out of its old cell and files
    // it nowhere. A later Update from a position inside files it again.
    grid_.Update(second);
    EXPECT_TRUE(Query(-500, -500, 5).empty());
    second->SetPos(0, 0, 700);
    grid_.Update(second);
    EXPECT_EQ(Query(0, 700, 1), std::vector<ManagedObject*>{second});
}

TEST_F(Lut2dTest, InitDiscardsTheOldCells) {
    Thing* old = Place(0, 0);
    grid_.Init(16, 8, 160.0f, 80.0f);
    EXPECT_TRUE(Query(0, 0, 1000).empty());
    grid_.Remove(old);  // its handle names a discarded cell: left alone
    Thing* placed = Place(-75, 35);
    int32_t i, j;
    // Cells are now 10 units wide: -75 / 10 + 8 = 0.5 gives column 0, and 35 / 10 + 4 = 7.5 gives
    // row 7.
    ASSERT_TRUE(grid_.CellOf(-75, 35, i, j));
    EXPECT_EQ(i, 0);
    EXPECT_EQ(j, 7);
    EXPECT_EQ(Query(-70, 30, 10), std::vector<ManagedObject*>{placed});
}

// Queries by kind skip cells without that kind: after any mix of adds,
// moves and removals of more kinds than the grid keeps separate bits for,
// and a re-Init, they still answer exactly what walking every cell in the
// square would, in the same order.
TEST_F(Lut2dTest, KindQueriesMatchAWalkOverEveryCell) {
    static char kinds[6];
    grid_.Init(32, 32, 320.0f, 320.0f);
    uint32_t seed = 7;
    // The arithmetic wraps at 32 bits. The shift drops the low bits, which repeat after short
    // periods in a generator of this type. The fixed seed makes a failure repeatable.
    auto next = [&] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
    // Gives -100 to 99.8 in steps of 0.2, always inside a grid that reaches 160 each way.
    auto coordinate = [&] { return float(next() % 1000) * 0.2f - 100.0f; };
    // Reads the cells of the grid under test, so it checks that skipping cells by kind loses
    // nothing and keeps the order, not that objects are in the right cells.
    auto expected = [&](float x, float z, float r, const void* kind) {
        std::vector<ManagedObject*> out;
        for (int32_t i = 0; i < grid_.CellsX(); ++i)
            for (int32_t j = 0; j < grid_.CellsZ(); ++j)
                for (ManagedObject* o : *grid_.Cell(i, j)) {
                    float dx = o->GetPos()[0] - x, dz = o->GetPos()[2] - z;
                    if (o->GetKind() == kind && dx * dx + dz * dz < r * r) out.push_back(o);
                }
        return out;
    };
    // Twice on one shape (the second after a re-Init), then with 200 rows,
    // where a query's rows run over more than one word of a column's bits.
    const int32_t rows[] = {32, 32, 200};
    for (int round = 0; round < 3; ++round) {
        // The cells still hold pointers to the destroyed objects until Init discards them on the
        // next line, so nothing may query the grid in between.
        things_.clear();
        grid_.Init(32, rows[round], 320.0f, 320.0f);
        for (int step = 0; step < 3000; ++step) {
            uint32_t action = next() % 4;
            // The first step of a round must add an object, because the other branches take a
            // remainder by the number of things.
            if (things_.empty() || action == 0) {
                Place(coordinate(), coordinate(), &kinds[next() % 6]);
            } else if (action == 1) {
                Thing* t = things_[next() % things_.size()].get();
                t->SetPos(coordinate(), 0, coordinate());
                grid_.Update(t);
            } else if (action == 2) {
                // The object stays in things_, so later steps may also update or remove one that
                // is no longer filed.
                grid_.Remove(things_[next() % things_.size()].get());
            } else {
                float x = coordinate(), z = coordinate(), r = float(next() % 60);
                const void* kind = &kinds[next() % 6];
                GrowableArray<ManagedObject*> out;
                float c[3] = {x, 0, z};
                grid_.QueryRadiusOfKind(c, r, out, kind);
                ASSERT_EQ(std::vector<ManagedObject*>(out.begin(), out.end()),
                          expected(x, z, r, kind))
                    << "round " << round << " step " << step;
            }
        }
    }
}

// Update keeps a move within the cell cheap; the cells' order and what the
// kind queries answer must stay what Remove then Add leave, move by move.
TEST_F(Lut2dTest, UpdateLeavesWhatRemoveThenAddLeave) {
    static char kinds[2];
    LUT2D reference;
    reference.Init(32, 32, 320.0f, 320.0f);
    grid_.Init(32, 32, 320.0f, 320.0f);
    // An object has one handle and so can be filed in one grid at a time. Each grid therefore gets
    // its own twin of every object, with the same index, place and kind.
    std::vector<std::unique_ptr<Thing>> mine, theirs;
    uint32_t seed = 11;
    auto next = [&] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
    for (int k = 0; k < 60; ++k) {
        // Coordinates run from 0 to 39.9 and cells are 10 wide, so 60 objects share 16 cells and
        // the order within a cell matters.
        float x = float(next() % 400) * 0.1f, z = float(next() % 400) * 0.1f;
        const void* kind = &kinds[next() % 2];
        mine.push_back(std::make_unique<Thing>(x, 0, z, kind));
        theirs.push_back(std::make_unique<Thing>(x, 0, z, kind));
        grid_.Add(mine.back().get());
        reference.Add(theirs.back().get());
    }
    grid_.Add(mine[0].get());  // filed twice
    reference.Add(theirs[0].get());
    // Turns pointers into indices so that the two grids can be compared. An object filed twice
    // appears twice.
    auto cellOrder = [](const LUT2D& g, const std::vector<std::unique_ptr<Thing>>& things) {
        std::vector<int> order;
        for (int32_t i = 0; i < g.CellsX(); ++i)
            for (int32_t j = 0; j < g.CellsZ(); ++j)
                for (ManagedObject* o : *g.Cell(i, j))
                    for (size_t k = 0; k < things.size(); ++k)
                        if (things[k].get() == o) order.push_back(int(k));
        return order;
    };
    for (int step = 0; step < 2000; ++step) {
        size_t k = next() % mine.size();
        // Mostly within the cell, now and then into the next one or off the grid.
        float dx = float(int(next() % 41) - 20) * 0.05f, dz = float(int(next() % 41) - 20) * 0.05f;
        const float* p = mine[k]->GetPos();
        // Each move is at most 1 unit along either axis, but every 500th step sends the object to
        // x = 1000, far off the grid. Both values are worked out before SetPos, because p points
        // into the object being moved.
        float x = step % 500 == 499 ? 1000.0f : p[0] + dx, z = p[2] + dz;
        mine[k]->SetPos(x, 0, z);
        theirs[k]->SetPos(x, 0, z);
        grid_.Update(mine[k].get());
        reference.Remove(theirs[k].get());
        reference.Add(theirs[k].get());
        ASSERT_EQ(cellOrder(grid_, mine), cellOrder(reference, theirs)) << "step " << step;
        for (const void* kind :
             {static_cast<const void*>(&kinds[0]), static_cast<const void*>(&kinds[1])}) {
            GrowableArray<ManagedObject*> a, b;
            float c[3] = {20, 0, 20};
            grid_.QueryRadiusOfKind(c, 30, a, kind);
            reference.QueryRadiusOfKind(c, 30, b, kind);
            ASSERT_EQ(a.Count(), b.Count()) << "step " << step;
        }
    }
    // The cells the objects left hold no block.
    for (int32_t i = 0; i < grid_.CellsX(); ++i)
        for (int32_t j = 0; j < grid_.CellsZ(); ++j)
            if (grid_.Cell(i, j)->Count() == 0) {
                ASSERT_EQ(grid_.Cell(i, j)->Entries(), nullptr) << i << ", " << j;
            }
}

// Without Init there are no cells, and each call must cope with that instead of indexing into
// nothing.
TEST(Lut2dEmptyTest, AGridWithoutCellsFindsNothing) {
    LUT2D grid;
    Thing t(0, 0, 0);
    grid.Add(&t);
    EXPECT_EQ(t.handle, nullptr);
    grid.Remove(&t);
    GrowableArray<ManagedObject*> out;
    float c[3] = {0, 0, 0};
    grid.QueryRadius(c, 10, out);
    EXPECT_EQ(out.Count(), 0);
}

}  // namespace
}  // namespace I3D
