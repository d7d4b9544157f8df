/*
 * Drives the news intermission on a headless device and checks the draws, texts and states each
 * frame leaves behind. A test sets the scene number, ticker, topic, style or text on the stage's
 * news object, moves the stage clock, draws a frame and then searches the recorded draws. The
 * clock matters twice: its current time dates the start of an item, and its step moves the ticker
 * and turns the globe. The scroll and spin are reached through the class rather than the object.
 * The last tests cover what surrounds a frame: states handed back, pictures replaced after a
 * device reset, and creation failing without its models.
 */
#include "game/missions/news_intermission.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "engine/core/exceptions.h"
#include "engine/resources/model_cache.h"
#include "engine/resources/texture_manager.h"
#include "engine/ui/font.h"
#include "game/missions/support/news_frame.h"

namespace korvex_test {
namespace {

using IGAME::NewsIntermission;

// The view is two units wide and high, so 0.02 is 3.2 pixels across and 2.4 down.
constexpr float kNear = 0.02f;  // a few pixels of the 320 x 240 test target

// SetTimeDelta takes the clock's current time as the start of the item, and a click ends the item
// by setting its duration to zero. The time has to be set again for each point, or the zero left
// by the previous click would satisfy the check. The last point, (5, -7), lies outside the view
// and must be taken as well.
TEST(NewsIntermissionTest, AClickAnywhereEndsTheItemAndIsAlwaysTaken) {
    NewsStage stage;
    stage.clock.now = 42.0f;
    stage.news.SetTimeDelta(30.0f);
    EXPECT_FLOAT_EQ(stage.news.StartTime(), 42.0f);
    EXPECT_FLOAT_EQ(stage.news.Duration(), 30.0f);
    for (auto [x, y] : {std::pair{0.8f, -0.95f}, {-0.9f, 0.9f}, {5.0f, -7.0f}}) {
        stage.news.SetTimeDelta(30.0f);
        EXPECT_TRUE(stage.news.OnClick(x, y)) << x << ", " << y;
        EXPECT_EQ(stage.news.Duration(), 0.0f) << x << ", " << y;
    }
    // The first point clicked above is on the Next button, so the button follows the same rule as
    // the rest of the view.
    EXPECT_TRUE(stage.news.NextButton().Contains(0.8f, -0.95f));
}

TEST(NewsIntermissionTest, ChannelLogoFollowsTheSceneTickerTopicAndStyle) {
    enum Logo { kNone, kGnn, kAlGazeera };
    // In scenes 0, 5 and 6 a logo needs a ticker or a topic; style 0 then gives GNN, and styles 1
    // and 2 give AlGazeera. Scenes 1, 3, 7 and 9 show neither, even with text set.
    struct Case {
        int bumper;
        const char* ticker;
        const char* topic;
        int style;
        Logo logo;
    } cases[] = {
        {5, "", "", 0, kNone},
        {6, "", "", 1, kNone},
        {5, "Ticker", "", 0, kGnn},
        {6, "Ticker", "", 0, kGnn},
        {5, "Ticker", "", 1, kAlGazeera},
        {6, "", "Topic", 2, kAlGazeera},
        {0, "", "Topic", 0, kGnn},
        {0, "Ticker", "Topic", 1, kAlGazeera},
        {9, "Ticker", "", 0, kNone},
        {1, "Ticker", "Topic", 0, kNone},
        {3, "Ticker", "", 1, kNone},
        {7, "", "Topic", 1, kNone},
    };
    // One stage serves all the cases, so each case sets all four inputs; otherwise a ticker or
    // topic from the case before would still be there.
    NewsStage stage;
    const IGAME::NewsTextures& textures = stage.news.Textures();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "bumper " << c.bumper << " style " << c.style << " ticker '" << c.ticker
                     << "' topic '" << c.topic << "'");
        stage.news.SetBumper(c.bumper);
        stage.news.SetNewsTicker(c.ticker);
        stage.news.SetTopic(c.topic);
        stage.news.SetTickerStyle(c.style);
        stage.Frame();
        const auto gnn = stage.FindText("GNN");
        EXPECT_EQ(gnn.has_value(), c.logo == kGnn);
        EXPECT_EQ(stage.FindText("AlGazeera").has_value(), c.logo == kAlGazeera);
        // A failed EXPECT does not end the test, so gnn is tested again before it is dereferenced.
        if (c.logo == kGnn && gnn) {
            EXPECT_NEAR(gnn->x, 0.75f, kNear);
            EXPECT_NEAR(gnn->y, -0.55f, kNear);
            // The small Earth: globe, clouds, then the grid, scaled 0.05 at (0.65, -0.45, 1).
            auto earth = stage.DrawsWith(textures.earth);
            ASSERT_EQ(earth.size(), 1u);
            // Row 3 of the world matrix holds the position. The scale below is the product of the
            // globe's own 0.94 and the logo's 0.05, which is 0.047.
            EXPECT_NEAR(earth[0].state.world.m[3][0], 0.65f, 1e-5);
            EXPECT_NEAR(earth[0].state.world.m[3][1], -0.45f, 1e-5);
            EXPECT_NEAR(earth[0].state.world.m[1][1], 0.94f * 0.05f, 1e-6);
        }
        if (c.logo == kAlGazeera) {
            auto logo = stage.DrawsWith(textures.logo);
            ASSERT_EQ(logo.size(), 1u);
            EXPECT_EQ(logo[0].state.RenderState(D3DRS_AMBIENT), 0u);
            EXPECT_FLOAT_EQ(logo[0].state.world.m[2][3], 0.04f);  // divided by z + 1
            // The two logos exclude each other: with this one, no small Earth may be drawn.
            EXPECT_TRUE(stage.DrawsWith(textures.earth).empty());
        }
    }
}

