// The profiler overlay: averages decaying every frame, the bars of eleven
// sections, shares of the wall-clock time, and sections never named.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/platform/processor_clock.h"
#include "engine/scene/section_profile.h"
#include "engine/ui/profiler.h"
#include "engine/ui/support/ui_scene.h"

namespace {

// Each test starts with a created overlay holding sections 0 to 10, on a scripted clock. Elapsed
// time is therefore an exact number, and shares can be compared with computed values instead of
// machine timings.
class ProfilerTest : public UiTest::UiScene {
  protected:
    ProfilerTest() {
        // Scripted before Create, because the first visible Render measures its elapsed time from
        // there.
        I3D::ScriptProcessorClock(1000, 20);  // every reading 20 ms after the one before
        profiler.Create(Context());
        for (int i = 0; i < 11; ++i) profiler.Name(i, ("section" + std::to_string(i)).c_str());
    }
    // The clock is shared by the whole process, so a script left in place would reach the tests
    // that follow.
    ~ProfilerTest() override { I3D::UseWallProcessorClock(); }
    I3D::Profiler profiler;
};

TEST_F(ProfilerTest, AveragesDecayEveryFrameVisibleOrNot) {
    profiler.Section(0)->accumulator = 0.01f;
    profiler.Section(1)->average = 1.0f;
    profiler.Render(Context());
    // One frame moves the average a two-hundredth of the way to the accumulator: 0.995 * 0 + 0.005
    // * 0.01 = 0.00005. The accumulator is then cleared, so the next frame starts from nothing.
    EXPECT_FLOAT_EQ(profiler.Section(0)->average, 0.005f * 0.01f);
    EXPECT_EQ(profiler.Section(0)->accumulator, 0.0f);
    EXPECT_FLOAT_EQ(profiler.Section(1)->average, 0.995f);
    profiler.Render(Context());  // nothing measured: only the decay
    EXPECT_FLOAT_EQ(profiler.Section(1)->average, 0.995f * 0.995f);
    EXPECT_TRUE(Record().draws.empty());
}

TEST_F(ProfilerTest, ElevenSectionsDrawElevenBarsWithTheirShares) {
    // The averages sum to 0.066 and all shrink by the same 0.995 in Render, so the first bar is
    // 1/66 of 1.8 wide (0.027) and the last 11/66 (0.3).
    for (int i = 0; i < 11; ++i) profiler.Section(i)->average = 0.001f * float(i + 1);
    profiler.visible = true;
    Record().ClearLog();
    profiler.Render(Context());
    // Read after Render, because the expected shares are built from the decayed averages.
    float total = 0;
    for (int i = 0; i < 11; ++i) total += profiler.Section(i)->average;
    // Rows are 1.8 / 12 = 0.15 apart and a bar is 0.082 high, which leaves a gap of 0.068 between
    // bars.
    const float h = 1.8f / 22;
    // Index into the draw log: each pass takes one bar, then moves past its read-out to the next
    // bar.
    size_t d = 0;
    for (int i = 0; i < 11; ++i) {
        SCOPED_TRACE(i);
        ASSERT_LT(d, Record().draws.size());
        const I3D::HeadlessDraw& bar = Record().draws[d];
        EXPECT_EQ(bar.state.baseVertexIndex, 4u);  // the texture's top quarter
        EXPECT_EQ(bar.textures[0], Texture("Textures\\MenuButton.bmp", nullptr, 0));
        EXPECT_FLOAT_EQ(bar.state.world.m[1][1], h);
        EXPECT_FLOAT_EQ(bar.state.world.m[3][0], -0.9f);
        EXPECT_FLOAT_EQ(bar.state.world.m[3][1], 0.9f - float(i + 1) * 1.8f / 12);
        EXPECT_FLOAT_EQ(bar.state.world.m[0][0], profiler.Section(i)->average / total * 1.8f);
        EXPECT_EQ(bar.state.RenderState(D3DRS_LIGHTING), DWORD(FALSE));
        // 20 ms since Create: the share is a twentieth of average / 0.02 s.
        EXPECT_FLOAT_EQ(profiler.Section(i)->share, 0.05f * profiler.Section(i)->average / 0.02f);
        // The read-out: name, a space and two significant digits, one glyph
        // each, drawn with one draw per sheet up to the next bar.
        char share[32];
        // For section 0 the share is 0.05 * 0.000995 / 0.02 = 0.0024875, so the text reads
        // "section0 0.0025".
        std::snprintf(share, sizeof share, "%.2g", profiler.Section(i)->share);
        const std::string readOut = "section" + std::to_string(i) + " " + share;
        std::vector<KorvexTest::DrawnGlyph> glyphs;
        for (++d; d < Record().draws.size() && Record().draws[d].textures[0] != bar.textures[0];
             ++d) {
            // Digits, space and point lie in the first sheet and the letters in the second. A draw
            // with some other texture is taken for sheet 1 and fails the check below.
            const int sheet = FontSheet(0) == Record().draws[d].textures[0] ? 0 : 1;
            EXPECT_EQ(Record().draws[d].textures[0], FontSheet(sheet));
            for (const KorvexTest::DrawnGlyph& g : KorvexTest::GlyphsOf(Record().draws[d], sheet))
                glyphs.push_back(g);
        }
        // Glyphs arrive grouped by sheet, letters apart from digits. Sorting by left edge restores
        // the reading order, which works because a read-out is a single line.
        std::sort(glyphs.begin(), glyphs.end(),
                  [](const auto& a, const auto& b) { return a.left < b.left; });
        std::string drawn;
        for (const KorvexTest::DrawnGlyph& g : glyphs) drawn += char(g.code);
        EXPECT_EQ(drawn, readOut);
    }
    EXPECT_EQ(d, Record().draws.size());
    EXPECT_FLOAT_EQ(Record().draws[0].state.world.m[3][1], 0.75f);
    // The bars are drawn unlit, so Render has to put lighting and the camera back for whatever is
    // drawn next.
    DWORD lighting = 0;
    Device()->GetRenderState(D3DRS_LIGHTING, &lighting);
    EXPECT_EQ(lighting, DWORD(TRUE));
    D3DMATRIX view;
    Device()->GetTransform(D3DTS_VIEW, &view);
    EXPECT_TRUE(view == Context().view);
}

TEST_F(ProfilerTest, SharesRestWhileHiddenAndResumeFromTheirOldValues) {
    profiler.Section(0)->average = 0.002f;
    profiler.visible = true;
    profiler.Render(Context());
    const float shown = profiler.Section(0)->share;
    EXPECT_GT(shown, 0.0f);
    profiler.visible = false;
    // The average goes on decaying in these five frames; only the share stands still.
    for (int i = 0; i < 5; ++i) profiler.Render(Context());
    EXPECT_EQ(profiler.Section(0)->share, shown);
    profiler.visible = true;
    // Render decays the average before it takes the share, hence one more factor of 0.995.
    const float average = profiler.Section(0)->average * 0.995f;
    profiler.Render(Context());
    // A hidden overlay does not read the clock (the scripted one moves per reading).
    EXPECT_FLOAT_EQ(profiler.Section(0)->share, 0.95f * shown + 0.05f * average / 0.02f);
}

TEST_F(ProfilerTest, NothingMeasuredDrawsNoBars) {
    profiler.visible = true;
    Record().ClearLog();
    profiler.Render(Context());
    // With all averages at zero the total is zero too, and average / total would have no value.
    // Neither bars nor read-outs may be drawn.
    EXPECT_TRUE(Record().draws.empty());
}

TEST_F(ProfilerTest, SectionsNeverNamedAreIgnored) {
    profiler.Begin(11);
    profiler.End(11);
    profiler.End(-1);
    profiler.Begin(1 << 30);
    // Name can add sections, but an index this large has to be refused, not made room for.
    profiler.Name(1 << 30, "huge");
    EXPECT_EQ(profiler.Count(), 11);
    EXPECT_EQ(profiler.Section(11), nullptr);
    EXPECT_EQ(profiler.Section(-1), nullptr);
    // Without a Begin there is no start time to subtract, so nothing may be added.
    profiler.End(3);  // never begun
    EXPECT_EQ(profiler.Section(3)->accumulator, 0.0f);
    profiler.Begin(3);
    profiler.End(3);
    EXPECT_GE(profiler.Section(3)->accumulator, 0.0f);
    EXPECT_LT(profiler.Section(3)->accumulator, 1.0f);
}

TEST_F(ProfilerTest, ShowsAnotherOwnersSections) {
    I3D::SectionProfile quadTree;
    quadTree.Name(0, "ClearSubdivisions");
    quadTree.Name(1, "Visibility");
    // Measured in the profile, not in the overlay: Render passes names and times on to the
    // display, which had no sections of its own before.
    quadTree.Get(1).accumulator = 0.004f;
    I3D::Profiler overlay;
    overlay.Create(Context());
    quadTree.display = &overlay;
    quadTree.Render(Context());
    ASSERT_EQ(overlay.Count(), 2);
    EXPECT_EQ(overlay.Section(1)->name, "Visibility");
    EXPECT_FLOAT_EQ(overlay.Section(1)->average, 0.005f * 0.004f);
    // Cleared at the source, or the same 4 ms would be counted again in the next frame.
    EXPECT_EQ(quadTree.Get(1).accumulator, 0.0f);
}

}  // namespace
