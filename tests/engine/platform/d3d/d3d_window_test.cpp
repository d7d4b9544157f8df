// The Direct3D window on the headless backend: its log, its exceptions,
// the reset and restart paths and the messages it passes on.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/platform/d3d/d3d8_backend.h"
#include "engine/platform/d3d/d3d_faults.h"
#include "engine/platform/d3d/d3d_window.h"
#include "engine/platform/d3d/headless_device.h"
#include "engine/platform/window/win_window.h"

namespace {

// Runs D3DWindow on the headless platform and checks what it logs, throws, sends and ends up with
// when it is created, reset, resized, toggled and closed. The fixture first brings the shared
// state to a known start: the faults, the desktop size, the message queue and the working
// directory, where Direct3D.txt is read. A test then sets faults where it needs them, acts on the
// window, and compares the log, the recorded events and the headless device's parameters. Faults
// are global, so they have to be set before the call they are meant to disturb. The closing test
// exercises EventSender without a window.
std::vector<std::string> LogLines() {
    std::ifstream in("Direct3D.txt");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// True when expected appears in lines in order (other lines may come between).
bool InOrder(const std::vector<std::string>& lines, const std::vector<std::string>& expected) {
    // Index of the next expected line. Each log line moves it on by one at most, so a text
    // expected twice must be logged twice. With {A, B} expected, the log A, X, B takes it to 2 and
    // passes; B, A stops at 1 and fails. The size test comes first so that expected is not read
    // past its end.
    size_t at = 0;
    for (const std::string& line : lines)
        if (at < expected.size() && line == expected[at]) ++at;
    return at == expected.size();
}

// Compares whole lines; a line that merely includes the text does not count.
bool Contains(const std::vector<std::string>& lines, const std::string& text) {
    for (const auto& l : lines)
        if (l == text) return true;
    return false;
}

struct Recorder : IEV::EventListener<I3D::D3DWEvent> {
    std::vector<I3D::D3DWEvent> events;
    void OnEvent(I3D::D3DWEvent e) override { events.push_back(e); }
    // Events of type 1 count whatever their msg. For other types msg must match too, so leaving it
    // at 0 finds just those whose msg is 0.
    int Count(uint32_t type, uint32_t msg = 0) const {
        int n = 0;
        for (const auto& e : events) n += e.type == type && (type == 1 || e.msg == msg);
        return n;
    }
};

class D3DWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        I3D::UseHeadlessPlatform();
        I3D::ClearD3DTestFaults();
        // The maximised window's back buffer width of 1024, checked further down, comes from this
        // size.
        I3D::SetHeadlessDesktopSize(1024, 768);
        dir_ = std::filesystem::temp_directory_path() /
               ("korvex_d3dwindow_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
        MSG m;
        // Empties the queue, so that messages left over from an earlier test in the same process,
        // a WM_QUIT for instance, do not turn up in this one.
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    void TearDown() override {
        // Cleared here as well as in SetUp, so that no fault outlasts the test and reaches one
        // that uses another fixture.
        I3D::ClearD3DTestFaults();
        std::filesystem::current_path(old_);
        std::filesystem::remove_all(dir_);
    }
    std::filesystem::path dir_, old_;
};

TEST_F(D3DWindowTest, CreateLogsEveryStepAndSendsNothingWhileBeingMade) {
    Recorder recorder;  // outlives the window, which sends WM_DESTROY as it goes
    I3D::D3DWindow window;
    window.AddListener(&recorder);
    window.Create(1, "Korvex", 800, 600);
    ASSERT_NE(window.GetDevice(), nullptr);
    auto lines = LogLines();
    EXPECT_TRUE(InOrder(
        lines, {"D3DWindow::Create:", "D3DWindow::DWCreateWindow:", "D3DWindow::DWCreateDirect3D:",
                "enum display mode (rejected): 800x600, 22, 60 Hz",
                "enum display mode (ok): 640x480, 16 bit, 60 Hz",
                "selected display mode: 640x480, 16 bit, 60 Hz", "mode: windowed",
                "T&L supported. Using hardware vertex processing", "CreateDevice successful"}));
    // The first show's WM_SIZE came before the registry entry: no reset, no event.
    for (const auto& l : lines) EXPECT_EQ(l.find("WM_SIZE"), std::string::npos) << l;
    // Holds although the listener was added before Create: nothing is sent until the window is
    // complete.
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_EQ(window.GetCurrentSettings().width, 800);
    EXPECT_EQ(window.GetAppliedSettings().height, 600);
    const D3DPRESENT_PARAMETERS* p = I3D::HeadlessParametersOf(window.GetDevice());
    EXPECT_EQ(p->Windowed, TRUE);
    EXPECT_EQ(p->BackBufferWidth, 800u);
    EXPECT_EQ(p->AutoDepthStencilFormat, D3DFMT_D16);
    EXPECT_EQ(p->BackBufferFormat, D3DFMT_X8R8G8B8);

    // Called by hand because the destructor would run after the test body, too late to check the
    // lines it logs.
    window.Destroy();
    EXPECT_TRUE(InOrder(
        LogLines(), {"D3DWindow::Destroy:", "D3DWindow::DWDestroyDirect3D:",
                     "D3DWindow::DWDestroyDirect3D successful", "D3DWindow::DWDestroyWindow:"}));
}

TEST_F(D3DWindowTest, CreationFailuresGiveTheirTexts) {
    // Pairs a fault with the exception text it must lead to. The lambdas below capture nothing, so
    // they convert to the plain function pointer.
    struct Case {
        void (*inject)(I3D::Direct3DFaults&);
        const char* text;
    };
    const Case cases[] = {
        {[](I3D::Direct3DFaults& f) { f.createReturnsNull = true; },
         "D3D: D3D Window: DWCreateDirect3D: Direct3DCreate8 returned nullpointer"},
        {[](I3D::Direct3DFaults& f) { f.withoutLowResolutionMode = true; },
         "D3D: D3D Window: DWCreateDirect3D: Display Mode Enumeration returned no usable "
         "display modes"},
        {[](I3D::Direct3DFaults& f) { f.displayModeFails = true; },
         "D3D: D3D Window: DWCreateDirect3D: Couldn't get displaymode "
         "(D3D->GetAdapterDisplayMode)"},
    };
    for (const Case& c : cases) {
        // Without this the fault of the case before would still be set and could fail first, with
        // the wrong text.
        I3D::ClearD3DTestFaults();
        c.inject(I3D::D3DTestFaults());
        I3D::D3DWindow window;
        try {
            window.Create(1, "Korvex", 800, 600);
            // Records the failure and goes on, so the remaining cases still run.
            ADD_FAILURE() << "no exception for " << c.text;
        } catch (const I3D::D3DWindow::D3DWException& e) {
            // The exception's text is the logged line behind the prefix "D3D: D3D Window: ". That
            // prefix is 17 characters long, which is what substr(17) cuts off below.
            EXPECT_STREQ(e.what(), c.text);
            // The plain message is logged too.
            EXPECT_TRUE(Contains(LogLines(), std::string(c.text).substr(17)));
        }
    }
}

TEST_F(D3DWindowTest, LastAcceptedModeWins) {
    // The first and third modes are accepted and the second is rejected for its format, logged as
    // 22. The third replaces the first, so the refresh rate ends at 75 and not 60.
    I3D::D3DTestFaults().modes = std::vector<D3DDISPLAYMODE>{{640, 480, 60, D3DFMT_R5G6B5},
                                                             {640, 480, 60, D3DFMT_X8R8G8B8},
                                                             {640, 480, 75, D3DFMT_R5G6B5}};
    I3D::D3DWindow window;
    window.Create(1, "Korvex", 800, 600);
    EXPECT_EQ(window.GetFullscreenMode().RefreshRate, 75u);
    EXPECT_TRUE(Contains(LogLines(), "enum display mode (rejected): 640x480, 22, 60 Hz"));
    EXPECT_TRUE(Contains(LogLines(), "selected display mode: 640x480, 16 bit, 75 Hz"));
}

TEST_F(D3DWindowTest, WithoutAnyDeviceTheNextResetCreatesOne) {
    // With all three kinds of vertex processing failing, Create does not throw: it logs the
    // failure and leaves the device null.
    I3D::D3DTestFaults().failingBehaviours = D3DCREATE_HARDWARE_VERTEXPROCESSING |
                                             D3DCREATE_MIXED_VERTEXPROCESSING |
                                             D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    Recorder recorder;  // outlives the window, which sends WM_DESTROY as it goes
    I3D::D3DWindow window;
    window.AddListener(&recorder);
    window.Create(1, "Korvex", 800, 600);
    EXPECT_EQ(window.GetDevice(), nullptr);
    EXPECT_TRUE(Contains(LogLines(), "DWCreateDirect3D: Can't create device"));
    // Now just hardware processing fails, so the reset gets a device with mixed processing.
    I3D::D3DTestFaults().failingBehaviours = D3DCREATE_HARDWARE_VERTEXPROCESSING;
    window.ResetDirect3D();
    ASSERT_NE(window.GetDevice(), nullptr);
    EXPECT_EQ(I3D::HeadlessBehaviourOf(window.GetDevice()), D3DCREATE_MIXED_VERTEXPROCESSING);
    EXPECT_TRUE(InOrder(LogLines(), {"D3DWindow::ResetDirect3D:",
                                     "D3DWindow::ResetDirect3D: new Backbuffer Size: (800, 600)",
                                     "T&L partially supported. Using mixed vertex processing",
                                     "ResetDirect3D: D3DDevice->TestCooperativeLevel succeded"}));
    // The event is sent even though the device was newly created and not reset, so listeners need
    // not tell the two apart.
    EXPECT_EQ(recorder.Count(I3D::D3DWEvent::DeviceReset), 1);
}

// The game's answer to a lost device, end to end.
TEST_F(D3DWindowTest, LostPresentLeadsThroughResetToDeviceReset) {
    Recorder recorder;  // outlives the window, which sends WM_DESTROY as it goes
    I3D::D3DWindow window;
    window.AddListener(&recorder);
    window.Create(1, "Korvex", 800, 600);
    // Makes one Present report a lost device. Without that result ResetDirect3D would not be
    // called and the event check at the end would fail.
    I3D::D3DTestFaults().presentsLost = 1;
    IDirect3DDevice8* device = window.GetDevice();
    if (device->Present(nullptr, nullptr, nullptr, nullptr) == D3DERR_DEVICELOST)
        window.ResetDirect3D();
    EXPECT_EQ(window.GetDevice(), device);  // a plain reset keeps the object
    EXPECT_TRUE(InOrder(LogLines(), {"D3DWindow::ResetDirect3D:", "mode: windowed",
                                     "D3DWindow::ResetDirect3D: new Backbuffer Size: (800, 600)",
                                     "ResetDirect3D: Reset successful"}));
    // Asserted, not just expected, because the next line reads element 0.
    ASSERT_EQ(recorder.events.size(), 1u);
    EXPECT_EQ(recorder.events[0].type, uint32_t(I3D::D3DWEvent::DeviceReset));
}

TEST_F(D3DWindowTest, EachFailedResetLogsItsReasonAndRestartsByHand) {
    const std::pair<HRESULT, const char*> cases[] = {
        {E_OUTOFMEMORY, "ResetDirect3D: D3DDevice->Reset failed (E_OUTOFMEMORY)"},
        {D3DERR_OUTOFVIDEOMEMORY,
         "ResetDirect3D: D3DDevice->Reset failed (D3DERR_OUTOFVIDEOMEMORY)"},
        {D3DERR_INVALIDCALL, "ResetDirect3D: D3DDevice->Reset failed (D3DERR_INVALIDCALL)"},
        {E_FAIL, "ResetDirect3D: D3DDevice->Reset failed (unknown reason)"},
    };
    for (const auto& [code, text] : cases) {
        Recorder recorder;
        I3D::D3DWindow window;
        window.AddListener(&recorder);
        window.Create(1, "Korvex", 800, 600);
        // Set after Create, so the window starts with a working device and the failure meets the
        // Reset inside ResetDirect3D.
        I3D::D3DTestFaults().resetResults = {code};
        I3D::D3DTestFaults().cooperativeLevels = {D3DERR_DEVICELOST};
        window.ResetDirect3D();
        EXPECT_NE(window.GetDevice(), nullptr);
        // The failure text leads the list so that the others must follow it. Create has already
        // logged "D3DWindow::DWCreateDirect3D:" and "CreateDevice successful" once, and those
        // earlier lines cannot stand in for the restart's.
        EXPECT_TRUE(InOrder(LogLines(),
                            {text, "ResetDirect3D: D3DDevice->Reset failed, trying manual restart",
                             "D3DWindow::DWDestroyDirect3D:", "D3DWindow::DWCreateDirect3D:",
                             "CreateDevice successful",
                             "ResetDirect3D: D3DDevice->TestCooperativeLevel returned "
                             "D3DERR_DEVICELOST"}))
            << text;
        // One event, although the restarted device still reports D3DERR_DEVICELOST: that result is
        // logged and does not hold the event back.
        EXPECT_EQ(recorder.Count(I3D::D3DWEvent::DeviceReset), 1);
    }
}

TEST_F(D3DWindowTest, ExceptionOfTheManualRestartBecomesTheStepText) {
    I3D::D3DWindow window;
    window.Create(1, "Korvex", 800, 600);
    // Two faults work together: the failed Reset leads to the manual restart, and the missing
    // display mode makes that restart throw. The second must wait until Create is done, since
    // Create would throw on it too.
    I3D::D3DTestFaults().resetResults = {D3DERR_INVALIDCALL};
    I3D::D3DTestFaults().withoutLowResolutionMode = true;
    try {
        window.ResetDirect3D();
        FAIL() << "no exception";
    } catch (const IEX::TextException& e) {
        // The caller gets the text of the step within ResetDirect3D, not the message about display
        // modes.
        EXPECT_STREQ(e.Text(), "D3DWindow::ResetDirect3D#52");
    }
}

TEST_F(D3DWindowTest, ResizeResetsThroughWmSizeAndMinimisingWaits) {
    Recorder recorder;  // outlives the window, which sends WM_DESTROY as it goes
    I3D::D3DWindow window;
    window.AddListener(&recorder);
    window.Create(1, "Korvex", 800, 600);
    // No message loop is needed: the size message has been handled, reset included, by the time
    // SetWindowPos returns.
    SetWindowPos(window.GetHWND(), nullptr, 0, 0, 640, 400, 0);
    EXPECT_TRUE(InOrder(
        LogLines(),
        {"D3DWindow::OnWindowMessage: WM_SIZE, not fullscreen", "new Size: (640, 400)",
         "D3DWindow::OnWindowMessage: calling ResetDirect3D",
         "D3DWindow::ResetDirect3D:", "D3DWindow::ResetDirect3D: new Backbuffer Size: (640, 400)",
         "ResetDirect3D: Reset successful"}));
    EXPECT_EQ(recorder.Count(I3D::D3DWEvent::DeviceReset), 1);
    EXPECT_EQ(recorder.Count(I3D::D3DWEvent::WindowMessage, WM_SIZE), 1);

    // Minimised: the size lines are logged, the reset waits for a real size.
    ShowWindow(window.GetHWND(), SW_MINIMIZE);
    EXPECT_TRUE(Contains(LogLines(), "new Size: (0, 0)"));
    EXPECT_EQ(recorder.Count(I3D::D3DWEvent::DeviceReset), 1);
    // The size of 0 x 0 was logged but not taken over; the settings keep the last real width.
    EXPECT_EQ(window.GetCurrentSettings().width, 640);
    ShowWindow(window.GetHWND(), SW_SHOWNORMAL);
    // Restoring brings the real size back and with it the reset that was put off, taking the count
    // from 1 to 2.
    EXPECT_EQ(recorder.Count(I3D::D3DWEvent::DeviceReset), 2);

    // Maximising from the title bar stays windowed with the bigger buffer.
    ShowWindow(window.GetHWND(), SW_SHOWMAXIMIZED);
    // This line is logged for a maximised window as such; the mode checked next stays 1, so it
    // does not by itself mean full screen.
    EXPECT_TRUE(Contains(LogLines(), "D3DWindow::OnWindowMessage: WM_SIZE with fullscreen"));
    EXPECT_EQ(window.GetCurrentSettings().mode, 1);
    EXPECT_EQ(I3D::HeadlessParametersOf(window.GetDevice())->BackBufferWidth, 1024u);
}

TEST_F(D3DWindowTest, ToggleTwiceReturnsToAWindowedClientOf800By600) {
    Recorder recorder;  // outlives the window, which sends WM_DESTROY as it goes
    I3D::D3DWindow window;
    window.AddListener(&recorder);
    window.Create(1, "Korvex", 800, 600);
    window.ToggleFullscreen();
    const D3DPRESENT_PARAMETERS* p = I3D::HeadlessParametersOf(window.GetDevice());
    EXPECT_EQ(p->Windowed, FALSE);
    // Full screen takes the selected 640x480 16-bit mode, not the window's 800 x 600.
    EXPECT_EQ(p->BackBufferWidth, 640u);
    EXPECT_EQ(p->BackBufferFormat, D3DFMT_R5G6B5);
    EXPECT_TRUE(
        InOrder(LogLines(), {"D3DWindow::ToggleFullscreen: calling ShowWindow(SW_SHOWMAXIMIZED)",
                             "D3DWindow::OnWindowMessage: WM_SIZE with fullscreen",
                             "mode: fullscreen", "ResetDirect3D: Reset successful"}));
    window.ToggleFullscreen();
    // Fetched again so that the checks read the parameters of the device as it is after the second
    // toggle.
    p = I3D::HeadlessParametersOf(window.GetDevice());
    EXPECT_EQ(p->Windowed, TRUE);
    EXPECT_EQ(p->BackBufferWidth, 800u);
    EXPECT_EQ(p->BackBufferHeight, 600u);
    RECT client;
    GetClientRect(window.GetHWND(), &client);
    // The client area, not the outer window, has to come back to 800 x 600, because the back
    // buffer checked above has that size.
    EXPECT_EQ(client.right, 800);
    EXPECT_EQ(client.bottom, 600);
    EXPECT_TRUE(Contains(LogLines(), "D3DWindow::ToggleFullscreen: calling ShowWindow(SW_NORMAL)"));
    // Every reset ended with its event, none was cut short by a nested one.
    int resets = 0;
    // How many resets the two toggles cause is left open; what counts is one event for each
    // success line.
    for (const auto& l : LogLines()) resets += l == "ResetDirect3D: Reset successful";
    EXPECT_EQ(recorder.Count(I3D::D3DWEvent::DeviceReset), resets);
}

TEST_F(D3DWindowTest, CloseBoxEndsTheLoopThroughDestroy) {
    Recorder recorder;  // outlives the window, which sends WM_DESTROY as it goes
    I3D::D3DWindow window;
    window.AddListener(&recorder);
    window.Create(1, "Korvex", 800, 600);
    // Posting only queues the message, so the window closes when the loop below dispatches it.
    PostMessageA(window.GetHWND(), WM_CLOSE, 0, 0);
    MSG m;
    bool quit = false;
    // Ten rounds at most, so a WM_QUIT that never comes fails the test instead of hanging it. A
    // round that finds the queue empty is used up too.
    for (int i = 0; i < 10 && !quit; ++i) {
        if (!PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) continue;
        // WM_QUIT belongs to no window, so it ends the loop and is not dispatched.
        if (m.message == WM_QUIT)
            quit = true;
        else
            DispatchMessage(&m);
    }
    EXPECT_TRUE(quit);
    EXPECT_EQ(recorder.Count(I3D::D3DWEvent::WindowMessage, WM_CLOSE), 1);
    EXPECT_EQ(recorder.Count(I3D::D3DWEvent::WindowMessage, WM_DESTROY), 1);
    window.Destroy();  // the window is gone already; this must stay quiet
    // The handle must be null once the window is gone, however it was closed.
    EXPECT_EQ(window.GetHWND(), nullptr);
}

// Counts its calls and, when addTo and late are set, registers late with the sender from inside
// the first one. That makes the sender's list grow while Send is still going through it.
struct Counter : IEV::EventListener<const char*> {
    int calls = 0;
    IEV::EventSender<const char*>* addTo = nullptr;
    Counter* late = nullptr;
    void OnEvent(const char*) override {
        ++calls;
        if (addTo && late) {
            addTo->AddListener(late);
            // Cleared so that a further call does not add the same listener again.
            late = nullptr;
        }
    }
};

TEST(Events, SenderDeliversToEveryListenerInOrderIncludingLateOnes) {
    IEV::EventSender<const char*> sender;
    // Sending with no listener registered must simply return.
    sender.Send("nobody listens");
    Counter twice, late;
    Counter adder;
    adder.addTo = &sender;
    adder.late = &late;
    // Registered twice on purpose: the sender does not drop duplicates, so one Send calls it
    // twice.
    sender.AddListener(&twice);
    sender.AddListener(&twice);
    sender.AddListener(&adder);
    // One Send reaches twice two times, then adder, which adds late, and then late itself, so the
    // counts are 2 and 1.
    sender.Send("World: init 3d");
    EXPECT_EQ(twice.calls, 2);
    EXPECT_EQ(late.calls, 1);  // added during delivery, still reached
}

}  // namespace