// The expected scroll is kept beside the real one and compared through the text that reaches the
// view. At 0.1 s a frame the line moves 0.15 units, so frame 26 stands at 3.9, frame 27 would
// reach 4.05 and goes back to 0, and frame 30 ends at 0.45.
TEST(NewsIntermissionTest, TickerRunsLeftRestartsAfterItsLengthAndStandsStillWhilePaused) {
    NewsStage stage;
    const std::string ticker = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd";  // 40 characters
    stage.news.SetNewsTicker(ticker.c_str());
    stage.news.SetBumper(1);
    stage.clock.dt = 0.1f;
    float expected = 0;
    for (int frame = 1; frame <= 30; ++frame) {
        SCOPED_TRACE(testing::Message() << "frame " << frame);
        stage.Frame();
        expected += 0.15f;
        if (expected > 4.0f) expected = 0;  // 40 x 0.05 + 2.0
        // What is drawn is the part of the line that reaches into the view,
        // each character where the whole line puts it.
        std::optional<DrawnText> line;
        for (const DrawnText& t : stage.Texts())
            if (std::fabs(t.y + 0.86f) < kNear) line = t;
        ASSERT_TRUE(line.has_value());
        // The line enters at the right edge, x = 1, and its start moves left by the scroll.
        const float start = 1.0f - expected;
        // The number of leading characters left out, from how far right of the line's start the
        // drawn part begins. With a scroll of 3.0 the start is at -2.0, so text drawn from -1.0
        // has skipped 20 characters of 0.05 each.
        const int first = int(std::lround((line->x - start) / 0.05f));
        ASSERT_GE(first, 0);
        EXPECT_NEAR(line->x, start + 0.05f * float(first), kNear);
        EXPECT_EQ(line->text, ticker.substr(size_t(first), line->text.size()));
        // Leading characters may be missing only if the drawn part begins at the left edge or
        // beyond it; the 0.01 allows for measuring error. The check on the end does the same for
        // the right edge.
        EXPECT_TRUE(first == 0 || line->x - 0.01f <= -1.0f) << "a visible character left out";
        const float end = line->x + 0.05f * float(line->text.size());
        EXPECT_TRUE(size_t(first) + line->text.size() == ticker.size() || end >= 1.0f)
            << "a visible character left out";
    }
    EXPECT_LT(NewsIntermission::Animation().tickerScroll, 1.0f);  // it did restart
    // A copy, because the frames below work on the same shared animation; a reference would
    // compare the values with themselves.
    const IGAME::NewsAnimation before = NewsIntermission::Animation();
    // A clock step of zero is the pause: frames are still drawn but nothing may move.
    stage.clock.dt = 0;
    for (int frame = 0; frame < 5; ++frame) stage.Frame();
    const IGAME::NewsAnimation& after = NewsIntermission::Animation();
    EXPECT_EQ(after.tickerScroll, before.tickerScroll);
    EXPECT_EQ(after.spin, before.spin);
    EXPECT_EQ(after.gridSpin, before.gridSpin);
    // Without these two, a globe that never turned would pass the equalities above.
    EXPECT_NE(before.spin, 0.0f);
    EXPECT_NE(before.gridSpin, 0.0f);
    // A long line: only the part in the view is drawn.
    const std::string longTicker(400, 'x');
    stage.news.SetNewsTicker(longTicker.c_str());
    // The line now starts at 1 - 10 = -9 and its 400 characters reach to 11, so it covers the view
    // on both sides. The clock step is still zero, and 10 is below this line's restart length of
    // 400 x 0.05 + 2 = 22, so the scroll stays put.
    NewsIntermission::Animation().tickerScroll = 10.0f;
    stage.Frame();
    size_t drawn = 0;
    for (const DrawnText& t : stage.Texts())
        if (std::fabs(t.y + 0.86f) < kNear) drawn += t.text.size();
    EXPECT_GE(drawn, 40u);
    // Up to six characters more than fit are allowed, for those cut by the edges.
    EXPECT_LE(drawn, 46u);  // the view holds 40 characters
}

