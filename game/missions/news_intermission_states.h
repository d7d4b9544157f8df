#pragma once
// The device states the news draws with: its two lights, its own view and
// projection, the three blend set-ups, the darkening of the whole view, and
// a guard that gives the render states back once a news frame is drawn.

#include <array>

#include "engine/core/matrix.h"
#include "engine/platform/d3d/d3d8.h"
#include "engine/resources/render_context.h"

namespace IGAME::News {

// Ambient 0x80808080; light 1 yellow from the upper left, light 2 blue from
// the front, both scaled by brightness and enabled.
void SetLights(IDirect3DDevice8* device, float brightness);
// View identity; projection diag(1, 1, 0.1, 1) times diag(1, 4/3, 1, 1), so
// that the view shows x -1 .. 1, y -0.75 .. 0.75 and z up to 10.
void SetTransforms(IDirect3DDevice8* device);
// Light 1 off; view and projection from the context.
void Restore(const I3D::RenderContext& context);

// Blending on: source ONE, destination ONE.
void BlendAdditive(IDirect3DDevice8* device);
// Blending on: source alpha, inverse source alpha.
void BlendByAlpha(IDirect3DDevice8* device);
// Blending off, factors back to ONE and ZERO.
void BlendOff(IDirect3DDevice8* device);

// The identity with row 2, column 3 set: w' = w + z, a divide by z + 1.
I3D::Matrix4 DepthDivide();

// Black over the whole view with alpha trunc(darkness x 255) (low 8 bits),
// drawn from a vertex buffer made and freed within the call.
void DarkenScreen(const I3D::RenderContext& context, float darkness);

// The render states a news frame touches, read when made and set back when
// it goes.
class StateGuard {
  public:
    explicit StateGuard(IDirect3DDevice8* device);
    ~StateGuard();
    StateGuard(const StateGuard&) = delete;
    StateGuard& operator=(const StateGuard&) = delete;

  private:
    // The text and button overlays change the alpha test's settings too.
    static constexpr std::array<D3DRENDERSTATETYPE, 9> kStates = {
        D3DRS_ALPHABLENDENABLE, D3DRS_SRCBLEND,  D3DRS_DESTBLEND,
        D3DRS_LIGHTING,         D3DRS_FILLMODE,  D3DRS_AMBIENT,
        D3DRS_ALPHATESTENABLE,  D3DRS_ALPHAFUNC, D3DRS_ALPHAREF};
    IDirect3DDevice8* device_;
    std::array<DWORD, kStates.size()> values_{};
};

}  // namespace IGAME::News
