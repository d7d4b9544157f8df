// The news drawn by the gl device and read back: every bumper scene with a
// ticker and a topic in both ticker styles, and a text page fading in. The
// pictures are saved beside the run folder for a person to look at:
// gltest_news_bumpers.png (a row per two bumpers, style 0 then 1) and
// gltest_news_pages.png (the globe a second apart, the page at three times)
// and gltest_news_stories.png (every story item of the shipped missions
// halfway through, in file order).

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/platform/d3d/d3d8_backend.h"
#include "engine/platform/d3d/frame_capture.h"
#include "engine/resources/game_timer.h"
#include "engine/resources/model_cache.h"
#include "engine/resources/texture_manager.h"
#include "engine/resources/texture_options.h"
#include "engine/ui/font.h"
#include "game/missions/decal_library.h"
#include "game/missions/mission_lib.h"
#include "game/missions/news_intermission.h"
#include "game/missions/support/scratch_folder.h"
#include "support/shown_device.h"

namespace korvex_test {
namespace {

constexpr UINT kW = 320, kH = 240;
constexpr const char* kClass = "NewsIntermissionRender";

using Picture = std::vector<uint32_t>;

class NewsRender : public ::testing::Test {
  protected:
    void SetUp() override {
        I3D::SelectPlatformBackend(I3D::PlatformBackend::Gl);
        ASSERT_TRUE(KorvexTest::OpenShownDevice(kClass, kW, kH, shown));
        I3D::TextureOptions::Forget();
        context.device = shown.device;
        context.clock = &clock;
        SetGameStates();
        IGAME::NewsIntermission::Animation() = {};
        clock.now = 100;
        news.Create(context);
    }
    void TearDown() override {
        I3D::ReleaseFont();
        I3D::TextureManager::ReleaseAll();
        I3D::TextureOptions::Forget();
        I3D::ModelCache::Clear();
        KorvexTest::CloseShownDevice(kClass, shown);
    }