// A 20 s page takes 4 s to fade in and 4 s to fade out: at 18 s two of the last four seconds
// remain, hence 0.5. A 6 s page has room for 3 s each way, so it is clear only at its middle.
// After the end the page stays black. With no duration, one second of 10000 gives 0.9999, which
// the tolerance of 1e-5 still tells apart from 1.
TEST(NewsIntermissionTest, TextPageFadesInAndOutOverItsDuration) {
    struct Case {
        float duration, t, darkness;
    } cases[] = {
        {20, 0, 1},  {20, 2, 0.5f}, {20, 4, 0},      {20, 10, 0},     {20, 16, 0}, {20, 18, 0.5f},
        {20, 20, 1}, {20, 25, 1},   {6, 0, 1},       {6, 1.5f, 0.5f}, {6, 3, 0},   {6, 4.5f, 0.5f},
        {6, 6, 1},   {0, 0, 1},     {0, 1, 0.9999f},  // no fade length: 10000 s
    };
    for (const Case& c : cases)
        EXPECT_NEAR(NewsIntermission::PageDarkness(c.t, c.duration), c.darkness, 1e-5)
            << c.duration << " s page at " << c.t << " s";
}

TEST(NewsIntermissionTest, TextPageCentresEachLineAndDarkensLast) {
    NewsStage stage;
    stage.news.SetBumper(7);
    stage.news.SetText("The valley\nis quiet\ntonight.");
    stage.news.SetTimeDelta(20);
    stage.Frame();
    const char* lines[] = {"The valley", "is quiet", "tonight."};
    const float ys[] = {0.04f, -0.08f, -0.20f};
    for (int i = 0; i < 3; ++i) {
        const auto line = stage.FindText(lines[i]);
        ASSERT_TRUE(line.has_value()) << lines[i];
        // Half the line's width left of the centre, at 0.06 a character: "The valley" has 10, so
        // it runs from -0.30 to 0.30.
        EXPECT_NEAR(line->x, -0.03f * float(std::string(lines[i]).size()), kNear) << lines[i];
        EXPECT_NEAR(line->y, ys[i], kNear) << lines[i];
        EXPECT_NEAR(line->charWidth, 0.06f, kNear);
    }
    // The darkening is the last draw before the button: a full-view quad
    // blended by its alpha, unlit and untextured, with identity transforms.
    const I3D::HeadlessDraw* darken = nullptr;
    // The loop keeps the last match, so an earlier draw in the same vertex format does not stand
    // in for the darkening.
    for (const I3D::HeadlessDraw& d : stage.Draws())
        if (!d.indexed && d.state.fvf == I3D::kColouredVertexFormat) darken = &d;
    ASSERT_NE(darken, nullptr);
    EXPECT_EQ(darken->primitiveCount, 2u);
    EXPECT_EQ(darken->textures[0], nullptr);
    EXPECT_EQ(darken->state.RenderState(D3DRS_SRCBLEND), DWORD(D3DBLEND_SRCALPHA));
    EXPECT_EQ(darken->state.RenderState(D3DRS_LIGHTING), DWORD(FALSE));
    EXPECT_TRUE(darken->state.projection == I3D::Matrix4::Identity());
}

