// Clicks on menus: entries and the panel, submenu chains, commands that
// replace the menu during their own click, and submenu files that fail.

#include <gtest/gtest.h>

#include <string>

#include "engine/core/exceptions.h"
#include "engine/ui/support/menu_scene.h"

namespace {

// The parent keeps the default panel; the submenu sits at its lower right.
constexpr const char* kMain =
    "[Properties]\nSpacingX=2\n"
    "[Open]\nText=Open\nType=Button\nSubmenuOnClick=Sub.ini\n"
    "[Go]\nText=Go\nCommandOnClick=Go\n"
    "[Both]\nText=Both\nCloseOnClick=true\nCommandOnClick=Both\n";
constexpr const char* kSub =
    "[Properties]\nPosX=0.1\nPosY=-0.9\nSizeX=0.8\nSizeY=0.6\n"
    "[SubCmd]\nText=Sub command\nCommandOnClick=SubCmd\n"
    "[Deeper]\nText=Deeper\nSubmenuOnClick=Sub.ini\n"
    "[Close]\nText=Close\nCloseOnClick=true\n";

class MenuClickTest : public UiTest::MenuScene {
  protected:
    MenuClickTest() {
        WriteMenu("Main.ini", kMain);
        WriteMenu("Sub.ini", kSub);
    }
    // Clicks the middle of an entry of a menu (its own entry list).
    static bool Click(I3D::Menu& target, const I3D::Menu& owner, int entry) {
        const I3D::MenuEntry& e = owner.Entries()[entry];
        return target.OnClick(e.x + e.width / 2, e.y + e.height / 2);
    }
    static int ChainLength(const I3D::Menu& menu) {
        int n = 0;
        for (const I3D::Menu* m = menu.Submenu(); m; m = m->Submenu()) ++n;
        return n;
    }
    I3D::Menu menu;
};

TEST_F(MenuClickTest, SubmenuTakesEveryClickUntilItClosesAndGoesAtTheNextOne) {
    Load(menu, "Main.ini");
    EXPECT_TRUE(Click(menu, menu, 0));
    ASSERT_NE(menu.Submenu(), nullptr);
    const I3D::Menu& sub = *menu.Submenu();
    EXPECT_TRUE(sub.IsOpen());
    EXPECT_EQ(sub.LoadInfo().commands, &commands);
    EXPECT_STREQ(sub.LoadInfo().folder, "Menus");

    EXPECT_FALSE(Click(menu, menu, 1));  // the parent's "Go" is outside the submenu
    EXPECT_TRUE(commands.received.empty());
    EXPECT_TRUE(Click(menu, sub, 0));
    EXPECT_TRUE(Click(menu, sub, 2));  // Close
    EXPECT_FALSE(sub.IsOpen());
    EXPECT_TRUE(Click(menu, menu, 1));  // the closed submenu goes, the parent runs "Go"
    EXPECT_EQ(menu.Submenu(), nullptr);
    EXPECT_EQ(commands.received, (std::vector<std::string>{"SubCmd", "Go"}));
}

TEST_F(MenuClickTest, EntryThatClosesAndCommandsDoesBoth) {
    Load(menu, "Main.ini");
    EXPECT_TRUE(Click(menu, menu, 2));
    EXPECT_FALSE(menu.IsOpen());
    EXPECT_EQ(commands.received, std::vector<std::string>{"Both"});
    EXPECT_FALSE(Click(menu, menu, 1));  // closed menus take no clicks
}

TEST_F(MenuClickTest, PanelClicksOutsideEveryEntry) {
    struct Case {
        const char* properties;
        bool used, open;
        const char* command;
    };
    const Case cases[] = {
        {"", false, true, nullptr},
        {"CloseOnClick=true", true, false, nullptr},
        {"CommandOnClick=Resume", true, true, "Resume"},
        {"CloseOnClick=true\nCommandOnClick=Resume", true, false, "Resume"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.properties);
        commands.received.clear();
        LoadText(menu, std::string("[Properties]\n") + c.properties + "\n[a]\nText=a\n");
        EXPECT_EQ(menu.OnClick(0.5f, -0.5f), c.used);
        EXPECT_EQ(menu.IsOpen(), c.open);
        EXPECT_EQ(commands.received.size(), c.command ? 1u : 0u);
        // On the panel's edge, or outside it, nothing happens at all.
        LoadText(menu, std::string("[Properties]\n") + c.properties + "\n[a]\nText=a\n");
        EXPECT_FALSE(menu.OnClick(-0.6f, 0));
        EXPECT_FALSE(menu.OnClick(0, 0.6f));
        EXPECT_FALSE(menu.OnClick(0.9f, 0));
        EXPECT_TRUE(menu.IsOpen());
    }
}

TEST_F(MenuClickTest, CommandMayReplaceTheMenuThatSentIt) {
    Load(menu, "Main.ini");
    ASSERT_TRUE(Click(menu, menu, 0));
    std::string seen;
    // Like "AbortMission": the command opens another file in the same menu.
    commands.onCommand = [&](const char* text) {
        Load(menu, "Main.ini");
        seen = text;  // still readable after the menu that held it was rebuilt
    };
    EXPECT_TRUE(Click(menu, *menu.Submenu(), 0));
    EXPECT_EQ(seen, "SubCmd");
    EXPECT_EQ(menu.Submenu(), nullptr);
    EXPECT_TRUE(menu.IsOpen());

    // From the top-level menu's own entry too.
    EXPECT_TRUE(Click(menu, menu, 1));
    EXPECT_EQ(seen, "Go");
    // And a command that closes everything.
    ASSERT_TRUE(Click(menu, menu, 0));
    commands.onCommand = [&](const char*) { menu.Close(); };
    EXPECT_TRUE(Click(menu, *menu.Submenu(), 0));
    EXPECT_FALSE(menu.IsOpen());
    EXPECT_FALSE(menu.Submenu()->IsOpen());
}

TEST_F(MenuClickTest, SubmenuNamingItselfStopsAtTheChainLimit) {
    Load(menu, "Main.ini");
    ASSERT_TRUE(Click(menu, menu, 0));
    for (int i = 0; i < 2 * I3D::Menu::kMaxChain; ++i) {
        const I3D::Menu* deepest = menu.Submenu();
        while (deepest->Submenu()) deepest = deepest->Submenu();
        Click(menu, *deepest, 1);
    }
    EXPECT_EQ(ChainLength(menu), I3D::Menu::kMaxChain - 1);
    menu.Render(Context());
    ExpectFrameStates();
    Load(menu, "Main.ini");  // frees the whole chain
    EXPECT_EQ(menu.Submenu(), nullptr);
}

TEST_F(MenuClickTest, SubmenuFilesThatCannotBeOpenedRaiseAndLeaveNoSubmenu) {
    for (const char* file : {"Nope.ini", "../Main.ini", "/etc/passwd", "C:\\Main.ini"}) {
        SCOPED_TRACE(file);
        LoadText(menu, std::string("[a]\nText=Broken\nSubmenuOnClick=") + file + "\n");
        try {
            Click(menu, menu, 0);
            ADD_FAILURE() << "no error";
        } catch (const IEX::TextException& e) {
            EXPECT_EQ(e.str(),
                      std::string("IniLoader::IniLoader: couldn't open file Menus\\") + file);
        }
        EXPECT_EQ(menu.Submenu(), nullptr);
    }
}

TEST_F(MenuClickTest, LoadOfAMissingFileRaisesAfterEmptyingTheMenu) {
    Load(menu, "Main.ini");
    ASSERT_TRUE(Click(menu, menu, 0));
    try {
        Load(menu, "Missing.ini");
        ADD_FAILURE() << "no error";
    } catch (const IEX::TextException& e) {
        EXPECT_EQ(e.str(), "IniLoader::IniLoader: couldn't open file Menus\\Missing.ini");
    }
    EXPECT_EQ(menu.Entries().Count(), 0);
    EXPECT_EQ(menu.Submenu(), nullptr);
    EXPECT_TRUE(menu.IsOpen());
    EXPECT_FLOAT_EQ(menu.sizeX, 1.2f);
    EXPECT_STREQ(menu.LoadInfo().file, "Missing.ini");
}

TEST_F(MenuClickTest, MissingTexturesRaiseTheTextureManagersError) {
    std::filesystem::remove(std::filesystem::path("Textures"));
    try {
        Load(menu, "Main.ini");
        ADD_FAILURE() << "no error";
    } catch (const IEX::TextException& e) {
        EXPECT_NE(e.str().find("Textures\\"), std::string::npos) << e.str();
    }
}

}  // namespace
