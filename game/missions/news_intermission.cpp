/*
 * Draws the television news of a mission one frame at a time. Create must run first: it fetches
 * the models, builds the quads and loads the pictures, and the setters then choose the item that
 * Render shows. Render paints the bumper scene first, then the ticker, the topic bar, the channel
 * logo and the button. Globe turns and ticker scroll live in the one shared Animation record and
 * advance by the clock's frame step as they are drawn, so a second Render in the same frame moves
 * them twice.
 */
#include "game/missions/news_intermission.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "engine/resources/game_timer.h"
#include "engine/resources/model_cache.h"
#include "engine/resources/texture_manager.h"
#include "engine/ui/font.h"
#include "game/missions/news_intermission_quads.h"
#include "game/missions/news_intermission_states.h"

namespace IGAME {

namespace {

float FrameStep(const I3D::RenderContext& context) {
    return context.clock ? context.clock->dt : 0.0f;
}

// Releases what slot holds, then loads path into it; a failed load leaves
// the slot empty.
void Reload(IDirect3DDevice8* device, IDirect3DTexture8*& slot, const char* path) {
    if (slot) slot->Release();
    // Cleared before the load, so that a Load that throws cannot leave a released pointer for the
    // destructor to release again.
    slot = nullptr;
    slot = I3D::TextureManager::Load(device, path, nullptr, 0);
}

}  // namespace

NewsIntermission::~NewsIntermission() {
    ReleaseTextures();
}

NewsAnimation& NewsIntermission::Animation() {
    static NewsAnimation animation;
    return animation;
}

void NewsIntermission::Create(const I3D::RenderContext& context) {
    renderContext_ = &context;
    bumperId_ = 0;
    ticker_ = "";
    topic_ = "";
    earthModel_ = I3D::ModelCache::Get(context, "Models\\Earth.x");
    wireModel_ = I3D::ModelCache::Get(context, "Models\\Earth_medium.x");
    logoModel_ = I3D::ModelCache::Get(context, "Models\\logo_velmora.x");
    News::BuildBars(bars_);
    News::BuildOverlay(overlay_);
    overlay_.UploadVertices(context.device);
    I3D::ButtonCreateInfo next;
    next.context = &context;
    next.columns = 2;
    next.rows = 8;
    next.frame = 2;
    next.x = 0.6f;
    next.y = -1.0f;
    next.width = 0.4f;
    next.height = 0.1f;
    next.caption = "Next";
    nextButton_.Create(next);
    // Comes last because it uploads the vertex lists built above; false leaves out the button,
    // which has only just been created.
    Init3D(context, false);
}

void NewsIntermission::Init3D(const I3D::RenderContext& context, bool reinit) {
    IDirect3DDevice8* device = context.device;
    Reload(device, textures_.earth, "Textures\\Earth2.bmp");
    Reload(device, textures_.clouds, "Textures\\EarthClouds.bmp");
    Reload(device, textures_.channel, "Textures\\CNN.bmp");
    Reload(device, textures_.logo, "Textures\\logotexture.bmp");
    Reload(device, textures_.flag, "Textures\\israel.bmp");
    bars_.UploadVertices(device);
    overlay_.UploadVertices(device);
    if (reinit) nextButton_.ReloadTextures(context);
}

// Only the five pictures are given back; the models come from the model cache and are left alone.
void NewsIntermission::ReleaseTextures() {
    for (IDirect3DTexture8** slot : {&textures_.earth, &textures_.clouds, &textures_.channel,
                                     &textures_.logo, &textures_.flag}) {
        if (*slot) (*slot)->Release();
        *slot = nullptr;
    }
}

bool NewsIntermission::OnClick(float, float) {
    // The start time stays as it is. A text page still drawn after this is almost black, through
    // the zero case of PageDarkness.
    duration_ = 0;
    return true;
}

void NewsIntermission::SetTimeDelta(float seconds) {
    duration_ = seconds;
    // Reads the clock of the context kept by Create; before Create, or without a clock, the item
    // starts at 0.
    startTime_ = renderContext_ && renderContext_->clock ? renderContext_->clock->now : 0.0f;
}

void NewsIntermission::Render(const I3D::RenderContext& context) {
    if (!context.device) return;
    News::StateGuard guard(context.device);
    News::SetLights(context.device, 1.0f);
    RenderScene(context);
    if (!ticker_.empty()) RenderTicker(context);
    if (!topic_.empty()) RenderTopic(context);
    // Bumpers 1 to 4 show an Earth or a logo of their own. Leaving the small logo out there also
    // means RenderEarth runs at most once per Render, so the shared spin advances only once.
    const bool plainScene = bumperId_ == 0 || bumperId_ == 5 || bumperId_ == 6;
    if ((!ticker_.empty() || !topic_.empty()) && plainScene) RenderChannelLogo(context);
    nextButton_.Render(&context);
}

void NewsIntermission::DrawBar(const I3D::RenderContext& context, BarQuad quad) const {
    if (!bars_.vertexBuffer) return;
    IDirect3DDevice8* device = context.device;
    device->SetVertexShader(I3D::kColouredVertexFormat);
    device->SetStreamSource(0, bars_.vertexBuffer, bars_.kStride);
    // The enum value is the quad's place in the list: kPage5 is 4, so its two triangles start at
    // vertex 24.
    device->DrawPrimitive(D3DPT_TRIANGLELIST, UINT(quad) * 6, 2);
}

void NewsIntermission::RenderTicker(const I3D::RenderContext& context) {
    IDirect3DDevice8* device = context.device;
    News::SetTransforms(device);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    const I3D::Matrix4 identity = I3D::Matrix4::Identity();
    device->SetTransform(D3DTS_WORLD, &identity);
    device->SetTexture(0, nullptr);
    DrawBar(context, tickerStyle_ == 0 ? kTickerBar0 : kTickerBar1);
    News::Restore(context);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    float& scroll = Animation().tickerScroll;
    scroll += FrameStep(context) * 1.5f;
    // The line starts at the right edge (x = 1) and has run out at the left once it has moved its
    // own length plus the view's width of 2. With 40 characters that is 40 * 0.05 + 2 = 4 units,
    // about 2.7 seconds at 1.5 units a second.
    if (scroll > float(ticker_.size()) * 0.05f + 2.0f) scroll = 0;
    DrawTickerText(context, 1.0f - scroll);
}

// Only the characters whose glyph cells reach into the view are drawn (a
// long ticker is mostly outside it); each lands where the whole line would
// put it.
void NewsIntermission::DrawTickerText(const I3D::RenderContext& context, float x) const {
    constexpr float kWidth = 0.05f, kHeight = 0.07f;
    const std::string_view line = ticker_.view();
    // The cut below takes a character's index as its column, which no longer holds after a line
    // break, so such a text is drawn whole.
    if (line.find('\n') != std::string_view::npos) {
        I3D::DrawText(context, ticker_.c_str(), x, -0.86f, kWidth, kHeight, 0.5f);
        return;
    }
    // A cell spans 1.4 characters from 0.2 of one left of its place; one
    // character more on each side keeps rounding on the safe side.
    const float first = std::floor((-1.0f - x) / kWidth - 1.2f) - 1.0f;
    // Exclusive end of the range. For x = -3, first is floor(38.8) - 1 = 37 and last is ceil(80.2)
    // + 1 = 82, so characters 37 to 81 are drawn, starting at -3 + 37 * 0.05 = -1.15.
    const float last = std::ceil((1.0f - x) / kWidth + 0.2f) + 1.0f;
    const size_t begin = first <= 0 ? 0 : std::min(line.size(), size_t(first));
    const size_t end = last <= 0 ? 0 : std::min(line.size(), size_t(last));
    if (begin >= end) return;
    const std::string visible(line.substr(begin, end - begin));
    I3D::DrawText(context, visible.c_str(), x + float(begin) * kWidth, -0.86f, kWidth, kHeight,
                  0.5f);
}

void NewsIntermission::RenderTopic(const I3D::RenderContext& context) {
    IDirect3DDevice8* device = context.device;
    News::SetTransforms(device);
    // Unlike the ticker bars, the topic bars have corners with alpha below 255 at their right end,
    // so they need blending to fade out.
    News::BlendByAlpha(device);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    const I3D::Matrix4 identity = I3D::Matrix4::Identity();
    device->SetTransform(D3DTS_WORLD, &identity);
    device->SetTexture(0, nullptr);
    DrawBar(context, tickerStyle_ == 0 ? kTopicBar0 : kTopicBar1);
    News::Restore(context);
    News::BlendOff(device);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    I3D::DrawText(context, topic_.c_str(), -0.95f, -0.71f, 0.03f, 0.05f, 0.5f);
}

void NewsIntermission::RenderChannelLogo(const I3D::RenderContext& context) {
    IDirect3DDevice8* device = context.device;
    News::SetTransforms(device);
    if (tickerStyle_ == 0) {
        RenderEarth(context, {0.65f, -0.45f, 1.0f}, 0.05f, true);
        News::Restore(context);
        I3D::DrawText(context, "GNN", 0.75f, -0.55f, 0.06f, 0.08f, 0.5f);
        return;
    }
    device->SetRenderState(D3DRS_AMBIENT, 0);
    DrawLogoModel(context, I3D::Matrix4::Scaling(0.02f, 0.02f, 0.04f) *
                               I3D::Matrix4::Translation(1.8f, -0.8f, 1.0f) * News::DepthDivide());
    News::SetLights(device, 1.0f);
    News::Restore(context);
    I3D::DrawText(context, "AlGazeera", 0.45f, -0.5f, 0.04f, 0.05f, 0.5f);
}

void NewsIntermission::DrawLogoModel(const I3D::RenderContext& context,
                                     const I3D::Matrix4& world) const {
    context.device->SetTransform(D3DTS_WORLD, &world);
    context.device->SetTexture(0, textures_.logo);
    if (logoModel_) logoModel_->Render(context);
}

float NewsIntermission::PageDarkness(float t, float duration) {
    float fade = duration > 8.0f ? 4.0f : duration * 0.5f;
    // Only a duration of 0 gives a zero fade. The huge value avoids dividing by zero and keeps the
    // page practically black: at t = 5 the result is 0.9995.
    if (fade == 0) fade = 10000.0f;
    if (t < fade) return 1 - t / fade;
    // A page of 10 seconds has fades of 4: it is 0.75 dark at t = 1, clear from 4 to 6 and 0.75
    // dark again at t = 9. Up to 8 seconds the two fades meet in the middle.
    if (t <= duration - fade) return 0;
    if (t <= duration) return (t - (duration - fade)) / fade;
    return 1;
}

}  // namespace IGAME
