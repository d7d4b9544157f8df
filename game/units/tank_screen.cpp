// What a unit shows on screen: the selection square and health bar, and
// the screen tests behind picking and rectangle selection.

#include <algorithm>
#include <cmath>

#include "engine/core/step_guard.h"
#include "engine/resources/render_context.h"
#include "engine/resources/texture_manager.h"
#include "game/units/model_source.h"
#include "game/units/tank.h"
#include "game/units/tank_library.h"

namespace IGAME {

namespace {

const FrameContext& FrameOf(const UnitCreateInfo& create) {
    // Static, so the returned reference stays valid when there is no render context.
    static const FrameContext kNone;
    return create.renderContext ? *create.renderContext : kNone;
}

}  // namespace

using I3D::Vector3;

bool Tank::InRect(const ScreenRect& rect) {
    // Refreshed here so that the test does not depend on the selection having been drawn.
    UpdateScreenPos(FrameOf(create).viewProjection);
    // The two y values may come in either order; xmin and xmax must be sorted already.
    float ylo = std::min(rect.y1, rect.y2), yhi = std::max(rect.y1, rect.y2);
    return rect.xmin <= screenPos.x && screenPos.x <= rect.xmax && ylo <= screenPos.y &&
           screenPos.y <= yhi;
}

float Tank::ScreenDistance(const I3D::Vector2& point) const {
    const FrameContext& frame = FrameOf(create);
    const Vector3& p = hull.position;
    // A unit behind the camera would still project to some screen point, so it is reported as very
    // far away.
    if (I3D::TransformCoord(p, frame.view).z < 0) return 10000.0f;
    Vector3 s = I3D::TransformCoord(p, frame.viewProjection);
    float scale = 0;
    // Takes the longest screen length of one world unit along the three axes, which turns the
    // result into world units: 0.2 on screen with a scale of 0.05 gives 4.
    for (const Vector3& e : {Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1)}) {
        Vector3 q = I3D::TransformCoord(p + e, frame.viewProjection);
        scale = std::max(scale, std::hypot(q.x - s.x, q.y - s.y));
    }
    // Keeps the division below from dividing by zero.
    if (scale == 0) scale = 0.001f;
    return std::hypot(point.x - s.x, point.y - s.y) / scale;
}

void Tank::RenderSelection(const I3D::RenderContext& context) {
    IEX::Stepped("Tank::RenderSelection#%d", [&](int& step) {
        IDirect3DDevice8* device = context.device;
        if (!device) return;
        step = 1;
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
        device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
        device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
        device->SetRenderState(D3DRS_ALPHAREF, 16);
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
        const I3D::Matrix4 identity = I3D::Matrix4::Identity();
        // With view and projection set to identity, the world matrix alone places the shapes in
        // screen coordinates.
        device->SetTransform(D3DTS_VIEW, &identity);
        device->SetTransform(D3DTS_PROJECTION, &identity);

        step = 2;
        // Done in two steps because the depth in view space is needed for the size below.
        Vector3 inView = I3D::TransformCoord(hull.position, context.view);
        screenPos = I3D::TransformCoord(inView, context.projection);
        float depth = inView.z;
        // Closer than 4 the square would fill the screen.
        if (depth >= 4) {
            step = 3;
            if (!markerTexture)
                markerTexture =
                    I3D::TextureManager::GetTexture(context, "Textures\\SelectBox.bmp", nullptr, 0);
            // The square shrinks with distance like the unit does: size 3 at depth 8 gives 1.5, at
            // depth 16 it gives 0.75.
            float scale = 4 / depth * type->size;
            I3D::Matrix4 world = I3D::Matrix4::Scaling(scale, scale, 1) *
                                 I3D::Matrix4::Translation(screenPos.x, screenPos.y, 0);
            device->SetTransform(D3DTS_WORLD, &world);
            device->SetTexture(0, markerTexture);
            device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCCOLOR);
            markerMesh.Draw(device);
            step = 4;
            device->SetTexture(0, nullptr);
            // With source ONE and destination ZERO the bar replaces what lies behind it, while the
            // square was blended in.
            device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
            // The mesh is rebuilt only when the health it shows is out of date.
            if (barShown_ != barHealth_) BuildHealthBar();
            barMesh.Draw(device);
            device->SetTransform(D3DTS_WORLD, &identity);
        }
        step = 5;
        // Outside the depth test, so the state is put back even when nothing was drawn. Lighting,
        // alpha test and blending get fixed values, not those found on entry.
        device->SetTransform(D3DTS_VIEW, &context.view);
        device->SetTransform(D3DTS_PROJECTION, &context.projection);
        device->SetRenderState(D3DRS_LIGHTING, TRUE);
        device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    });
}

void Tank::Init3D() {
    // The texture cache is emptied before a rebuild: fetch everything again.
    markerTexture = nullptr;
    // RenderSelection fetches the marker texture again when it next needs it, so only the hull and
    // turret textures are loaded here.
    markerMesh.Release();
    barMesh.Release();
    if (!create.models) return;
    hull.texture = nullptr;
    turret.texture = nullptr;
    LoadTexture(hull);
    LoadTexture(turret);
}

}  // namespace IGAME
