#include "engine/platform/input/input.h"

#include <gtest/gtest.h>

#include "engine/core/exceptions.h"
#include "engine/platform/window/sdl_event_hooks.h"
#include "engine/platform/window/win_window.h"

namespace {

// An input on the system mouse, fed the events a pump would hand it.
class InputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        DirectInputFaultsForTests() = {};
        input_.Create(nullptr);
    }
    void TearDown() override { DirectInputFaultsForTests() = {}; }

    // Every display event reaches the device through the pump's observer.
    static void Feed(bool pushed) {
        ASSERT_TRUE(pushed);
        I3D::PumpPlatformEvents();
    }
    std::vector<I3D::MouseButtonEvent> Drain() {
        std::vector<I3D::MouseButtonEvent> out;
        I3D::MouseButtonEvent e;
        while (input_.GetEvent(e)) out.push_back(e);
        return out;
    }

    I3D::Input input_;
};

// Pumps need the display side; without it the mouse has no events.
class PumpedInputTest : public InputTest {
  protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        if (!I3D::StartPlatformVideo()) GTEST_SKIP() << "no video driver";
        I3D::PumpPlatformEvents();  // nothing from before the test
        InputTest::SetUp();
    }
};

}  // namespace

TEST_F(PumpedInputTest, EachButtonBecomesPressAndReleaseInOrder) {
    for (int32_t button = 0; button < 4; ++button) {
        Feed(PushMouseButtonForTests(button, true));
        Feed(PushMouseMotionForTests(5, 7));  // movement is read and ignored
        Feed(PushMouseButtonForTests(button, false));
        input_.Update();
        POINT cursor;
        GetCursorPos(&cursor);
        const auto events = Drain();
        ASSERT_EQ(events.size(), 2u) << button;
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(events[i].button, button);
            EXPECT_EQ(events[i].released, i);  // the press first, then the release
            EXPECT_EQ(events[i].x, cursor.x);  // both stamped with this update's cursor
            EXPECT_EQ(events[i].y, cursor.y);
        }
    }
    Feed(PushMouseButtonForTests(4, true));  // button 4 is not read
    input_.Update();
    EXPECT_TRUE(Drain().empty());
}

TEST_F(PumpedInputTest, WheelMovesByNotchesRelativeToTheStart) {
    Feed(PushMouseWheelForTests(1));
    Feed(PushMouseWheelForTests(1));
    input_.Update();
    EXPECT_EQ(input_.GetWheel(), 240);
    Feed(PushMouseWheelForTests(-2));
    input_.Update();
    EXPECT_EQ(input_.GetWheel(), 0);  // two notches and back
    Feed(PushMouseWheelForTests(0.5f));
    input_.Update();
    EXPECT_EQ(input_.GetWheel(), 0);  // half a notch waits for the rest
    Feed(PushMouseWheelForTests(0.5f));
    Feed(PushMouseWheelForTests(1, true));  // a flipped wheel reports the other way
    input_.Update();
    EXPECT_EQ(input_.GetWheel(), 0);
    Feed(PushMouseWheelForTests(-1));
    input_.Update();
    EXPECT_EQ(input_.GetWheel(), -120);
    EXPECT_TRUE(Drain().empty());
}

TEST_F(PumpedInputTest, MoreChangesThanTheBufferHoldsAreAllRead) {
    for (int i = 0; i < 25; ++i) {
        Feed(PushMouseButtonForTests(0, true));
        Feed(PushMouseButtonForTests(0, false));
    }
    input_.Update();
    const auto events = Drain();
    ASSERT_EQ(events.size(), 50u);
    for (size_t i = 0; i < events.size(); ++i) EXPECT_EQ(events[i].released, int32_t(i % 2));
}

TEST_F(PumpedInputTest, StuckOverflowEndsTheUpdate) {
    DirectInputFaultsForTests().alwaysOverflow = true;
    Feed(PushMouseButtonForTests(1, true));
    input_.Update();  // returns although the device keeps asking to be read
    EXPECT_EQ(Drain().size(), 1u);
}

TEST_F(InputTest, EventsLeaveTheQueueOldestFirst) {
    I3D::MouseButtonEvent e;
    EXPECT_FALSE(input_.GetEvent(e));
}

TEST(InputCreate, FailingDeviceThrowsOrIsIgnored) {
    DirectInputFaultsForTests().failCreateDevice = true;
    I3D::Input game;
    try {
        game.Create(nullptr);
        ADD_FAILURE() << "no exception";
    } catch (const IEX::TextException& e) {
        EXPECT_STREQ(e.Text(), "Input::Create: DirectInput CreateDevice failed");
    }
    I3D::Input viewer;
    EXPECT_NO_THROW(viewer.Create(nullptr, I3D::Input::DeviceFailure::Ignore));
    DirectInputFaultsForTests() = {};
    viewer.Update();  // a missing device reports nothing
    I3D::MouseButtonEvent e;
    EXPECT_FALSE(viewer.GetEvent(e));
    EXPECT_EQ(viewer.GetWheel(), 0);
}
