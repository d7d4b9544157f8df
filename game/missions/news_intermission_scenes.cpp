// The bumper scenes of the news and the Earth and wire globe they show.

#include <string_view>

#include "engine/resources/game_timer.h"
#include "engine/ui/font.h"
#include "game/missions/news_intermission.h"
#include "game/missions/news_intermission_states.h"

namespace IGAME {

namespace {

// Without a clock the step is 0 and the globes stand still.
float FrameStep(const I3D::RenderContext& context) {
    return context.clock ? context.clock->dt : 0.0f;
}

// Falls back to 0 as SetTimeDelta does, so without a clock a text page stays at its first moment,
// which is black.
float Now(const I3D::RenderContext& context) {
    return context.clock ? context.clock->now : 0.0f;
}

void DrawHeadline(const I3D::RenderContext& context) {
    I3D::DrawText(context, "Breaking News", -0.8f, -0.2f, 0.12f, 0.16f, 0.5f);
}

void DrawModel(const I3D::RenderContext& context, I3D::Model* model, const I3D::Matrix4& world,
               IDirect3DTexture8* texture) {
    context.device->SetTransform(D3DTS_WORLD, &world);
    context.device->SetTexture(0, texture);
    if (model) model->Render(context);
}

}  // namespace

// Bumper 0 and any id outside 1 to 7 draw no scene; ticker, topic and button can still appear.
void NewsIntermission::RenderScene(const I3D::RenderContext& context) {
    switch (bumperId_) {
        case 1:
        case 2:
            RenderBreakingNewsGlobe(context);
            break;
        case 3:
        case 4:
            RenderBreakingNewsLogo(context);
            break;
        case 5:
        case 6:
            RenderFlagPage(context);
            break;
        case 7:
            RenderTextPage(context);
            break;
        default:
            break;
    }
}

// Draws nested shells around p: the Earth at 0.94 of s, the clouds at 0.98 and, if asked for, the
// wire grid at the full s. The different sizes keep the surfaces apart. Callers set the news
// transforms first.
void NewsIntermission::RenderEarth(const I3D::RenderContext& context, I3D::Vector3 p, float s,
                                   bool withGrid) {
    using I3D::Matrix4;
    IDirect3DDevice8* device = context.device;
    device->SetRenderState(D3DRS_AMBIENT, 0x80808080u);
    float& spin = Animation().spin;
    // 0.4 radians a second, so a full turn takes about 15.7 seconds. The clouds use 0.85 of the
    // same angle and slowly fall behind the ground.
    spin += FrameStep(context) * 0.4f;
    const Matrix4 place = Matrix4::Translation(p);
    DrawModel(context, earthModel_,
              Matrix4::RotationY(spin) * Matrix4::Scaling(0.94f * s, 0.94f * s, 0.94f * s) * place,
              textures_.earth);
    News::BlendAdditive(device);
    DrawModel(context, earthModel_,
              Matrix4::RotationY(0.85f * spin) * Matrix4::Scaling(0.98f * s, 0.98f * s, 0.98f * s) *
                  place,
              textures_.clouds);
    if (withGrid) {
        device->SetRenderState(D3DRS_AMBIENT, 0);
        device->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
        DrawModel(context, wireModel_, Matrix4::Scaling(s, s, s) * place, nullptr);
        device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    }
    News::BlendOff(device);
    // Sets the lights up again after the ambient changes above, so the caller goes on with full
    // light.
    News::SetLights(device, 1.0f);
}

void NewsIntermission::RenderWireGlobe(const I3D::RenderContext& context, I3D::Vector3 p, float s) {
    using I3D::Matrix4;
    IDirect3DDevice8* device = context.device;
    device->SetRenderState(D3DRS_AMBIENT, 0x20202020u);
    device->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
    News::BlendAdditive(device);
    float& gridSpin = Animation().gridSpin;
    // Counts down, so this globe turns against the Earth, at a quarter of its speed.
    gridSpin -= FrameStep(context) * 0.1f;
    DrawModel(context, wireModel_,
              Matrix4::RotationY(gridSpin) * Matrix4::Scaling(s, s, s) * Matrix4::Translation(p),
              nullptr);
    News::BlendOff(device);
    // Fill mode has to be solid again here, or the channel picture that follows would be drawn as
    // lines.
    device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
}

void NewsIntermission::RenderBreakingNewsGlobe(const I3D::RenderContext& context) {
    using I3D::Matrix4;
    IDirect3DDevice8* device = context.device;
    News::SetTransforms(device);
    RenderEarth(context, {0.5f, 0.2f, 1.0f}, 0.2f, true);
    // Dims the lights for the large wire globe only; they go back to full right after it.
    News::SetLights(device, 0.2f);
    RenderWireGlobe(context, {0, -0.8f, 2.0f}, 1.6f);
    News::SetLights(device, 1.0f);
    // Shrinks and moves the full-view quad so that it covers x from -0.7 to 0.3 and y from -0.16
    // to 0.54.
    const Matrix4 world =
        Matrix4::Scaling(0.5f, 0.35f, 0.5f) * Matrix4::Translation(-0.2f, 0.19f, 0);
    device->SetTransform(D3DTS_WORLD, &world);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetTexture(0, textures_.channel);
    News::BlendAdditive(device);
    overlay_.DrawWithoutIndices(device, I3D::kColouredVertexFormat);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    News::Restore(context);
    DrawHeadline(context);
}

void NewsIntermission::RenderBreakingNewsLogo(const I3D::RenderContext& context) {
    using I3D::Matrix4;
    News::SetTransforms(context.device);
    RenderEarth(context, {0, -4.0f, 5.0f}, 4.5f, false);
    DrawLogoModel(context, Matrix4::Scaling(0.5f, 0.5f, 1.0f) * Matrix4::Translation(0, 0, 5.0f) *
                               News::DepthDivide());
    News::Restore(context);
    DrawHeadline(context);
}

void NewsIntermission::RenderFlagPage(const I3D::RenderContext& context) {
    IDirect3DDevice8* device = context.device;
    News::SetTransforms(device);
    News::BlendByAlpha(device);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    const I3D::Matrix4 identity = I3D::Matrix4::Identity();
    device->SetTransform(D3DTS_WORLD, &identity);
    const BarQuad page = bumperId_ == 5 ? kPage5 : kPage6;
    device->SetTexture(0, nullptr);
    DrawBar(context, page);
    device->SetTexture(0, textures_.flag);
    // The same quad a second time, now with the flag texture, blended over the plain colours of
    // the first pass.
    DrawBar(context, page);
    News::Restore(context);
    News::BlendOff(device);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    I3D::DrawText(context, text_.c_str(), -0.95f, 0.95f, 0.03f, 0.05f, 0.5f);
}

void NewsIntermission::RenderTextPage(const I3D::RenderContext& context) {
    const std::string_view text = text_.view();
    int lines = 1;
    for (char c : text) lines += c == '\n';
    // Each line first steps down by 0.12, so the start height grows with the line count. Three
    // lines give y = 4 * 0.04 = 0.16 and are drawn at 0.04, -0.08 and -0.20.
    float y = float(lines + 1) * 0.04f;
    I3D::Text1024 line;
    // The <= lets an empty text, or the end after a final line break, pass as one empty line,
    // which agrees with the count above. After the last line start is size + 1 and the loop ends.
    for (size_t start = 0; start <= text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        line = text.substr(start, end - start);
        y -= 0.12f;
        // Half the character width of 0.06 times the length centres the line: 10 characters run
        // from -0.3 to 0.3.
        I3D::DrawText(context, line.c_str(), -0.03f * float(line.size()), y, 0.06f, 0.08f, 0.5f);
        start = end + 1;
    }
    // Comes after the lines so that the fade darkens the text as well; the bars and the button,
    // drawn later by Render, are not dimmed.
    News::DarkenScreen(context, PageDarkness(Now(context) - startTime_, duration_));
}

}  // namespace IGAME