TEST(NewsIntermissionTest, BreakingNewsDrawsTheLitEarthAdditiveCloudsAndWireGrids) {
    NewsStage stage;
    stage.news.SetBumper(2);
    stage.Frame();
    const IGAME::NewsTextures& textures = stage.news.Textures();
    auto earth = stage.DrawsWith(textures.earth);
    auto clouds = stage.DrawsWith(textures.clouds);
    auto channel = stage.DrawsWith(textures.channel);
    // These stop the test on a wrong count, since the lines below index the first element.
    ASSERT_EQ(earth.size(), 1u);
    ASSERT_EQ(clouds.size(), 1u);
    ASSERT_EQ(channel.size(), 1u);
    EXPECT_EQ(earth[0].state.RenderState(D3DRS_ALPHABLENDENABLE), DWORD(FALSE));
    EXPECT_EQ(earth[0].state.RenderState(D3DRS_LIGHTING), DWORD(TRUE));
    EXPECT_EQ(earth[0].state.RenderState(D3DRS_AMBIENT), 0x80808080u);
    EXPECT_TRUE(earth[0].state.lightEnabled[1] && earth[0].state.lightEnabled[2]);
    // 1.3333334 is the width of the 320 x 240 target over its height.
    EXPECT_FLOAT_EQ(earth[0].state.projection.m[1][1], 1.3333334f);
    EXPECT_FLOAT_EQ(earth[0].state.projection.m[2][2], 0.1f);
    for (const I3D::HeadlessDraw* d : {&clouds[0], &channel[0]}) {
        EXPECT_EQ(d->state.RenderState(D3DRS_ALPHABLENDENABLE), DWORD(TRUE));
        // One and one add the picture to what is already drawn, so its black parts leave the Earth
        // unchanged.
        EXPECT_EQ(d->state.RenderState(D3DRS_SRCBLEND), DWORD(D3DBLEND_ONE));
        EXPECT_EQ(d->state.RenderState(D3DRS_DESTBLEND), DWORD(D3DBLEND_ONE));
    }
    EXPECT_EQ(channel[0].state.RenderState(D3DRS_LIGHTING), DWORD(FALSE));
    // The small globe's grid and the large wire globe behind it.
    std::vector<I3D::HeadlessDraw> wire;
    for (const I3D::HeadlessDraw& d : stage.Draws())
        if (d.state.RenderState(D3DRS_FILLMODE) == D3DFILL_WIREFRAME) wire.push_back(d);
    // The order is that of drawing: first the small grid, scaled by 0.2, then the large globe, two
    // units deep and lit by a light dimmed to a fifth.
    ASSERT_EQ(wire.size(), 2u);
    EXPECT_EQ(wire[0].textures[0], nullptr);
    EXPECT_EQ(wire[0].state.RenderState(D3DRS_AMBIENT), 0u);
    EXPECT_FLOAT_EQ(wire[0].state.world.m[0][0], 0.2f);
    EXPECT_EQ(wire[1].state.RenderState(D3DRS_AMBIENT), 0x20202020u);
    EXPECT_FLOAT_EQ(wire[1].state.world.m[3][2], 2.0f);
    EXPECT_FLOAT_EQ(wire[1].state.lights[1].Diffuse.r, 0.85f * 0.2f);
    const auto headline = stage.FindText("Breaking News");
    ASSERT_TRUE(headline.has_value());
    EXPECT_NEAR(headline->x, -0.8f, kNear);
    EXPECT_NEAR(headline->y, -0.2f, kNear);
}

