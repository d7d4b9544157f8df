// The viewer driven on the headless device: its frames, its keys, drags and
// wheel, and the bitmaps chosen through File > Load....

#include "tools/viewer/flarebox.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <optional>
#include <string>

#include "engine/platform/d3d/d3d8_backend.h"
#include "engine/platform/d3d/headless_device.h"
#include "engine/platform/dialogs/open_file_dialog.h"
#include "engine/platform/processor_clock.h"
#include "engine/platform/window/win_window.h"
#include "engine/resources/support/bitmap_files.h"
#include "engine/resources/support/data_folder.h"
#include "engine/resources/texture_manager.h"
#include "engine/resources/texture_options.h"

namespace {

constexpr float kTwoPi = 6.2831855f;

// The cursor where the test puts it, with the wheel the test turns.
struct ScriptedCursor : Flarebox::ViewerCursor {
    void Create(const I3D::RenderContext&, HWND) override {}
    // Counting the calls lets a test check that the cursor is updated once for each frame.
    void Update(const I3D::RenderContext&) override { ++draws; }
    float X() const override { return x; }
    float Y() const override { return y; }
    // This is a position and not a turn per frame: the viewer acts on its change, so an unchanged
    // value adds no new zoom.
    int32_t Wheel() const override { return wheel; }
    float x = 0, y = 0;
    int32_t wheel = 0;
    int draws = 0;
};

// The viewer plays ID 2. The entry before it, with another texture, would show up if the viewer
// simply took the first one.
const char* kLibrary =
    "[Spark]\nID=1\nTexture=spark.bmp\n"
    "[Shown]\nID=2\nTexture=smoke.bmp\nLifeTime=0.5\nMovementY=1\n";

// A file that does not exist reads as an empty string, so comparing with "" accepts both no log
// and an empty log.
std::string FileText(const char* name) {
    std::ifstream in(name);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Packs a position as mouse messages carry it, x in the low word and y in the high word. The
// 16-bit casts keep the sign bits of a negative x out of y: -40 becomes 0xFFD8 and leaves the high
// word alone.
int32_t Point(int x, int y) {
    return int32_t((uint32_t(uint16_t(y)) << 16) | uint16_t(x));
}

class FlareboxTest : public testing::Test {
  protected:
    // The headless platform and the data files come before the viewer, whose Create reads the
    // library and makes the device. The record can be fetched only after that, because it belongs
    // to the device.
    void SetUp() override {
        I3D::UseHeadlessPlatform();
        I3D::TextureOptions::Forget();
        I3D::ScriptProcessorClock(1000, 40);
        folder.Write("Libs\\ParticleEffects.ini", kLibrary);
        folder.Write("Textures\\Textures.ini", "");
        folder.Write("Textures\\spark.bmp", KorvexTest::SolidBmp24(4, 4, 0xFFFF00));
        folder.Write("Textures\\smoke.bmp", KorvexTest::SolidBmp24(4, 4, 0x808080));
        folder.Write("Textures\\mine.bmp", KorvexTest::SolidBmp24(8, 8, 0x0000FF));
        std::string broken = KorvexTest::SolidBmp24(8, 8, 0xFF0000);
        // Sixty bytes are enough for the usual 54 bytes of bitmap headers but hold only 6 of the
        // 192 pixel bytes, so the file looks like a bitmap until its pixels are read.
        folder.Write("Textures\\broken.bmp", broken.substr(0, 60));
        auto owned = std::make_unique<ScriptedCursor>();
        // The plain pointer is taken before ownership moves to the viewer. It may be used only
        // until TearDown destroys the viewer.
        cursor = owned.get();
        viewer = std::make_unique<Flarebox::Flarebox>(std::move(owned));
        ASSERT_TRUE(viewer->Create(nullptr, SW_SHOWNORMAL));
        record = I3D::HeadlessRecordOf(viewer->Window().GetDevice());
        ASSERT_NE(record, nullptr);
        QuitPosted();  // an earlier viewer's window posted one as it went
    }
    // The viewer goes first, while the texture manager and the scripted clock it was made with are
    // still in place. The process-wide settings are put back after it, for the next test.
    void TearDown() override {
        viewer.reset();
        I3D::ResetOpenFileDialogAnswerForTests();
        I3D::TextureManager::ReleaseAll();
        I3D::TextureManager::DeriveAlphaNames(true);
        I3D::TextureOptions::Forget();
        I3D::UseWallProcessorClock();
    }

    // Hands the event straight to the viewer, past the message queue. The tests run a frame before
    // they look at the result.
    void Message(uint32_t msg, uint32_t wParam, int32_t lParam = 0) {
        viewer->OnEvent({I3D::D3DWEvent::WindowMessage, msg, wParam, lParam});
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) viewer->MainLoop();
    }
    // The answer is set before the command so that the dialog finds it. No value stands for a
    // dialog that was cancelled.
    void Load(std::optional<std::string> answer) {
        I3D::AnswerOpenFileDialogsForTests(std::move(answer));
        Message(WM_COMMAND, Flarebox::kLoadCommand);
        Frames(1);
    }
    // Gives the first texture stage of the latest draw in the log, or null if nothing was drawn
    // since the log was cleared.
    const IDirect3DBaseTexture8* LastDrawnTexture() const {
        return record->draws.empty() ? nullptr : record->draws.back().textures[0];
    }
    // Takes messages off the queue without dispatching them and stops at the first quit, so a
    // second call does not see that quit again.
    bool QuitPosted() {
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
            if (m.message == WM_QUIT) return true;
        return false;
    }

    KorvexTest::DataFolder folder;
    ScriptedCursor* cursor = nullptr;
    std::unique_ptr<Flarebox::Flarebox> viewer;
    I3D::HeadlessRecord* record = nullptr;
};

TEST_F(FlareboxTest, RunsTheEffectOfTypeTwoInALoop) {
    EXPECT_EQ(FileText(Flarebox::kErrorLog), "");
    // These are the angles a drag to the middle would give: 200 / 400 of a turn is pi, and (200 /
    // 400 + 0.5) of a turn is two pi.
    EXPECT_FLOAT_EQ(viewer->Yaw(), 3.14159265f);
    EXPECT_FLOAT_EQ(viewer->Pitch(), kTwoPi);
    EXPECT_EQ(viewer->TextureName(), std::string("Textures\\smoke.bmp"));
    // Clearing the log leaves only the draws of the 40 frames that follow.
    record->ClearLog();
    int presents = record->presents;
    Frames(40);  // several lifetimes of 0.5 at 1/30 s per frame
    EXPECT_EQ(record->presents - presents, 40);
    EXPECT_EQ(cursor->draws, 40);
    ASSERT_EQ(record->draws.size(), 40u) << "one square per frame";
    const I3D::HeadlessDraw& draw = record->draws.back();
    EXPECT_FALSE(draw.indexed);
    EXPECT_EQ(draw.primitiveCount, 2u);
    EXPECT_EQ(draw.state.world, I3D::Matrix4::Identity()) << "the square is placed on the CPU";
    EXPECT_EQ(draw.state.view, I3D::Matrix4::Identity());
    EXPECT_EQ(draw.state.RenderState(D3DRS_SRCBLEND), DWORD(D3DBLEND_ONE));
    EXPECT_EQ(LastDrawnTexture(), viewer->Renderer().Textures().Data()[1]);
    // The frame clock advances by its own step only, and the effect starts
    // again whenever it has run its course.
    EXPECT_GT(viewer->Timer().now, 1.0f);
    EXPECT_GE(viewer->Effect().Age(), 0.0f);
    EXPECT_LT(viewer->Effect().Age(), 1.1f);
    // Forty frames of 1/30 s make about 1.33 s. A start time later than 0.5 shows that the effect
    // playing now is not the first one.
    EXPECT_GT(viewer->Effect().Info().startTime, 0.5f);
    // Seen from 60 away through the viewer's projection, inside the depth range.
    I3D::Vector3 centre = I3D::TransformCoord({0, 0, 0}, viewer->Context().viewProjection);
    EXPECT_NEAR(centre.z, 100.0f / 101.0f, 1e-4f);
}

TEST_F(FlareboxTest, DragTurnsKeysToggleWireframeAndEscapeQuits) {
    Message(WM_MOUSEMOVE, MK_LBUTTON, Point(100, 300));
    Message(WM_MOUSEMOVE, 0, Point(10, 10));  // no button held: ignored
    Frames(1);
    // A quarter of the width gives a quarter turn, pi / 2. For the pitch, 300 / 400 + 0.5 = 1.25
    // turns.
    EXPECT_FLOAT_EQ(viewer->Yaw(), 100 * kTwoPi / 400);
    EXPECT_FLOAT_EQ(viewer->Pitch(), (300.0f / 400 + 0.5f) * kTwoPi);
    // Read as unsigned, -40 would arrive as 65496 and turn the view many times round. As signed
    // values they give -0.1 of a turn and a pitch of (-0.5 + 0.5) turns = 0.
    Message(WM_MOUSEMOVE, MK_LBUTTON, Point(-40, -200));  // outside: signed
    Frames(1);
    EXPECT_FLOAT_EQ(viewer->Yaw(), -40 * kTwoPi / 400);
    EXPECT_FLOAT_EQ(viewer->Pitch(), 0.0f);

    IDirect3DDevice8* device = viewer->Window().GetDevice();
    DWORD fill = 0;
    // Capital W, small w, and a code whose low byte is W: 0x157 has to count as 0x57. Every key
    // flips the mode the previous one left, so both directions are covered.
    for (uint32_t key : {87u, 119u, 'W' | 0x100u}) {
        bool before = viewer->GetFlags() & Flarebox::Flarebox::Wireframe;
        Message(WM_KEYDOWN, key);
        Frames(1);
        EXPECT_NE(bool(viewer->GetFlags() & Flarebox::Flarebox::Wireframe), before) << key;
        device->GetRenderState(D3DRS_FILLMODE, &fill);
        EXPECT_EQ(fill, DWORD(before ? D3DFILL_SOLID : D3DFILL_WIREFRAME)) << key;
    }
    // Checked before Escape is sent, so that the quit found afterwards can only be the answer to
    // Escape.
    EXPECT_FALSE(QuitPosted());
    Message(WM_KEYDOWN, 27);
    Frames(1);
    EXPECT_TRUE(QuitPosted());
}

// The drag divides by the client width and height. With an area of zero that would leave infinite
// or undefined angles, so the old ones must stay exactly as they were.
TEST_F(FlareboxTest, ADragOverAnEmptyClientAreaIsIgnored) {
    Message(WM_MOUSEMOVE, MK_LBUTTON, Point(100, 100));
    Frames(1);
    float yaw = viewer->Yaw(), pitch = viewer->Pitch();
    SetWindowPos(viewer->Window().GetHWND(), nullptr, 0, 0, 0, 0, 0);
    RECT client;
    GetClientRect(viewer->Window().GetHWND(), &client);
    // Makes sure the resize really emptied the client area; otherwise the test would prove
    // nothing.
    ASSERT_TRUE(client.right - client.left == 0 || client.bottom - client.top == 0);
    Message(WM_MOUSEMOVE, MK_LBUTTON, Point(50, 70));
    Frames(2);
    EXPECT_EQ(viewer->Yaw(), yaw);
    EXPECT_EQ(viewer->Pitch(), pitch);
    EXPECT_TRUE(std::isfinite(viewer->Distance()));
}

TEST_F(FlareboxTest, TheWheelZoomsSmoothlyWhileTheCursorIsInside) {
    Frames(1);  // the wheel's first position is taken
    cursor->wheel = 120;
    Frames(1);
    float first = viewer->Distance();
    // A turn of 120 gives a step of 12, and each step unit takes 0.002 off the distance: 60 *
    // 0.976 = 58.56.
    EXPECT_FLOAT_EQ(first, 60.0f * (1 - 12 * 0.002f));
    Frames(1);
    // The step falls from 12 to 10.8, so this frame gives 58.56 * 0.9784, about 57.3.
    EXPECT_FLOAT_EQ(viewer->Distance(), first * (1 - 10.8f * 0.002f)) << "decays by 0.9";
    // After 200 more frames the step has shrunk to about 1e-8, too little to change the float, so
    // the distance can be compared exactly below.
    Frames(200);
    float settled = viewer->Distance();

    cursor->x = 1.5f;  // outside: nothing, and the turn waits
    cursor->wheel = -120;
    Frames(3);
    EXPECT_EQ(viewer->Distance(), settled);
    // Back inside, the change from 120 to -120 that was held back is applied at once and moves the
    // viewer away.
    cursor->x = 0.2f;
    Frames(1);
    EXPECT_GT(viewer->Distance(), settled);
}

TEST_F(FlareboxTest, LoadingABitmapReplacesTheEffectsTexture) {
    Frames(5);
    Load(std::nullopt);  // cancelled: nothing changes
    EXPECT_EQ(viewer->OverrideTexture(), nullptr);
    EXPECT_EQ(viewer->TextureName(), std::string("Textures\\smoke.bmp"));
    EXPECT_EQ(LastDrawnTexture(), viewer->Renderer().Textures().Data()[1]);

    // The view is turned away from its starting yaw first; otherwise the check that loading turns
    // it back would pass without any change.
    Message(WM_MOUSEMOVE, MK_LBUTTON, Point(10, 20));
    Frames(10);
    Load("Textures/mine.bmp");
    IDirect3DTexture8* mine = viewer->OverrideTexture();
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(viewer->Effect().textureOverride, mine);
    EXPECT_EQ(LastDrawnTexture(), mine);
    EXPECT_EQ(viewer->TextureName(), std::string("Textures/mine.bmp"));
    EXPECT_FLOAT_EQ(viewer->Yaw(), 3.14159265f) << "the view turns back";
    EXPECT_EQ(viewer->Renderer().Count(), 1) << "listed once";
    Frames(30);
    EXPECT_EQ(LastDrawnTexture(), mine) << "kept across restarts";

    // Loading again: the first bitmap is released once the second is in.
    mine->AddRef();
    Load("Textures/spark.bmp");
    EXPECT_NE(viewer->OverrideTexture(), mine);
    // The test's own reference kept the first bitmap alive, so its address could not be used again
    // for the second. A count of 0 now shows that nobody else still held it.
    EXPECT_EQ(mine->Release(), 0u);
}

TEST_F(FlareboxTest, ABitmapThatDoesNotLoadEndsTheViewerWithTheFatalReport) {
    Load("Textures/mine.bmp");
    IDirect3DTexture8* mine = viewer->OverrideTexture();
    mine->AddRef();
    I3D::AnswerOpenFileDialogsForTests("Textures/broken.bmp");
    // The command is posted, not handed over directly, so that RunMessageLoop itself meets the
    // failure and turns it into the report and the result -1.
    PostMessageA(viewer->Window().GetHWND(), WM_COMMAND, Flarebox::kLoadCommand, 0);
    EXPECT_EQ(Flarebox::RunMessageLoop(*viewer), -1);
    std::string log = FileText("Error.txt");
    // Searching backwards from position 0 can only match at the start, so the log must begin with
    // this text.
    EXPECT_EQ(log.rfind("Unhandled Exception (char *): TextureManager::Load", 0), 0u) << log;
    EXPECT_NE(log.find("broken.bmp"), std::string::npos) << log;
    // The texture in use was not released before the new one failed.
    EXPECT_EQ(viewer->Effect().textureOverride, mine);
    EXPECT_EQ(viewer->OverrideTexture(), mine);
    // After the test gives up its reference at least one remains, which is the viewer's hold on
    // the bitmap in use.
    EXPECT_GE(mine->Release(), 1u);
}

}  // namespace
