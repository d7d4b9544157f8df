#pragma once
// A news intermission on a headless device with the shipped content, and a
// reader of what one frame drew: the texts (from the font's glyph draws)
// and the draws of each picture and model.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/platform/d3d/headless_device.h"
#include "engine/resources/game_timer.h"
#include "game/missions/news_intermission.h"
#include "game/missions/support/scratch_folder.h"
#include "support/drawn_glyphs.h"
#include "support/headless_device.h"

namespace korvex_test {

// One line of a DrawText call as the glyph draws show it: the text and the
// top-left point it was asked for (within a pixel).
struct DrawnText {
    std::string text;
    float x = 0, y = 0;
    float charWidth = 0, charHeight = 0;
};

class NewsStage {
  public:
    // The shipped content, or (small) the shipped models with pictures of
    // 8 x 8 texels, for runs that load them many times.
    explicit NewsStage(bool small = false);
    ~NewsStage();

    // Clears the device's log and draws one news frame.
    void Frame();
    // Every text line of the last frame; the texts drawn one after another
    // with nothing else between them top to bottom, left to right.
    std::vector<DrawnText> Texts() const;
    // The first text equal to text, or none.
    std::optional<DrawnText> FindText(const std::string& text) const;
    // The draws of the last frame made with texture on stage 0.
    std::vector<I3D::HeadlessDraw> DrawsWith(const IDirect3DBaseTexture8* texture) const;
    // The draws of the last frame from the bar list.
    std::vector<I3D::HeadlessDraw> BarDraws() const;
    const std::vector<I3D::HeadlessDraw>& Draws() const { return Record().draws; }
    I3D::HeadlessRecord& Record() const { return *I3D::HeadlessRecordOf(device.Device()); }

    ScratchFolder folder;
    WorkingDirectory cwd;
    KorvexTest::HeadlessDevice device;
    I3D::GameTimer clock;
    I3D::RenderContext context;
    IGAME::NewsIntermission news;
};

}  // namespace korvex_test
