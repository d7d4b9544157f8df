// The shipped missions, read by the mission library: together they must
// exercise every goal kind, story scene, ticker style, region and way type
// and every airfield launch case, and each must be internally consistent.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "content/support/pack_files.h"
#include "engine/core/text_format.h"
#include "game/missions/mission_lib.h"

namespace {

using IGAME::Mission;

// The library is loaded once for the whole suite and shared through static pointers, so the tests
// must only read from it.
class ShippedMissions : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // Create gets a relative folder name, so the pack's data folder has to be the current
        // directory while it runs.
        ContentTest::WorkingDirectory here(ContentTest::DataDir());
        decals_ = new IGAME::DecalLibrary();
        lib_ = new IGAME::MissionLib();
        // The decal library is handed over before Create, so that it is there when the missions
        // are read.
        lib_->SetDecalLibrary(decals_);
        lib_->Create("Missions");
    }
    static void TearDownTestSuite() {
        // The mission library goes first because it was given a pointer to the decals.
        delete lib_;
        delete decals_;
        lib_ = nullptr;
        decals_ = nullptr;
    }
    static std::vector<const Mission*> All() {
        std::vector<const Mission*> all;
        for (int32_t i = 0; i < lib_->missions.Count(); ++i) all.push_back(lib_->missions[i]);
        return all;
    }
    // The number found is used as an index unchecked, so the file must be one the library lists.
    static const Mission* Named(const char* file) {
        return lib_->missions[lib_->GetMissionNum(file)];
    }

    static IGAME::MissionLib* lib_;
    static IGAME::DecalLibrary* decals_;
};

IGAME::MissionLib* ShippedMissions::lib_ = nullptr;
IGAME::DecalLibrary* ShippedMissions::decals_ = nullptr;

// The case of an airfield: who holds it once the mission starts, from the
// units standing in its capture rectangle or ordered into it.
int Holder(const Mission& m, const IGAME::MissionAirfield& field) {
    // A set, so many units of one owner still count as a single holder. No owner at all and two
    // rival owners both give -1.
    std::set<int> owners;
    auto inside = [&](float x, float z) {
        // The rectangle is 288 by 96 around the airfield's position, edges excluded: with the
        // field at x = 0 a unit at 143 counts and one at 144 does not.
        return field.posX - 144 < x && x < field.posX + 144 && field.posZ - 48 < z &&
               z < field.posZ + 48;
    };
    for (int32_t i = 0; i < m.objects.Count(); ++i) {
        const IGAME::MissionObject& o = m.objects[i];
        // Units of other owners neither hold an airfield nor dispute it.
        if (o.owner != 2 && o.owner != 3) continue;
        if (inside(o.x, o.z) || (o.ai == 1 && inside(o.targetX, o.targetZ))) owners.insert(o.owner);
    }
    return owners.size() == 1 ? *owners.begin() : -1;
}