    // What the game sets up on its device before any frame.
    void SetGameStates() {
        IDirect3DDevice8* device = shown.device;
        device->SetRenderState(D3DRS_LIGHTING, TRUE);
        device->SetRenderState(D3DRS_ZENABLE, TRUE);
        for (DWORD stage : {0u, 1u}) {
            device->SetTextureStageState(stage, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
            device->SetTextureStageState(stage, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
            device->SetTextureStageState(stage, D3DTSS_MIPFILTER, D3DTEXF_POINT);
        }
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
        D3DMATERIAL8 material;
        material.Diffuse = material.Ambient = material.Specular = {1, 1, 1, 1};
        device->SetMaterial(&material);
    }

    // One frame as the game draws a story that stops the battlefield: black,
    // the world's lights off, the news.
    Picture Frame() {
        IDirect3DDevice8* device = shown.device;
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        device->BeginScene();
        device->SetRenderState(D3DRS_AMBIENT, 0);
        for (DWORD light = 0; light < 4; ++light) device->LightEnable(light, FALSE);
        news.Render(context);
        device->EndScene();
        Picture pixels;
        UINT w = 0, h = 0;
        EXPECT_TRUE(I3D::ReadBackBuffer(device, &pixels, &w, &h));
        EXPECT_EQ(w, kW);
        EXPECT_EQ(h, kH);
        pixels.resize(size_t(kW) * kH);
        device->Present(nullptr, nullptr, nullptr, nullptr);
        return pixels;
    }

    // The pixel under a point of the normalised screen.
    static uint32_t At(const Picture& p, float x, float y) {
        int px = int((x + 1) * 0.5f * kW), py = int((1 - y) * 0.5f * kH);
        return p[size_t(py) * kW + px] & 0xFFFFFF;
    }
    static int Red(uint32_t c) { return int(c >> 16); }
    static int Green(uint32_t c) { return int((c >> 8) & 0xFF); }
    static int Blue(uint32_t c) { return int(c & 0xFF); }
    static long Brightness(const Picture& p) {
        long sum = 0;
        for (uint32_t c : p) sum += Red(c) + Green(c) + Blue(c);
        return sum;
    }

    // Pictures laid out in columns, saved as one PNG beside the run folder.
    static void SaveSheet(const std::vector<Picture>& pictures, int columns, const char* name) {
        const int rows = (int(pictures.size()) + columns - 1) / columns;
        const UINT w = kW * UINT(columns), h = kH * UINT(rows);
        Picture sheet(size_t(w) * h, 0xFF404040);
        for (size_t i = 0; i < pictures.size(); ++i)
            for (UINT y = 0; y < kH; ++y)
                for (UINT x = 0; x < kW; ++x)
                    sheet[(size_t(i / columns) * kH + y) * w + (i % columns) * kW + x] =
                        pictures[i][size_t(y) * kW + x];
        const std::string path =
            (std::filesystem::path(KORVEX_RUN_DIR).parent_path() / name).string();
        EXPECT_TRUE(I3D::WritePng(path, sheet.data(), w, h));
    }

    WorkingDirectory cwd{KORVEX_RUN_DIR};
    KorvexTest::ShownDevice shown;
    I3D::GameTimer clock;
    I3D::RenderContext context;
    IGAME::NewsIntermission news;
};

TEST_F(NewsRender, EveryBumperWithTickerAndTopicInBothStyles) {
    news.SetNewsTicker("GNN: convoy reaches the valley - ridge road open again - more at six");
    news.SetTopic("Valley of Orsane");
    news.SetText("The road through the valley is open again.\nThe convoy is on its way.");
    news.SetTimeDelta(20);
    clock.dt = 0.4f;
    std::vector<Picture> pictures;
    for (int bumper = 0; bumper <= 7; ++bumper)
        for (int style : {0, 1}) {
            news.SetBumper(bumper);
            news.SetTickerStyle(style);
            clock.now = 100 + 10;  // the page in its fully shown middle
            pictures.push_back(Frame());
            const Picture& p = pictures.back();
            SCOPED_TRACE(testing::Message() << "bumper " << bumper << " style " << style);
            // The ticker bar along the bottom, dark red or blue by style,
            // behind the ticker text.
            uint32_t bar = At(p, -0.98f, -0.745f);
            if (style == 0) {
                EXPECT_GT(Red(bar), 2 * Blue(bar) + 20) << std::hex << bar;
            } else {
                EXPECT_GT(Blue(bar), 2 * Red(bar) + 20) << std::hex << bar;
            }
        }
    SaveSheet(pictures, 4, "gltest_news_bumpers.png");
    // The opener's small Earth is lit, and its place is not black.
    const Picture& opener = pictures[2];
    EXPECT_GT(Red(At(opener, 0.5f, 0.2f * 1.3333334f)) + Green(At(opener, 0.5f, 0.2667f)) +
                  Blue(At(opener, 0.5f, 0.2667f)),
              60);
    // Bumper 5 shows the page's background over the whole view.
    EXPECT_NE(At(pictures[10], 0.0f, 0.5f), 0u);
}

TEST_F(NewsRender, TheGlobeTurnsAndAPageFadesInFromBlack) {
    std::vector<Picture> pictures;
    news.SetBumper(1);
    clock.dt = 0;
    pictures.push_back(Frame());
    clock.dt = 1.0f;  // a second of game time: the Earth turns 0.4 rad
    pictures.push_back(Frame());
    clock.dt = 0;
    pictures.push_back(Frame());
    EXPECT_NE(pictures[0], pictures[2]);

    news.SetBumper(7);
    news.SetNewsTicker("");
    news.SetTopic("");
    news.SetText("Orsane, morning.\nThe convoy is through.\nThe valley is quiet.");
    news.SetTimeDelta(20);
    long brightness[3];
    const float times[] = {0, 2, 10};  // black, half faded in, fully shown
    for (int i = 0; i < 3; ++i) {
        clock.now = news.StartTime() + times[i];
        pictures.push_back(Frame());
        brightness[i] = Brightness(pictures.back());
    }
    SaveSheet(pictures, 3, "gltest_news_pages.png");
    EXPECT_LT(brightness[0], brightness[1]);
    EXPECT_LT(brightness[1], brightness[2]);
    // Only the Next button's face can show at the start: the text is black.
    EXPECT_EQ(At(pictures[3], 0.0f, 0.0f), 0u);
}

// Every shipped story item as the game sets it, halfway through its time:
// none of them leaves the view dark.
TEST_F(NewsRender, EveryShippedStoryItemHalfwayThrough) {
    IGAME::DecalLibrary decals;
    IGAME::MissionLib missions;
    missions.SetDecalLibrary(&decals);
    missions.Create("Missions");
    std::vector<Picture> pictures;
    clock.dt = 0.3f;
    for (int32_t m = 0; m < missions.missions.Count(); ++m) {
        const IGAME::Mission& mission = *missions.missions[m];
        for (int32_t i = 0; i < mission.storyItems.Count(); ++i) {
            const IGAME::StoryItem& item = *mission.storyItems[i];
            SCOPED_TRACE(testing::Message()
                         << mission.fileName.c_str() << " " << item.name.c_str());
            news.SetBumper(item.bumperId);
            news.SetNewsTicker(item.newsTicker.c_str());
            news.SetTickerStyle(item.tickerStyle);
            news.SetTopic(item.topic.c_str());
            news.SetText(item.text.c_str());
            news.SetTimeDelta(item.timeDelta);
            clock.now = news.StartTime() + item.timeDelta * 0.5f;
            pictures.push_back(Frame());
            EXPECT_GT(Brightness(pictures.back()), long(kW) * kH * 3) << "a dark frame";
        }
    }
    EXPECT_GE(pictures.size(), 8u);
    SaveSheet(pictures, 4, "gltest_news_stories.png");
}

}  // namespace
}  // namespace korvex_test
