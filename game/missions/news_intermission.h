#pragma once
// The television news a mission's story items play over or instead of the
// battlefield: a turning Earth with clouds and a wire grid, channel logos, a
// ticker, a topic bar, text pages and a "Next" button. The game sets the
// playing item through the setters, draws it once a frame and hands it the
// player's clicks; the item's end (time, click, Escape) is the game's call.
//
// Drawing uses its own lights and transforms and gives the device back as
// it found it (blend, fill, lighting and ambient states; view and
// projection from the render context), because the world may draw next.

#include <cstdint>

#include "engine/core/fixed_text.h"
#include "engine/platform/d3d/d3d8.h"
#include "engine/resources/model.h"
#include "engine/resources/render_context.h"
#include "engine/scene/mesh_buffer.h"
#include "engine/ui/button.h"

namespace IGAME {

// The animation of every news frame, one for the whole program: the Earth's
// turn, the wire globe's turn (radians) and the ticker's run (screen units).
struct NewsAnimation {
    float spin = 0;
    float gridSpin = 0;
    float tickerScroll = 0;
};

// The five pictures the news owns (loaded past the texture cache, so a new
// device needs them loaded again).
struct NewsTextures {
    IDirect3DTexture8* earth = nullptr;
    IDirect3DTexture8* clouds = nullptr;
    IDirect3DTexture8* channel = nullptr;
    IDirect3DTexture8* logo = nullptr;
    IDirect3DTexture8* flag = nullptr;
};

class NewsIntermission {
  public:
    // The quads of the bar list, six vertices each.
    enum BarQuad { kTickerBar0, kTickerBar1, kTopicBar0, kTopicBar1, kPage5, kPage6 };
    static constexpr int kBarVertices = 36;

    NewsIntermission() = default;
    ~NewsIntermission();
    NewsIntermission(const NewsIntermission&) = delete;
    NewsIntermission& operator=(const NewsIntermission&) = delete;

    // Keeps the context (which must outlive the news), fetches the three
    // models from the model cache, builds the quads and the "Next" button,
    // then Init3D. Missing files fail as the model and texture loaders fail.
    void Create(const I3D::RenderContext& context);
    // Loads the five pictures (releasing those held) and uploads the quads;
    // with reinit the button fetches its sheet again too.
    void Init3D(const I3D::RenderContext& context, bool reinit);
    void Render(const I3D::RenderContext& context);
    // Any click while an item plays ends it at the next frame; the point is
    // not looked at and the click is always taken.
    bool OnClick(float x, float y);

    void SetBumper(int32_t id) { bumperId_ = id; }
    void SetNewsTicker(const char* text) { ticker_ = text; }
    void SetTickerStyle(int32_t style) { tickerStyle_ = style; }
    void SetTopic(const char* text) { topic_ = text; }
    void SetText(const char* text) { text_ = text; }
    // The item plays for seconds from the clock's present time.
    void SetTimeDelta(float seconds);

    int32_t Bumper() const { return bumperId_; }
    int32_t TickerStyle() const { return tickerStyle_; }
    float Duration() const { return duration_; }
    float StartTime() const { return startTime_; }
    const char* Ticker() const { return ticker_.c_str(); }
    const char* Topic() const { return topic_.c_str(); }
    const char* Text() const { return text_.c_str(); }
    const NewsTextures& Textures() const { return textures_; }
    const I3D::Button& NextButton() const { return nextButton_; }
    const I3D::MeshBuffer<I3D::ColouredVertex>& Bars() const { return bars_; }

    static NewsAnimation& Animation();
    // How dark a text page of duration is at t seconds into it: black (1)
    // at its start and end, clear (0) between the fades.
    static float PageDarkness(float t, float duration);

  private:
    void ReleaseTextures();
    void DrawBar(const I3D::RenderContext& context, BarQuad quad) const;
    void RenderScene(const I3D::RenderContext& context);
    void RenderBreakingNewsGlobe(const I3D::RenderContext& context);
    void RenderBreakingNewsLogo(const I3D::RenderContext& context);
    void RenderFlagPage(const I3D::RenderContext& context);
    void RenderTextPage(const I3D::RenderContext& context);
    void RenderEarth(const I3D::RenderContext& context, I3D::Vector3 p, float s, bool withGrid);
    void RenderWireGlobe(const I3D::RenderContext& context, I3D::Vector3 p, float s);
    void RenderTicker(const I3D::RenderContext& context);
    void DrawTickerText(const I3D::RenderContext& context, float x) const;
    void RenderTopic(const I3D::RenderContext& context);
    void RenderChannelLogo(const I3D::RenderContext& context);
    void DrawLogoModel(const I3D::RenderContext& context, const I3D::Matrix4& world) const;

    I3D::MeshBuffer<I3D::ColouredVertex> bars_{kBarVertices};
    I3D::MeshBuffer<I3D::ColouredVertex> overlay_{6};
    I3D::Model* earthModel_ = nullptr;
    I3D::Model* wireModel_ = nullptr;
    I3D::Model* logoModel_ = nullptr;
    NewsTextures textures_;
    int32_t bumperId_ = 0;
    int32_t tickerStyle_ = 0;
    float duration_ = 0;
    float startTime_ = 0;
    I3D::Text1024 ticker_;
    I3D::Text1024 topic_;
    I3D::Text1024 text_;
    const I3D::RenderContext* renderContext_ = nullptr;
    I3D::Button nextButton_;
};

}  // namespace IGAME