TEST(NewsIntermissionTest, BarsFollowTheTickerStyle) {
    NewsStage stage;
    stage.news.SetBumper(6);
    stage.news.SetNewsTicker("Ticker");
    stage.news.SetTopic("Topic");
    for (int style : {0, 1}) {
        stage.news.SetTickerStyle(style);
        stage.Frame();
        auto bars = stage.BarDraws();
        ASSERT_EQ(bars.size(), 4u) << style;  // page twice, ticker, topic
        // A bar is two triangles of six vertices, so the starts are multiples of six. The ticker
        // bars of both styles come first, then the topic bars: style 0 uses 0 and 12, style 1 uses
        // 6 and 18. The page's own quad starts at 30 in both.
        const UINT first = style == 0 ? 0 : 6;
        EXPECT_EQ(bars[0].startVertex, 30u);
        EXPECT_EQ(bars[1].textures[0], stage.news.Textures().flag);
        EXPECT_EQ(bars[2].startVertex, first);
        EXPECT_EQ(bars[3].startVertex, first + 12);
        EXPECT_EQ(bars[3].state.RenderState(D3DRS_SRCBLEND), DWORD(D3DBLEND_SRCALPHA));
        for (const auto& bar : bars) EXPECT_EQ(bar.primitiveCount, 2u);
    }
}

// The world draws right after the news in the same frame, so whatever the
// news sets it gives back.
TEST(NewsIntermissionTest, RenderGivesTheRenderStatesAndCameraBack) {
    NewsStage stage;
    IDirect3DDevice8* device = stage.device.Device();
    // A camera unlike the identity or the news's own, so that one not put back shows up in the
    // comparison.
    stage.context.view = I3D::Matrix4::Translation(0, -100, 150);
    stage.context.projection = I3D::Matrix4::Diagonal(4.5f, 6.0f, 1.6f, 30);
    stage.news.SetNewsTicker("Ticker");
    stage.news.SetTopic("Topic");
    stage.news.SetText("One\nTwo");
    stage.news.SetTimeDelta(20);
    for (DWORD fill : {D3DFILL_SOLID, D3DFILL_WIREFRAME})
        for (int bumper = 0; bumper <= 8; ++bumper)
            for (int style : {0, 1}) {
                SCOPED_TRACE(testing::Message()
                             << "bumper " << bumper << " style " << style << " fill " << fill);
                // The news draws both solid and wire shapes, so it has to return to the fill mode
                // it found; running with both modes catches a fixed value written at the end.
                device->SetRenderState(D3DRS_FILLMODE, fill);
                device->SetRenderState(D3DRS_AMBIENT, 0);
                device->SetTransform(D3DTS_VIEW, &stage.context.view);
                device->SetTransform(D3DTS_PROJECTION, &stage.context.projection);
                DWORD before[D3D_RENDERSTATE_COUNT];
                for (DWORD s = 0; s < D3D_RENDERSTATE_COUNT; ++s)
                    device->GetRenderState(D3DRENDERSTATETYPE(s), &before[s]);
                DWORD stages[2][D3D_TEXTURESTAGESTATE_COUNT];
                for (DWORD unit = 0; unit < 2; ++unit)
                    for (DWORD t = 0; t < D3D_TEXTURESTAGESTATE_COUNT; ++t)
                        device->GetTextureStageState(unit, D3DTEXTURESTAGESTATETYPE(t),
                                                     &stages[unit][t]);
                stage.news.SetBumper(bumper);
                stage.news.SetTickerStyle(style);
                stage.Frame();
                for (DWORD s = 0; s < D3D_RENDERSTATE_COUNT; ++s) {
                    DWORD after = 0;
                    device->GetRenderState(D3DRENDERSTATETYPE(s), &after);
                    EXPECT_EQ(after, before[s]) << "render state " << s;
                }
                for (DWORD unit = 0; unit < 2; ++unit)
                    for (DWORD t = 0; t < D3D_TEXTURESTAGESTATE_COUNT; ++t) {
                        DWORD value = 0;
                        device->GetTextureStageState(unit, D3DTEXTURESTAGESTATETYPE(t), &value);
                        EXPECT_EQ(value, stages[unit][t]) << "stage " << unit << " state " << t;
                    }
                I3D::Matrix4 view, projection;
                device->GetTransform(D3DTS_VIEW, &view);
                device->GetTransform(D3DTS_PROJECTION, &projection);
                EXPECT_TRUE(view == stage.context.view);
                EXPECT_TRUE(projection == stage.context.projection);
                // Starts as TRUE so that the check passes only if the device reports the light
                // off. The news lights its globe with light 1, which would otherwise fall on the
                // world.
                BOOL light1 = TRUE;
                device->GetLightEnable(1, &light1);
                EXPECT_FALSE(light1);
            }
}

