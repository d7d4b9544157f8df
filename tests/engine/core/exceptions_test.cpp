/*
 * Checks how errors turn into text on their way out of the program. Exception classes collect
 * prefixes as their constructors run, the step wrappers turn thrown objects into a text naming the
 * place and step, and the crash report turns whatever remains into one message. The last test
 * compares the report's random block with a fixed mask. That test seeds the shared random
 * generator, so its expected digits depend on no other draw coming between the seeding and the
 * first block.
 */
#include "engine/core/exceptions.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "engine/core/crash_report.h"
#include "engine/core/random.h"
#include "engine/core/step_guard.h"

namespace {

// The class tree of the window layer, as that layer declares it.
class WindowException : public I3D::D3DException {
  public:
    // The base constructor has run before this body, so a prefix added here lands after the base's
    // own "D3D: " and directly before the message.
    explicit WindowException(const char* m) : D3DException(m) { AddPrefix("D3D Window: "); }
};

std::string Describe(std::exception_ptr e) {
    return IEX::DescribeUnhandled(e);
}

}  // namespace

TEST(PrefixException, PrefixesChainFromTheMostBasicClass) {
    WindowException e("boom");
    EXPECT_STREQ(e.what(), "D3D: D3D Window: boom");
    EXPECT_EQ(e.Message(), "boom");
    WindowException copy = e;
    EXPECT_STREQ(copy.what(), "D3D: D3D Window: boom");
    IEX::PrefixException plain("m");
    EXPECT_STREQ(plain.what(), "m");
}

// Stepped hands its callable a step variable by reference and reads it back only when an object
// escapes. A TextException already carries a finished message, so it passes with step 3 unused;
// the WindowException is replaced, its "lost" is dropped and 7 fills the %d.
TEST(StepGuard, TextsPassUnchangedAndObjectsBecomeTheStepText) {
    auto passesText = [] {
        IEX::Stepped("Game::LoadMission#%d", [](int& step) {
            step = 3;
            IEX::ThrowText("IniLoader::IniLoader: couldn't open file %s", "Libs\\Tanks.ini");
        });
    };
    try {
        passesText();
        FAIL();
    } catch (const IEX::TextException& e) {
        EXPECT_STREQ(e.Text(), "IniLoader::IniLoader: couldn't open file Libs\\Tanks.ini");
    }

    auto replacesObject = [] {
        IEX::Stepped("Unknown Exception in Game::MainLoop#%d", [](int& step) {
            step = 7;
            throw WindowException("lost");
        });
    };
    try {
        replacesObject();
        FAIL();
    } catch (const IEX::TextException& e) {
        EXPECT_STREQ(e.Text(), "Unknown Exception in Game::MainLoop#7");
    }

    // Without a throw the callable's result comes back to the caller.
    EXPECT_EQ(IEX::Stepped("F#%d", [](int& step) { return step = 5; }), 5);
    try {
        IEX::Guarded("Game::OnEvent", [] { throw 3; });
        FAIL();
    } catch (const IEX::TextException& e) {
        EXPECT_STREQ(e.Text(), "Game::OnEvent");
    }
}

TEST(CrashReport, FatalMessagesByKind) {
    EXPECT_EQ(Describe(std::make_exception_ptr(IEX::TextException("t"))),
              "Unhandled Exception (char *): t");
    EXPECT_EQ(Describe(std::make_exception_ptr(WindowException("w"))),
              "Unhandled Exception: D3D: D3D Window: w");
    EXPECT_EQ(Describe(std::make_exception_ptr(std::runtime_error("r"))), "Unhandled Exception: r");
    EXPECT_EQ(Describe(std::make_exception_ptr(42)), "Unhandled Exception (int): 42");
    // A double has no branch of its own, unlike the int above, so its value is not reported.
    EXPECT_EQ(Describe(std::make_exception_ptr(2.5)), "Unknown Unhandled Exception");
    // A long text is never cut or overrun.
    std::string longName(5000, 'n');
    EXPECT_EQ(Describe(std::make_exception_ptr(IEX::TextException(longName))).size(),
              std::string("Unhandled Exception (char *): ").size() + 5000);
}

TEST(CrashReport, DebugDataHasTheFixedLayout) {
    // The layout with X for each random digit.
    std::string mask = "Debug Data:\r\nFlags:\r\nXX XX XX XX XX XX XX XX\r\nMemory:";
    for (int line = 0; line < 4; ++line) mask += "\r\nXXXXXXXX XXXXXXXX XXXXXXXX XXXXXXXX";
    mask += "\r\nshit happens.\r\nwell maybe you just try restarting the game.\r\ngood luck :)";

    // The seed makes the opening digits predictable. The two heading lines take 13 and 8
    // characters with their line ends, which puts the first digit at index 21.
    I3D::SeedRandom(1);
    std::string a = IEX::MakeDebugData();
    std::string b = IEX::MakeDebugData();
    // These stop the test on a mismatch, because the loop indexes both texts by the mask's
    // positions.
    ASSERT_EQ(a.size(), mask.size());
    ASSERT_EQ(b.size(), mask.size());
    int digits = 0, differing = 0;
    for (size_t i = 0; i < mask.size(); ++i) {
        if (mask[i] != 'X') {
            EXPECT_EQ(a[i], mask[i]) << i;
            continue;
        }
        EXPECT_TRUE(std::string("0123456789ABCDEF").find(a[i]) != std::string::npos) << i;
        ++digits;
        differing += a[i] != b[i];
    }
    EXPECT_EQ(digits, 16 + 4 * 32);
    // The first draws after seed 1 are 41, 18467, 6334: digits 9, 3, E.
    EXPECT_EQ(a.substr(21, 4), "93 E");
    // Independent digits agree one time in sixteen.
    EXPECT_GT(differing, digits * 3 / 4);
}