TEST_F(ShippedMissions, CoverEveryFeatureOfTheFormat) {
    // The sets gather what occurs across all missions and are compared only after the loop, since
    // no single mission has to show everything.
    std::set<int> goalKinds, bumpers, tickerStyles, regions, ways, renders;
    std::set<std::string> actions;
    std::set<std::pair<int, int>> launchCases;
    std::set<int> launchedTypes;
    for (const Mission* m : All()) {
        for (int32_t i = 0; i < m->goals.Count(); ++i) goalKinds.insert(m->goals[i]->type);
        for (int32_t i = 0; i < m->events.Count(); ++i)
            actions.insert(m->events[i]->action.c_str());
        for (int32_t i = 0; i < m->storyItems.Count(); ++i) {
            const IGAME::StoryItem& s = *m->storyItems[i];
            bumpers.insert(s.bumperId);
            renders.insert(s.render ? 1 : 0);
            // A ticker style counts only where there is ticker text to show in it.
            if (s.newsTicker.c_str()[0]) tickerStyles.insert(s.tickerStyle ? 1 : 0);
        }
        for (int32_t i = 0; i < m->terrainDscs.Count(); ++i) regions.insert(m->terrainDscs[i].id);
        for (int32_t i = 0; i < m->ways.Count(); ++i) ways.insert(m->ways[i].id);
        for (int32_t i = 0; i < m->airfields.Count(); ++i) {
            const int holder = Holder(*m, *m->airfields[i]);
            EXPECT_NE(holder, -1) << m->fileName.c_str() << ": airfield "
                                  << m->airfields[i]->name.c_str() << " has no single holder";
            launchCases.insert({m->side, holder});
            // The heavy type goes with side 1 and holder 2, or any other side and holder 3. So
            // side 2 with holder 2 gives 500 and side 2 with holder 3 gives 3500.
            const bool heavy = (m->side == 1 && holder == 2) || (m->side != 1 && holder == 3);
            launchedTypes.insert(heavy ? 3500 : 500);
        }
    }
    // Equality works both ways: a missing goal kind fails, and so does a kind outside 1 to 9.
    EXPECT_EQ(goalKinds, (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_TRUE(actions.count("MissionComplete") && actions.count("MissionFailed"));
    // All four pairs of side and holder must occur and no others, so an airfield without a single
    // holder fails here too.
    EXPECT_EQ(launchCases, (std::set<std::pair<int, int>>{{1, 2}, {1, 3}, {2, 2}, {2, 3}}));
    EXPECT_EQ(launchedTypes, (std::set<int>{500, 3500}));
    // Here only presence is asked for, and a bumper id above 7 would not fail.
    for (int b = 0; b <= 7; ++b) EXPECT_TRUE(bumpers.count(b)) << "story bumper " << b;
    EXPECT_EQ(tickerStyles, (std::set<int>{0, 1}));
    EXPECT_EQ(renders, (std::set<int>{0, 1}));
    for (int r = 0; r <= 6; ++r) EXPECT_TRUE(regions.count(r)) << "region type " << r;
    for (int w = 0; w <= 2; ++w) EXPECT_TRUE(ways.count(w)) << "way type " << w;
    // The missions must also hold at least one way whose id lies outside 0 to 2, so that the case
    // of an unlisted type is exercised.
    bool otherWay = false;
    for (int w : ways) otherWay |= w < 0 || w > 2;
    EXPECT_TRUE(otherWay) << "no way of another type";
}

TEST_F(ShippedMissions, CampaignsChainFourMissionsEachAndEndInTheCredits) {
    const struct {
        const char* first;
        int side;
    } campaigns[] = {{lib_->firstMissionPA.c_str(), 2}, {lib_->firstMissionIS.c_str(), 1}};
    // File names seen in either campaign. A mission that both chains pass through is counted once.
    std::set<std::string> reached;
    for (const auto& campaign : campaigns) {
        std::string file = campaign.first;
        int length = 0;
        // The chain ends at a mission with an empty next. The limit of 10 stops a chain that loops
        // back on itself, which then fails the length check below instead of running on for ever.
        while (!file.empty() && length < 10) {
            const Mission* m = Named(file.c_str());
            EXPECT_EQ(m->side, campaign.side) << file;
            reached.insert(file);
            file = m->next.c_str();
            ++length;
        }
        EXPECT_EQ(length, 4) << campaign.first;
    }
    EXPECT_EQ(reached.size(), size_t(lib_->missions.Count())) << "a mission no campaign reaches";
}

TEST_F(ShippedMissions, EveryMissionCanEndAndNamesWhatExists) {
    for (const Mission* m : All()) {
        SCOPED_TRACE(m->fileName.c_str());
        bool complete = false, failed = false;
        for (int32_t i = 0; i < m->events.Count(); ++i) {
            const IGAME::MissionEvent& e = *m->events[i];
            // An event's trigger is the name of a goal, which has to be found in the same mission.
            EXPECT_NE(m->FindGoal(e.trigger.c_str()), nullptr) << "event " << e.name.c_str();
            // Case is ignored here, while the coverage test above wants each action at least once
            // in exactly this spelling.
            complete |= I3D::EqualsNoCase(e.action.c_str(), "MissionComplete");
            failed |= I3D::EqualsNoCase(e.action.c_str(), "MissionFailed");
        }
        // Both outcomes are required: a mission must be able to be won and to be lost.
        EXPECT_TRUE(complete && failed);
        for (int32_t i = 0; i < m->goals.Count(); ++i) {
            const IGAME::MissionGoal& g = *m->goals[i];
            SCOPED_TRACE(g.name.c_str());
            if (g.type == IGAME::GoalAnd || g.type == IGAME::GoalOr) {
                EXPECT_GT(g.params.Count(), 0);
                // Each parameter of a combined goal stands for one sub goal, so the two counts
                // must agree.
                EXPECT_EQ(g.subGoals.Count(), g.params.Count());
            }
            if (g.type == IGAME::GoalDestroy || g.type == IGAME::GoalPos) {
                bool found = false;
                for (int32_t k = 0; k < m->objects.Count(); ++k)
                    found |= I3D::EqualsNoCase(m->objects[k].name.c_str(), g.object.c_str());
                // The name must not be empty either, because an empty one would match any unnamed
                // object.
                EXPECT_TRUE(g.object.c_str()[0] && found);
            }
            // A story goal may leave its object empty, and only a name that is given has to be
            // found.
            if (g.type == IGAME::GoalStory && g.object.c_str()[0]) {
                EXPECT_GE(m->FindStoryItem(g.object.c_str()), 0);
            }
            if (g.type == IGAME::GoalPos) {
                // The corners must be in ascending order, which also rules out a rectangle without
                // area.
                EXPECT_TRUE(g.x1 < g.x2 && g.z1 < g.z2);
            }
            if (g.type == IGAME::GoalTime) {
                EXPECT_GT(g.value, 0);
            }
        }
        // Every mission needs a story item of this name, whether or not another item leads to it.
        EXPECT_GE(m->FindStoryItem("MainStory"), 0);
        for (int32_t i = 0; i < m->storyItems.Count(); ++i) {
            const IGAME::StoryItem& s = *m->storyItems[i];
            // An empty next ends a story chain, so only a filled one is looked up.
            if (s.next.c_str()[0]) {
                EXPECT_GE(m->FindStoryItem(s.next.c_str()), 0) << s.name.c_str();
            }
            EXPECT_GT(s.timeDelta, 0) << s.name.c_str();
        }
        // Ids 0 to 3 are the decals that the shipped files test binds and checks for textures.
        for (int32_t i = 0; i < m->decals.Count(); ++i) EXPECT_LT(m->decals[i]->id, 4);
        for (int32_t i = 0; i < m->objects.Count(); ++i) {
            const IGAME::MissionObject& o = m->objects[i];
            EXPECT_EQ(o.kind, IGAME::kMissionObjectTank) << o.name.c_str();
            // Keeps units at least 174 inside the map, whose edge the ship test below takes to be
            // at 1024.
            EXPECT_TRUE(std::fabs(o.x) <= 850 && std::fabs(o.z) <= 850) << o.name.c_str();
        }
    }
}

// Lines must fit where they are shown: the orders panel, the text pages.
void ExpectLines(const std::string& text, size_t limit, const std::string& what) {
    size_t start = 0;
    // Less than or equal, so the empty line after a closing line break is visited too. For
    // "ab\ncd" the starts are 0 and 3, and the next one, 6, lies past the size of 5 and ends the
    // loop.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        EXPECT_LE(end - start, limit) << what << ": \"" << text.substr(start, end - start) << "\"";
        start = end + 1;
    }
}

TEST_F(ShippedMissions, TextsFitTheirPanels) {
    for (const Mission* m : All()) {
        std::string orders = m->orders.c_str();
        // Orders carry their line breaks as backslash and n, while ExpectLines splits at real
        // ones. Each replacement shortens the text by one character, so the loop ends.
        for (size_t p; (p = orders.find("\\n")) != std::string::npos;) orders.replace(p, 2, "\n");
        EXPECT_FALSE(orders.empty()) << m->fileName.c_str();
        ExpectLines(orders, 30, std::string(m->fileName.c_str()) + " orders");
        for (int32_t i = 0; i < m->storyItems.Count(); ++i) {
            const IGAME::StoryItem& s = *m->storyItems[i];
            const std::string what = std::string(m->fileName.c_str()) + " " + s.name.c_str();
            // The limit depends on the scene: 60 characters for bumpers 5 and 6, 28 for bumper 7.
            // Texts of other bumpers are not measured.
            if (s.bumperId == 5 || s.bumperId == 6) ExpectLines(s.text.c_str(), 60, what);
            if (s.bumperId == 7) ExpectLines(s.text.c_str(), 28, what);
        }
    }
}

// The region type that holds a point: the last region containing it.
int RegionAt(const Mission& m, float x, float z) {
    // Stays -1 when no region holds the point. A later region overwrites an earlier one where they
    // overlap.
    int type = -1;
    for (int32_t i = 0; i < m.terrainDscs.Count(); ++i) {
        const IGAME::MissionTerrainDsc& t = m.terrainDscs[i];
        // Cross product that tells on which side of the edge from a to b the point lies. For an
        // edge from 0, 0 to 10, 0 the point 5, 3 gives 30 and the point 5, -3 gives -30.
        auto side = [&](float ax, float az, float bx, float bz) {
            return (bx - ax) * (z - az) - (bz - az) * (x - ax);
        };
        const float a = side(t.pos1X, t.pos1Z, t.pos2X, t.pos2Z);
        const float b = side(t.pos2X, t.pos2Z, t.pos3X, t.pos3Z);
        const float c = side(t.pos3X, t.pos3Z, t.pos1X, t.pos1Z);
        // The point is inside when it lies on the same side of all three edges. Accepting both
        // signs makes the order of the corners irrelevant, and zero counts points on an edge as
        // inside.
        if ((a >= 0 && b >= 0 && c >= 0) || (a <= 0 && b <= 0 && c <= 0)) type = t.id;
    }
    return type;
}

TEST_F(ShippedMissions, ShipsStartWellInsideWater) {
    // Region edges are blurred over about 80 units: a ship needs water all
    // around it, past that distance (the map's own edge aside).
    const std::set<int> ships{4, 3004}, water{3, 5, 6};
    for (const Mission* m : All())
        for (int32_t i = 0; i < m->objects.Count(); ++i) {
            const IGAME::MissionObject& o = m->objects[i];
            if (!ships.count(o.type)) continue;
            // Step 0 is the ship's own position. Steps 1 to 8 go round it at a distance of 90, an
            // eighth of a turn apart, which lies just beyond the blur.
            for (int k = 0; k <= 8; ++k) {
                const float r = k == 0 ? 0 : 90, a = float(k) * 0.7853982f;
                const float x = o.x + r * std::cos(a), z = o.z + r * std::sin(a);
                if (std::fabs(x) > 1024 || std::fabs(z) > 1024) continue;
                // A point in no region gives -1, which is not among the water types and therefore
                // fails.
                EXPECT_TRUE(water.count(RegionAt(*m, x, z)))
                    << m->fileName.c_str() << " " << o.name.c_str() << " near " << x << ", " << z;
            }
        }
}

TEST_F(ShippedMissions, PlayersLeadTheirCampaignsFaction) {
    for (const Mission* m : All())
        for (int32_t i = 0; i < m->objects.Count(); ++i) {
            const IGAME::MissionObject& o = m->objects[i];
            // Only units of owner 2 are held to the faction of the mission's side.
            if (o.owner != 2) continue;
            // Types 20 to 29 may serve either side and are left out of the comparison.
            const bool neutral = o.type >= 20 && o.type < 30;
            const bool factionB = o.type >= 3000;
            if (!neutral) {
                // Works both ways: on side 1 the type must be 3000 or above, on any other side
                // below it. Type 3004 passes with side 1 and fails with side 2, type 4 the other
                // way round.
                EXPECT_EQ(factionB, m->side == 1) << m->fileName.c_str() << " " << o.name.c_str();
            }
        }
}

}  // namespace