TEST(NewsIntermissionTest, ReinitReleasesThePicturesItHeldAndLeavesNoneBehind) {
    NewsStage stage(true);
    IGAME::NewsTextures old = stage.news.Textures();
    IDirect3DTexture8* held[] = {old.earth, old.clouds, old.channel, old.logo, old.flag};
    // The extra reference keeps each old picture alive after the news lets go of it. Release
    // returns the count left, so zero further down proves that the test was the last holder.
    for (IDirect3DTexture8* t : held) {
        ASSERT_NE(t, nullptr);
        t->AddRef();
    }
    I3D::TextureManager::ReleaseAll();
    I3D::ReloadFont(stage.context);
    stage.news.Init3D(stage.context, true);
    for (IDirect3DTexture8* t : held) EXPECT_EQ(t->Release(), 0u);  // only the test held it
    // The count after one complete reinit is the baseline; if a reinit left even one picture
    // behind, a hundred rounds would raise it.
    const int32_t cached = I3D::TextureManager::CachedCount();
    IDirect3DDevice8* device = stage.device.Device();
    D3DPRESENT_PARAMETERS params = *I3D::HeadlessParametersOf(device);
    stage.news.SetBumper(1);
    stage.news.SetNewsTicker("Ticker");
    for (int reset = 0; reset < 100; ++reset) {
        ASSERT_EQ(device->Reset(&params), D3D_OK);
        I3D::TextureManager::ReleaseAll();  // as the game's reinit does
        I3D::ReloadFont(stage.context);
        stage.news.Init3D(stage.context, true);
        stage.Frame();
    }
    EXPECT_EQ(I3D::TextureManager::CachedCount(), cached);
    const IGAME::NewsTextures& now = stage.news.Textures();
    for (IDirect3DTexture8* t : {now.earth, now.clouds, now.channel, now.logo, now.flag}) {
        ASSERT_NE(t, nullptr);
        // The count cannot be read directly, so a reference is added and dropped to get it from
        // Release.
        t->AddRef();
        EXPECT_EQ(t->Release(), 1u);  // the news's own reference and no other
    }
    EXPECT_EQ(stage.DrawsWith(now.earth).size(), 1u);  // drawn with the new pictures
    EXPECT_EQ(stage.DrawsWith(now.clouds).size(), 1u);
}

// The working directory is an empty folder, so the models' relative paths lead nowhere. The cache
// is emptied first because a model loaded by an earlier test could otherwise be found there, and
// emptied again for the tests that follow.
TEST(NewsIntermissionTest, AMissingModelFailsCreationNamingTheFile) {
    ScratchFolder folder;
    WorkingDirectory cwd(folder.Path());
    KorvexTest::HeadlessDevice device;
    I3D::ModelCache::Clear();
    NewsIntermission news;
    // Caught by hand because the message has to be read: it must name the file that could not be
    // loaded.
    try {
        news.Create(device.Context());
        ADD_FAILURE() << "created without its models";
    } catch (const IEX::TextException& e) {
        EXPECT_NE(std::string(e.Text()).find("Earth.x"), std::string::npos) << e.Text();
    }
    I3D::ModelCache::Clear();
}

}  // namespace
}  // namespace korvex_test
