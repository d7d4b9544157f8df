// The device on OpenGL 2.1's fixed-function pipeline. The device keeps the
// Direct3D state as its truth (device_core); GL receives it lazily at each
// draw, group by group, only where something changed since the last draw.
//
// Conventions bridged here:
//  - matrices load unchanged (row-vector row-major is GL's column-major);
//    the projection gets a z remap so that Direct3D's 0..1 depth range
//    becomes GL's -1..1;
//  - lights live in world space: their positions are given under the view
//    matrix alone;
//  - colours are ARGB words (bytes B, G, R, A);
//  - the defaults GL does not share (depth LESSEQUAL, black global
//    ambient, no specular, black lights and material) are set explicitly.

#include "engine/platform/d3d/gl_device.h"

#include <SDL.h>
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>

#include "engine/platform/d3d/device_core.h"
#include "engine/platform/d3d/gl_core.h"
#include "engine/platform/d3d/menu_strip.h"
#include "engine/platform/window/win_window.h"
#include "engine/platform/window/window_system.h"

namespace I3D::D3D {

namespace {

enum Dirty : uint32_t {
    kRaster = 1u << 0,
    kModelView = 1u << 1,
    kProjection = 1u << 5,
    kLights = 1u << 2,
    kMaterial = 1u << 3,
    kStages = 1u << 4,
    kAll = 0xFFFFFFFFu,
};

void Unpack(D3DCOLOR c, float out[4]) {
    out[0] = float((c >> 16) & 0xFF) / 255.0f;
    out[1] = float((c >> 8) & 0xFF) / 255.0f;
    out[2] = float(c & 0xFF) / 255.0f;
    out[3] = float((c >> 24) & 0xFF) / 255.0f;
}

GLenum BlendFactor(DWORD b) {
    switch (b) {
        case D3DBLEND_ZERO:
            return GL_ZERO;
        case D3DBLEND_ONE:
            return GL_ONE;
        case D3DBLEND_SRCCOLOR:
            return GL_SRC_COLOR;
        case D3DBLEND_INVSRCCOLOR:
            return GL_ONE_MINUS_SRC_COLOR;
        case D3DBLEND_SRCALPHA:
            return GL_SRC_ALPHA;
        case D3DBLEND_INVSRCALPHA:
            return GL_ONE_MINUS_SRC_ALPHA;
        case D3DBLEND_DESTALPHA:
            return GL_DST_ALPHA;
        case D3DBLEND_INVDESTALPHA:
            return GL_ONE_MINUS_DST_ALPHA;
        case D3DBLEND_DESTCOLOR:
            return GL_DST_COLOR;
        case D3DBLEND_INVDESTCOLOR:
            return GL_ONE_MINUS_DST_COLOR;
        default:
            return GL_ONE;
    }
}

GLenum Compare(DWORD f) {
    switch (f) {
        case D3DCMP_NEVER:
            return GL_NEVER;
        case D3DCMP_LESS:
            return GL_LESS;
        case D3DCMP_EQUAL:
            return GL_EQUAL;
        case D3DCMP_LESSEQUAL:
            return GL_LEQUAL;
        case D3DCMP_GREATER:
            return GL_GREATER;
        case D3DCMP_NOTEQUAL:
            return GL_NOTEQUAL;
        case D3DCMP_GREATEREQUAL:
            return GL_GEQUAL;
        default:
            return GL_ALWAYS;
    }
}

GLint Address(DWORD a) {
    switch (a) {
        case D3DTADDRESS_CLAMP:
            return GL_CLAMP_TO_EDGE;
        case D3DTADDRESS_MIRROR:
            return GL_MIRRORED_REPEAT;
        default:
            return GL_REPEAT;
    }
}

GLint MinFilter(DWORD min, DWORD mip, bool hasMips) {
    bool linear = min == D3DTEXF_LINEAR;
    if (mip == D3DTEXF_NONE || !hasMips) return linear ? GL_LINEAR : GL_NEAREST;
    if (mip == D3DTEXF_LINEAR) return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
}

// Byte offsets of the parts of one vertex of the format.
struct VertexLayout {
    int normal = -1, diffuse = -1, texture = -1;
    int textureSets = 0;
};

VertexLayout LayoutOf(DWORD fvf) {
    VertexLayout l;
    int at = (fvf & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW ? 16 : 12;
    if (fvf & D3DFVF_NORMAL) {
        l.normal = at;
        at += 12;
    }
    if (fvf & D3DFVF_DIFFUSE) {
        l.diffuse = at;
        at += 4;
    }
    if (fvf & D3DFVF_SPECULAR) at += 4;
    l.textureSets = int((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);
    if (l.textureSets > 0) l.texture = at;
    return l;
}

// Direct3D's clip depth 0..w becomes GL's -w..w: z' = 2z - w.
const D3DMATRIX& DepthRemap() {
    static const D3DMATRIX m = [] {
        D3DMATRIX r = D3DMATRIX::Identity();
        r.m[2][2] = 2;
        r.m[3][2] = -1;
        return r;
    }();
    return m;
}

class GlDevice final : public DeviceCore {
  public:
    GlDevice(HWND window, DWORD behaviour, const D3DPRESENT_PARAMETERS& parameters, GlCore* core)
        : DeviceCore(window, behaviour, parameters), core_(core) {}

    bool Start() {
        PlatformWindow* w = Windows::Live(Window());
        if (!w || !w->sdl) return false;
        sdl_ = w->sdl;
        ApplyPresentation(Parameters());
        return true;
    }

    // The client area: the window's menu strip is no part of the frame.
    void BackBufferSize(UINT* width, UINT* height) override {
        int w = 0, h = 0;
        if (Live()) {
            SDL_GL_GetDrawableSize(sdl_, &w, &h);
            h = Windows::ClientHeight(Windows::Live(Window()), h);
        }
        *width = UINT(std::max(0, w));
        *height = UINT(std::max(0, h));
    }

    bool ReadBack(std::vector<uint32_t>* argb, UINT* width, UINT* height) {
        if (!Current()) return false;
        BackBufferSize(width, height);
        argb->assign(size_t(*width) * *height, 0);
        if (argb->empty()) return true;
        std::vector<uint32_t> rows(argb->size());
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, GLsizei(*width), GLsizei(*height), GL_BGRA, GL_UNSIGNED_BYTE,
                     rows.data());
        // GL's rows start at the bottom.
        for (UINT r = 0; r < *height; ++r)
            std::copy_n(rows.data() + size_t(*height - 1 - r) * *width, *width,
                        argb->data() + size_t(r) * *width);
        return true;
    }

  protected:
    void OnStateChanged(StateKind kind, DWORD index, DWORD value) override {
        switch (kind) {
            case StateKind::RenderState:
                dirty_ |= index == D3DRS_TEXTUREFACTOR ? kStages : kRaster;
                break;
            case StateKind::StageState:
            case StateKind::Texture:
                dirty_ |= kStages;
                break;
            case StateKind::Transform:
                dirty_ |= index == D3DTS_PROJECTION ? kProjection
                          : index == D3DTS_VIEW     ? kModelView | kLights
                                                    : kModelView;
                break;
            case StateKind::Light:
            case StateKind::LightEnable:
                dirty_ |= kLights;
                break;
            case StateKind::Material:
                dirty_ |= kMaterial;
                break;
            case StateKind::VertexFormat:
                // Only whether vertices carry a colour changes the GL state.
                if (bool(value & D3DFVF_DIFFUSE) != fvfHadDiffuse_) {
                    fvfHadDiffuse_ = value & D3DFVF_DIFFUSE;
                    dirty_ |= kRaster;
                }
                break;
            default:
                break;
        }
    }

    void DoDraw(const DrawCall& draw) override {
        if (!Current()) return;
        ApplyState(draw);
        UINT count = draw.primitiveCount * 3;
        SetArrays(draw);
        if (draw.indexed) {
            IndexBuffer* indices = BoundIndices();
            const uint8_t* first = reinterpret_cast<const uint8_t*>(draw.indices);
            const GLuint name = GpuCopy(indices, GL_ELEMENT_ARRAY_BUFFER);
            BindBuffer(GL_ELEMENT_ARRAY_BUFFER, name);
            glDrawRangeElements(GL_TRIANGLES, draw.lowestIndex, draw.highestIndex, GLsizei(count),
                                GL_UNSIGNED_SHORT,
                                name ? ArrayAt(InBuffer(first, *indices), 0) : first);
        } else
            glDrawArrays(GL_TRIANGLES, 0, GLsizei(count));
    }

    void DoClear(DWORD flags, D3DCOLOR colour, float z) override {
        if (!Current()) return;
        UpdateViewport();
        GLbitfield bits = 0;
        if (flags & D3DCLEAR_TARGET) {
            float c[4];
            Unpack(colour, c);
            glClearColor(c[0], c[1], c[2], c[3]);
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            bits |= GL_COLOR_BUFFER_BIT;
        }
        if (flags & D3DCLEAR_ZBUFFER) {
            glClearDepth(z);
            glDepthMask(GL_TRUE);  // the clear ignores the write mask
            bits |= GL_DEPTH_BUFFER_BIT;
            applied_[2] = ~uint64_t(0);
            dirty_ |= kRaster;
        }
        if (bits) glClear(bits);
    }

    HRESULT DoPresent() override {
        if (!Current()) return D3D_OK;
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(sdl_, &w, &h);
        PaintMenuStrip(Window(), w, h);
        SDL_GL_SwapWindow(sdl_);
        return D3D_OK;
    }

    HRESULT DoReset(const D3DPRESENT_PARAMETERS& parameters) override {
        if (!Live()) return D3DERR_INVALIDCALL;
        if (!ApplyPresentation(parameters)) return D3DERR_INVALIDCALL;
        dirty_ = kAll;
        return D3D_OK;
    }

    // Lost while full-screen and minimised, as an exclusive screen would be.
    HRESULT DoTestCooperativeLevel() override {
        PlatformWindow* w = Windows::Live(Window());
        if (w && !Parameters().Windowed && w->show == ShowState::Minimized) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            return D3DERR_DEVICELOST;
        }
        return D3D_OK;
    }

  private:
    struct ScreenPoint {
        double clipX = 0, clipY = 0, clipZ = 0, clipW = 0;
        double x = 0, y = 0, q = 0;
        bool valid = false;  // w not 0, every value finite
        uint32_t pass = 0;   // the projection pass that worked it out
    };

    bool Live() { return Windows::Live(Window()) && Windows::Live(Window())->sdl == sdl_; }
    bool Current() {
        if (!Live()) return false;
        MakeGlCurrent(sdl_);
        return core_->current == sdl_;
    }

    bool ApplyPresentation(const D3DPRESENT_PARAMETERS& p) {
        if (!SetWindowFullscreen(Window(), !p.Windowed)) return false;
        if (!Current()) return false;
        SDL_GL_SetSwapInterval(p.Windowed ? 0 : 1);
        InitialiseGl();
        UpdateViewport();
        dirty_ = kAll;
        return true;
    }

    void UpdateViewport() {
        UINT w = 0, h = 0;
        BackBufferSize(&w, &h);
        glViewport(0, 0, GLsizei(w), GLsizei(h));
        viewportWidth_ = w;
        viewportHeight_ = h;
    }

    // GL defaults that never change with the Direct3D state.
    void InitialiseGl() {
        std::fill(std::begin(applied_), std::end(applied_), ~uint64_t(0));
        glMatrixMode(GL_MODELVIEW);
        glDepthRange(0, 1);
        glDisable(GL_DITHER);
        glDisable(GL_FOG);
        glDisable(GL_NORMALIZE);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_STENCIL_TEST);
        glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
        glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SINGLE_COLOR);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glEnableClientState(GL_VERTEX_ARRAY);
        ResetClientArrays();
    }

    // Every optional array off, with the constants that stand in for them.
    void ResetClientArrays() {
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_COLOR_ARRAY);
        glNormal3f(0, 0, 0);
        glColor4f(1, 1, 1, 1);
        for (int unit = 0; unit < D3D_TEXTURE_STAGES; ++unit) {
            glClientActiveTexture(GL_TEXTURE0 + GLenum(unit));
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        }
        glClientActiveTexture(GL_TEXTURE0);
        core_->clientArrays = 0;
        core_->clientUnit = 0;
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        core_->arrayBuffer = 0;
        core_->elementBuffer = 0;
    }

    void ApplyState(const DrawCall& draw) {
        if (dirty_ & kRaster) ApplyRaster();
        if (dirty_ & (kModelView | kProjection)) ApplyTransforms();
        if (dirty_ & kLights) ApplyLights();
        if (dirty_ & kMaterial) ApplyMaterial();
        const bool white = DiffuseIsWhite(draw);
        if (white != diffuseWhite_) {
            diffuseWhite_ = white;
            dirty_ |= kStages;
        }
        bool projected = false, projectable = true;
        for (int stage = 0; stage < kSettledStages; ++stage) {
            int level = -1;
            if (StageSamples(stage) && MayDropLevels(stage)) {
                if (!projected) {
                    projectable = ProjectVertices(draw);
                    projected = true;
                }
                if (projectable) level = OnlyLevel(draw, stage);
            }
            if (level != onlyLevel_[stage]) {
                onlyLevel_[stage] = level;
                dirty_ |= kStages;
            }
        }
        if (dirty_ & kStages) ApplyStages();
        ApplyDirtyTextures();
        dirty_ = 0;
    }

    void Enable(GLenum cap, bool on) { on ? glEnable(cap) : glDisable(cap); }

    // Runs apply when the key differs from what was last applied for slot.
    template <class Apply>
    void Changed(int slot, uint64_t key, Apply apply) {
        if (applied_[slot] == key) return;
        applied_[slot] = key;
        apply();
    }

    void ApplyRaster() {
        const auto& rs = state_.renderStates;
        Changed(0, rs[D3DRS_ZENABLE],
                [&] { Enable(GL_DEPTH_TEST, rs[D3DRS_ZENABLE] != D3DZB_FALSE); });
        Changed(1, rs[D3DRS_ZFUNC], [&] { glDepthFunc(Compare(rs[D3DRS_ZFUNC])); });
        Changed(2, rs[D3DRS_ZWRITEENABLE],
                [&] { glDepthMask(rs[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE); });
        Changed(3, rs[D3DRS_FILLMODE], [&] {
            glPolygonMode(GL_FRONT_AND_BACK, rs[D3DRS_FILLMODE] == D3DFILL_WIREFRAME ? GL_LINE
                                             : rs[D3DRS_FILLMODE] == D3DFILL_POINT   ? GL_POINT
                                                                                     : GL_FILL);
        });
        Changed(4, rs[D3DRS_SHADEMODE],
                [&] { glShadeModel(rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT ? GL_FLAT : GL_SMOOTH); });
        Changed(5, rs[D3DRS_ALPHATESTENABLE],
                [&] { Enable(GL_ALPHA_TEST, rs[D3DRS_ALPHATESTENABLE] != FALSE); });
        Changed(6, uint64_t(rs[D3DRS_ALPHAFUNC]) << 32 | (rs[D3DRS_ALPHAREF] & 0xFF), [&] {
            glAlphaFunc(Compare(rs[D3DRS_ALPHAFUNC]), float(rs[D3DRS_ALPHAREF] & 0xFF) / 255.0f);
        });
        Changed(7, rs[D3DRS_ALPHABLENDENABLE],
                [&] { Enable(GL_BLEND, rs[D3DRS_ALPHABLENDENABLE] != FALSE); });
        Changed(8, uint64_t(rs[D3DRS_SRCBLEND]) << 32 | rs[D3DRS_DESTBLEND], [&] {
            glBlendFunc(BlendFactor(rs[D3DRS_SRCBLEND]), BlendFactor(rs[D3DRS_DESTBLEND]));
        });
        Changed(9, rs[D3DRS_CULLMODE], [&] {
            switch (rs[D3DRS_CULLMODE]) {
                case D3DCULL_NONE:
                    glDisable(GL_CULL_FACE);
                    break;
                case D3DCULL_CW:
                    glEnable(GL_CULL_FACE);
                    glFrontFace(GL_CCW);
                    glCullFace(GL_BACK);
                    break;
                default:
                    glEnable(GL_CULL_FACE);
                    glFrontFace(GL_CW);
                    glCullFace(GL_BACK);
                    break;
            }
        });
        bool lighting = rs[D3DRS_LIGHTING] != FALSE;
        Changed(10, lighting, [&] { Enable(GL_LIGHTING, lighting); });
        Changed(11, rs[D3DRS_AMBIENT], [&] {
            float ambient[4];
            Unpack(rs[D3DRS_AMBIENT], ambient);
            glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
        });
        Changed(12, rs[D3DRS_LOCALVIEWER], [&] {
            glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, rs[D3DRS_LOCALVIEWER] ? GL_TRUE : GL_FALSE);
        });
        Changed(13, rs[D3DRS_NORMALIZENORMALS],
                [&] { Enable(GL_NORMALIZE, rs[D3DRS_NORMALIZENORMALS] != FALSE); });
        bool vertexColour = lighting && (state_.fvf & D3DFVF_DIFFUSE) && rs[D3DRS_COLORVERTEX] &&
                            rs[D3DRS_DIFFUSEMATERIALSOURCE] == D3DMCS_COLOR1;
        Changed(14, vertexColour, [&] {
            if (vertexColour) glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
            Enable(GL_COLOR_MATERIAL, vertexColour);
            colourMaterial_ = vertexColour;
            dirty_ |= kMaterial;  // colour material overwrote the diffuse term
        });
    }

    void ApplyTransforms() {
        if (dirty_ & kProjection) {
            glMatrixMode(GL_PROJECTION);
            D3DMATRIX projection = state_.projection * DepthRemap();
            glLoadMatrixf(&projection.m[0][0]);
            glMatrixMode(GL_MODELVIEW);
        }
        if (dirty_ & kModelView) {
            D3DMATRIX modelView = state_.world * state_.view;
            glLoadMatrixf(&modelView.m[0][0]);
        }
    }

    void ApplyLights() {
        glLoadMatrixf(&state_.view.m[0][0]);
        static const float black[4] = {0, 0, 0, 1};
        for (int i = 0; i < D3D_LIGHTS; ++i) {
            GLenum id = GL_LIGHT0 + GLenum(i);
            if (!state_.lightEnabled[i]) {
                glDisable(id);
                continue;
            }
            const D3DLIGHT8& l = state_.lights[i];
            glEnable(id);
            glLightfv(id, GL_AMBIENT, &l.Ambient.r);
            glLightfv(id, GL_DIFFUSE, &l.Diffuse.r);
            glLightfv(id, GL_SPECULAR, black);  // specular stays off
            if (l.Type == D3DLIGHT_DIRECTIONAL) {
                float towards[4] = {-l.Direction.x, -l.Direction.y, -l.Direction.z, 0};
                glLightfv(id, GL_POSITION, towards);
                glLightf(id, GL_CONSTANT_ATTENUATION, 1);
                glLightf(id, GL_LINEAR_ATTENUATION, 0);
                glLightf(id, GL_QUADRATIC_ATTENUATION, 0);
                glLightf(id, GL_SPOT_CUTOFF, 180);
            } else {
                float at[4] = {l.Position.x, l.Position.y, l.Position.z, 1};
                glLightfv(id, GL_POSITION, at);
                glLightf(id, GL_CONSTANT_ATTENUATION, l.Attenuation0);
                glLightf(id, GL_LINEAR_ATTENUATION, l.Attenuation1);
                glLightf(id, GL_QUADRATIC_ATTENUATION, l.Attenuation2);
                glLightf(id, GL_SPOT_CUTOFF, 180);
            }
        }
        D3DMATRIX modelView = state_.world * state_.view;
        glLoadMatrixf(&modelView.m[0][0]);
    }

    void ApplyMaterial() {
        static const float black[4] = {0, 0, 0, 1};
        const D3DMATERIAL8& m = state_.material;
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, &m.Ambient.r);
        if (!glIsEnabled(GL_COLOR_MATERIAL))
            glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, &m.Diffuse.r);
        glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, &m.Emissive.r);
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, black);
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 0);
    }

    GLint Source(DWORD arg, int stage) {
        switch (arg & 0x0F) {
            case D3DTA_TEXTURE:
                return GL_TEXTURE;
            case D3DTA_TFACTOR:
                return GL_CONSTANT;
            case D3DTA_CURRENT:
                return stage == 0 ? GL_PRIMARY_COLOR : GL_PREVIOUS;
            default:
                return GL_PRIMARY_COLOR;
        }
    }

    // One combiner function (colour or alpha) of a unit from a stage's op.
    void Combine(int stage, DWORD op, DWORD arg1, DWORD arg2, bool alpha) {
        GLenum combine = alpha ? GL_COMBINE_ALPHA : GL_COMBINE_RGB;
        GLenum src0 = alpha ? GL_SRC0_ALPHA : GL_SRC0_RGB;
        GLenum src1 = alpha ? GL_SRC1_ALPHA : GL_SRC1_RGB;
        GLenum operand0 = alpha ? GL_OPERAND0_ALPHA : GL_OPERAND0_RGB;
        GLenum operand1 = alpha ? GL_OPERAND1_ALPHA : GL_OPERAND1_RGB;
        GLenum scale = alpha ? GL_ALPHA_SCALE : GL_RGB_SCALE;
        GLint operand = alpha ? GL_SRC_ALPHA : GL_SRC_COLOR;
        GLint function = GL_MODULATE;
        float factor = 1;
        switch (op) {
            case D3DTOP_DISABLE:  // alpha of an enabled stage: passes
                function = GL_REPLACE;
                arg1 = D3DTA_CURRENT;
                break;
            case D3DTOP_SELECTARG1:
                function = GL_REPLACE;
                break;
            case D3DTOP_SELECTARG2:
                function = GL_REPLACE;
                arg1 = arg2;
                break;
            case D3DTOP_MODULATE2X:
                factor = 2;
                break;
            case D3DTOP_MODULATE4X:
                factor = 4;
                break;
            case D3DTOP_ADD:
                function = GL_ADD;
                break;
            case D3DTOP_ADDSIGNED:
                function = GL_ADD_SIGNED;
                break;
            case D3DTOP_ADDSIGNED2X:
                function = GL_ADD_SIGNED;
                factor = 2;
                break;
            case D3DTOP_SUBTRACT:
                function = GL_SUBTRACT;
                break;
            default:
                break;
        }
        glTexEnvi(GL_TEXTURE_ENV, combine, function);
        glTexEnvi(GL_TEXTURE_ENV, src0, Source(arg1, stage));
        glTexEnvi(GL_TEXTURE_ENV, operand0, operand);
        glTexEnvi(GL_TEXTURE_ENV, src1, Source(arg2, stage));
        glTexEnvi(GL_TEXTURE_ENV, operand1, operand);
        glTexEnvf(GL_TEXTURE_ENV, scale, factor);
    }

    // Unlit vertices are white where they carry no colour of their own or
    // every one the draw fetches is opaque white. Where every vertex has the
    // same w (no perspective) the rasteriser interpolates exactly that white
    // to every fragment; under perspective it interpolates white divided by
    // w and multiplies by w again, which comes within a unit in the last
    // place of 1 and so moves no 8-bit channel of the product with a texel.
    bool DiffuseIsWhite(const DrawCall& draw) const {
        if (state_.renderStates[D3DRS_LIGHTING]) return false;
        return !(state_.fvf & D3DFVF_DIFFUSE) || VertexColoursWhite(draw);
    }

    // Whether every vertex the draw fetches has the colour 0xFFFFFFFF.
    bool VertexColoursWhite(const DrawCall& draw) const {
        const int offset = LayoutOf(state_.fvf).diffuse;
        const UINT first = draw.indexed ? draw.lowestIndex : 0;
        const UINT last = draw.indexed ? draw.highestIndex : draw.primitiveCount * 3 - 1;
        for (UINT i = first; i <= last; ++i) {
            uint32_t c;
            std::memcpy(&c, draw.vertices + size_t(i) * draw.stride + offset, 4);
            if (c != 0xFFFFFFFFu) return false;
        }
        return true;
    }

    // Readies the draw's vertices for the level-of-detail bounds below
    // (Projected); false where its positions are not untransformed XYZ.
    bool ProjectVertices(const DrawCall& draw) {
        if ((state_.fvf & D3DFVF_POSITION_MASK) != D3DFVF_XYZ || viewportWidth_ == 0 ||
            viewportHeight_ == 0 || draw.primitiveCount == 0)
            return false;
        const D3DMATRIX transform = state_.world * state_.view * state_.projection;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) projection_[r][c] = transform.m[r][c];
        const UINT first = draw.indexed ? draw.lowestIndex : 0;
        const UINT last = draw.indexed ? draw.highestIndex : draw.primitiveCount * 3 - 1;
        screen_.resize(size_t(last - first) + 1);
        if (++projectionPass_ == 0) {
            for (ScreenPoint& point : screen_) point.pass = 0;
            projectionPass_ = 1;
        }
        return true;
    }

    // Where the draw's vertex lands, worked out once a draw (a patch's
    // buffer holds vertices its mesh does not use): its clip coordinates,
    // and where its clip w is not 0 its place in pixels from the viewport's
    // centre and 1 / w.
    const ScreenPoint& Projected(const DrawCall& draw, UINT index) {
        ScreenPoint& s = screen_[index - (draw.indexed ? draw.lowestIndex : 0)];
        if (s.pass == projectionPass_) return s;
        s.pass = projectionPass_;
        float v[3];
        std::memcpy(v, draw.vertices + size_t(index) * draw.stride, sizeof v);
        const auto& m = projection_;
        double* clip[4] = {&s.clipX, &s.clipY, &s.clipZ, &s.clipW};
        for (int c = 0; c < 4; ++c)
            *clip[c] =
                double(v[0]) * m[0][c] + double(v[1]) * m[1][c] + double(v[2]) * m[2][c] + m[3][c];
        s.q = 1 / s.clipW;
        s.x = s.clipX * s.q * (0.5 * viewportWidth_);
        s.y = s.clipY * s.q * (0.5 * viewportHeight_);
        s.valid = std::isfinite(s.x) && std::isfinite(s.y) && std::isfinite(s.q) &&
                  std::isfinite(s.clipZ);
        return s;
    }

    // Whether the stage takes part in the draw: it and every stage before it
    // enabled, with a texture (ApplyStages turns the others' units off).
    bool StageSamples(int stage) const {
        for (int k = 0; k <= stage; ++k)
            if (state_.stageStates[k][D3DTSS_COLOROP] == D3DTOP_DISABLE) return false;
        return BoundTexture(stage) != nullptr;
    }

    // Whether the stage's texture is one the draw may sample as a texture
    // without mip levels (see OnlyLevel): mipmapped and sampled from the
    // nearest level (a linear mip filter blends two), with min and mag
    // filters alike, since below level of detail 0 the rasteriser uses the
    // mag filter and above it the min filter.
    bool MayDropLevels(int stage) const {
        const auto& ts = state_.stageStates[stage];
        const Texture* texture = BoundTexture(stage);
        return texture && texture->LevelCount() > 1 && ts[D3DTSS_MIPFILTER] == D3DTEXF_POINT &&
               ts[D3DTSS_MINFILTER] == ts[D3DTSS_MAGFILTER] &&
               int(ts[D3DTSS_TEXCOORDINDEX] & 0xFFFF) < LayoutOf(state_.fvf).textureSets;
    }

    // The one mip level every fragment of the draw samples of the stage's
    // texture under its nearest-level mip filter (after ProjectVertices), or
    // -1: the texture may then be sampled as one without mip levels whose
    // base is that level, and the rasteriser neither works out a level of
    // detail for each group of fragments nor picks a level, and gives the
    // same texels.
    //
    // The rasteriser takes a quad's level of detail from the texel steps
    // between its pixels: the longer step squared, r, picks level l where
    // 2^(2l - 1) <= r < 2^(2l + 1) (level 0 below 2, the last one above its
    // start), exactly. Each triangle's texture coordinates are s = p / q
    // over the screen, with p = s / w and q = 1 / w planes, so ds/dx =
    // (dp/dx - s dq/dx) / q. Where the triangle's corners have one clip w
    // (the interface) the steps are constant, and settle its level where
    // they lie a thousandth clear of the ends of its range. Otherwise only
    // level 0 can be settled: over a set of points holding every pixel of the
    // quads the triangle touches (the part of it in front of the near plane,
    // its bounds and a pixel more cut to the viewport, or that part grown by
    // a pixel each way), where q stays positive, s and t lie between their
    // values at the points and q is least at one, which bounds each step;
    // the bounds must stay under 1.4 texels (the limit is the square root
    // of 2). Every triangle must settle the same level.
    //
    // A triangle without area in this arithmetic is passed over only where
    // two of its corners are the same vertex position, which the rasteriser
    // gives no area either; any other one may still cover pixels there, with
    // steps out of all bounds.
    int OnlyLevel(const DrawCall& draw, int stage) {
        static constexpr double kLongestStep = 1.4;
        const auto& ts = state_.stageStates[stage];
        const Texture* texture = BoundTexture(stage);
        const VertexLayout layout = LayoutOf(state_.fvf);
        const int texcoords = layout.texture + 8 * int(ts[D3DTSS_TEXCOORDINDEX] & 0xFFFF);
        const double texelsU = texture->LevelAt(0).width, texelsV = texture->LevelAt(0).height;
        const double halfWidth = 0.5 * viewportWidth_, halfHeight = 0.5 * viewportHeight_;
        const int lastLevel = texture->LevelCount() - 1;
        int level = -1;  // none settled yet
        auto settle = [&](int l) {
            if (level < 0) level = l;
            return level == l;
        };
        // Every eighth triangle first: the triangles that stop a draw (the
        // far ones of a terrain patch) lie together, and are met sooner.
        const UINT count = draw.primitiveCount, stride = count > 16 ? 8 : 1;
        for (UINT first = 0; first < stride; ++first)
            for (UINT triangle = first; triangle < count; triangle += stride) {
                UINT index[3];
                for (UINT k = 0; k < 3; ++k) {
                    const UINT i = triangle * 3 + k;
                    index[k] = draw.indexed ? draw.indices[i] : i;
                }
                const ScreenPoint* c[3];
                double p[3], r[3];  // s / w and t / w in texels
                for (UINT k = 0; k < 3; ++k) {
                    c[k] = &Projected(draw, index[k]);
                    if (!c[k]->valid) return -1;
                    float t[2];
                    std::memcpy(t, draw.vertices + size_t(index[k]) * draw.stride + texcoords,
                                sizeof t);
                    p[k] = double(t[0]) * texelsU * c[k]->q;
                    r[k] = double(t[1]) * texelsV * c[k]->q;
                }
                const double ex1 = c[1]->x - c[0]->x, ey1 = c[1]->y - c[0]->y;
                const double ex2 = c[2]->x - c[0]->x, ey2 = c[2]->y - c[0]->y;
                const double det = ex1 * ey2 - ey1 * ex2;
                if (det == 0) {
                    if (SamePosition(draw, index[0], index[1]) ||
                        SamePosition(draw, index[1], index[2]) ||
                        SamePosition(draw, index[0], index[2]))
                        continue;
                    return -1;
                }
                // The planes' slopes along x and y.
                auto slopes = [&](const double f[3], double* dx, double* dy) {
                    const double f1 = f[1] - f[0], f2 = f[2] - f[0];
                    *dx = (f1 * ey2 - f2 * ey1) / det;
                    *dy = (f2 * ex1 - f1 * ex2) / det;
                };
                const double q[3] = {c[0]->q, c[1]->q, c[2]->q};
                double qx, qy, px, py, rx, ry;
                slopes(q, &qx, &qy);
                slopes(p, &px, &py);
                slopes(r, &rx, &ry);
                if (qx == 0 && qy == 0 && q[0] > 0) {
                    const double sx = px / q[0], tx = rx / q[0], sy = py / q[0], ty = ry / q[0];
                    const int l =
                        LevelOfSteps(std::max(sx * sx + tx * tx, sy * sy + ty * ty), lastLevel);
                    if (l < 0 || !settle(l)) return -1;
                    continue;
                }
                // The most the texel steps may be over a set of points holding
                // every pixel of the triangle's quads.
                auto within = [&](const double(*points)[2], int count) {
                    double leastQ = INFINITY, sx = 0, sy = 0, tx = 0, ty = 0;
                    for (int k = 0; k < count; ++k) {
                        const double dx = points[k][0] - c[0]->x, dy = points[k][1] - c[0]->y;
                        const double qk = q[0] + qx * dx + qy * dy;
                        if (!(qk > 0)) return false;
                        leastQ = std::min(leastQ, qk);
                        const double sk = (p[0] + px * dx + py * dy) / qk;
                        const double tk = (r[0] + rx * dx + ry * dy) / qk;
                        sx = std::max(sx, std::fabs(px - sk * qx));
                        sy = std::max(sy, std::fabs(py - sk * qy));
                        tx = std::max(tx, std::fabs(rx - tk * qx));
                        ty = std::max(ty, std::fabs(ry - tk * qy));
                    }
                    const double most = kLongestStep * kLongestStep * leastQ * leastQ;
                    return sx * sx + tx * tx <= most && sy * sy + ty * ty <= most;
                };
                // The part of the triangle in front of the near plane (clip z
                // 0), which the rasteriser draws: the planes above hold across
                // the whole plane of the triangle, corners behind the eye too.
                double part[4][2];
                int corners = 0;
                for (int k = 0; k < 3; ++k) {
                    const ScreenPoint& from = *c[k];
                    const ScreenPoint& to = *c[(k + 1) % 3];
                    if (from.clipZ >= 0) {
                        if (!(from.clipW > 0)) return -1;
                        part[corners][0] = from.x;
                        part[corners++][1] = from.y;
                    }
                    if ((from.clipZ >= 0) != (to.clipZ >= 0)) {
                        const double along = from.clipZ / (from.clipZ - to.clipZ);
                        const double w = from.clipW + along * (to.clipW - from.clipW);
                        if (!(w > 0)) return -1;
                        part[corners][0] =
                            (from.clipX + along * (to.clipX - from.clipX)) / w * halfWidth;
                        part[corners++][1] =
                            (from.clipY + along * (to.clipY - from.clipY)) / w * halfHeight;
                    }
                }
                if (corners == 0) continue;  // wholly behind the near plane
                // Only pixels within the viewport are drawn: the part's bounds
                // and a pixel more, cut to the viewport, hold every pixel of its
                // quads.
                double left = INFINITY, right = -INFINITY, bottom = INFINITY, top = -INFINITY;
                for (int k = 0; k < corners; ++k) {
                    left = std::min(left, part[k][0]);
                    right = std::max(right, part[k][0]);
                    bottom = std::min(bottom, part[k][1]);
                    top = std::max(top, part[k][1]);
                }
                left = std::max(left - 1, -halfWidth);
                right = std::min(right + 1, halfWidth);
                bottom = std::max(bottom - 1, -halfHeight);
                top = std::min(top + 1, halfHeight);
                if (!(left <= right && bottom <= top)) continue;  // beyond the viewport
                const double box[4][2] = {
                    {left, bottom}, {right, bottom}, {left, top}, {right, top}};
                if (within(box, 4)) {
                    if (!settle(0)) return -1;
                    continue;
                }
                // Tighter for slanting triangles: that part grown by a pixel each
                // way, its corners moved by one along both axes, whose hull holds
                // every such pixel too.
                double grown[16][2];
                for (int k = 0; k < 4 * corners; ++k) {
                    grown[k][0] = part[k / 4][0] + ((k & 1) ? 1 : -1);
                    grown[k][1] = part[k / 4][1] + ((k & 2) ? 1 : -1);
                }
                if (!within(grown, 4 * corners) || !settle(0)) return -1;
            }
        return std::max(level, 0);
    }

    // The level the rasteriser's nearest-level mip filter picks for a longer
    // texel step squared of r, where r is a thousandth clear of the ends of
    // that level's range; -1 otherwise.
    static int LevelOfSteps(double r, int lastLevel) {
        static constexpr double kMargin = 1e-3;
        for (int l = 0; l <= lastLevel; ++l) {
            const double from = l == 0 ? 0 : std::ldexp(1.0, 2 * l - 1) * (1 + kMargin);
            const double to =
                l == lastLevel ? INFINITY : std::ldexp(1.0, 2 * l + 1) * (1 - kMargin);
            if (r >= from && r < to) return l;
        }
        return -1;
    }

    bool SamePosition(const DrawCall& draw, UINT a, UINT b) const {
        return std::memcmp(draw.vertices + size_t(a) * draw.stride,
                           draw.vertices + size_t(b) * draw.stride, 3 * sizeof(float)) == 0;
    }

    // A stage's function as the combiner gets it: modulating by a white
    // diffuse colour selects the other argument, which spares the
    // rasteriser interpolating the colour and gives the same values.
    struct StageFunction {
        DWORD op, arg1, arg2;
    };
    StageFunction Simplified(int stage, DWORD op, DWORD arg1, DWORD arg2) const {
        auto white = [&](DWORD arg) {
            return diffuseWhite_ && (arg == D3DTA_DIFFUSE || (stage == 0 && arg == D3DTA_CURRENT));
        };
        if (op == D3DTOP_MODULATE && white(arg2)) return {D3DTOP_SELECTARG1, arg1, arg2};
        if (op == D3DTOP_MODULATE && white(arg1)) return {D3DTOP_SELECTARG1, arg2, arg1};
        return {op, arg1, arg2};
    }

    void ApplyStages() {
        bool disabledBefore = false;
        const DWORD factor = state_.renderStates[D3DRS_TEXTUREFACTOR];
        for (int stage = 0; stage < D3D_TEXTURE_STAGES; ++stage) {
            const auto& ts = state_.stageStates[stage];
            Texture* texture = BoundTexture(stage);
            disabledBefore |= ts[D3DTSS_COLOROP] == D3DTOP_DISABLE;
            // A stage without a texture passes the colour it receives.
            bool on = !disabledBefore && texture;
            unitOn_[stage] = on;
            const StageFunction colour =
                Simplified(stage, ts[D3DTSS_COLOROP], ts[D3DTSS_COLORARG1], ts[D3DTSS_COLORARG2]);
            const StageFunction alpha =
                Simplified(stage, ts[D3DTSS_ALPHAOP], ts[D3DTSS_ALPHAARG1], ts[D3DTSS_ALPHAARG2]);
            // The combiner is set up again only when its inputs changed:
            // the GL fixed-function pipeline rebuilds its programs for that.
            uint64_t key =
                !on ? 0
                    : 1 | uint64_t(colour.op & 0x1F) << 1 | uint64_t(colour.arg1 & 0x3F) << 6 |
                          uint64_t(colour.arg2 & 0x3F) << 12 | uint64_t(alpha.op & 0x1F) << 18 |
                          uint64_t(alpha.arg1 & 0x3F) << 23 | uint64_t(alpha.arg2 & 0x3F) << 29 |
                          uint64_t(factor) << 32;
            bool combinerChanged = applied_[kStageSlot + stage] != key;
            if (!on && !combinerChanged) continue;
            glActiveTexture(GL_TEXTURE0 + GLenum(stage));
            if (combinerChanged) {
                applied_[kStageSlot + stage] = key;
                Enable(GL_TEXTURE_2D, on);
            }
            if (!on) continue;
            BindTexture(texture, stage);
            if (!combinerChanged) continue;
            float constant[4];
            Unpack(factor, constant);
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
            glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, constant);
            Combine(stage, colour.op, colour.arg1, colour.arg2, false);
            Combine(stage, alpha.op, alpha.arg1, alpha.arg2, true);
        }
        glActiveTexture(GL_TEXTURE0);
    }

    // Makes the GPU copy, uploads changed levels and applies the stage's
    // sampling (Direct3D keeps it per stage, GL per texture).
    void BindTexture(Texture* texture, int stage) {
        if (!texture->gpuName) {
            GLuint name = 0;
            glGenTextures(1, &name);
            texture->gpuName = name;
            glBindTexture(GL_TEXTURE_2D, name);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, texture->LevelCount() - 1);
            GLint internal = texture->Format() == D3DFMT_X8R8G8B8 ? GL_RGB8 : GL_RGBA8;
            for (int l = 0; l < texture->LevelCount(); ++l) {
                const Texture::Level& level = texture->LevelAt(l);
                glTexImage2D(GL_TEXTURE_2D, l, internal, GLsizei(level.width),
                             GLsizei(level.height), 0, GL_BGRA, GL_UNSIGNED_BYTE,
                             level.texels.data());
            }
            texture->dirtyLevels_ = 0;
            texture->gpuSamplingValid = false;
        } else {
            glBindTexture(GL_TEXTURE_2D, texture->gpuName);
        }
        Upload(texture);
        const auto& ts = state_.stageStates[stage];
        // A draw settled on one level samples it as the texture's base level
        // without mip levels.
        const int only = stage < kSettledStages ? onlyLevel_[stage] : -1;
        uint32_t wanted[6] = {ts[D3DTSS_MAGFILTER],
                              ts[D3DTSS_MINFILTER],
                              only >= 0 ? DWORD(D3DTEXF_NONE) : ts[D3DTSS_MIPFILTER],
                              ts[D3DTSS_ADDRESSU],
                              ts[D3DTSS_ADDRESSV],
                              uint32_t(std::max(only, 0))};
        if (texture->gpuSamplingValid && std::equal(wanted, wanted + 6, texture->gpuSampling))
            return;
        if (!texture->gpuSamplingValid || wanted[5] != texture->gpuSampling[5])
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, GLint(wanted[5]));
        bool hasMips = texture->LevelCount() > 1;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER,
                        wanted[0] == D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                        MinFilter(wanted[1], wanted[2], hasMips));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, Address(wanted[3]));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, Address(wanted[4]));
        std::copy(wanted, wanted + 6, texture->gpuSampling);
        texture->gpuSamplingValid = true;
    }

    void Upload(Texture* texture) {
        if (!texture->dirtyLevels_) return;
        for (int l = 0; l < texture->LevelCount(); ++l) {
            if (!(texture->dirtyLevels_ & (1u << l))) continue;
            // Only the rows changed since the last upload.
            const Texture::Level& level = texture->LevelAt(l);
            UINT top = std::min(level.dirtyTop, level.height);
            UINT bottom = std::min(level.dirtyBottom, level.height);
            if (top >= bottom) continue;
            glTexSubImage2D(GL_TEXTURE_2D, l, 0, GLint(top), GLsizei(level.width),
                            GLsizei(bottom - top), GL_BGRA, GL_UNSIGNED_BYTE,
                            level.texels.data() + size_t(top) * level.width);
        }
        texture->dirtyLevels_ = 0;
    }

    // Textures changed since they were bound are uploaded before the draw.
    void ApplyDirtyTextures() {
        for (int stage = 0; stage < D3D_TEXTURE_STAGES; ++stage) {
            Texture* texture = BoundTexture(stage);
            if (!unitOn_[stage] || !texture->dirtyLevels_) continue;
            glActiveTexture(GL_TEXTURE0 + GLenum(stage));
            glBindTexture(GL_TEXTURE_2D, texture->gpuName);
            Upload(texture);
            glActiveTexture(GL_TEXTURE0);
        }
    }

    static constexpr uint32_t kNormalArray = 1u << 0;
    static constexpr uint32_t kColourArray = 1u << 1;
    static uint32_t TexCoordArray(int unit) { return 1u << (2 + unit); }

    // Turns a client array on or off where it is not already; true when on.
    // An array turned off leaves its attribute undefined, so the constant
    // that stands in for it is set again then.
    bool UseArray(uint32_t bit, GLenum array, bool on) {
        const bool was = core_->clientArrays & bit;
        if (on == was) return on;
        core_->clientArrays ^= bit;
        if (on) {
            glEnableClientState(array);
        } else {
            glDisableClientState(array);
            if (array == GL_NORMAL_ARRAY) glNormal3f(0, 0, 0);
            if (array == GL_COLOR_ARRAY) glColor4f(1, 1, 1, 1);
        }
        return on;
    }

    void ClientUnit(int unit) {
        if (core_->clientUnit == unit) return;
        glClientActiveTexture(GL_TEXTURE0 + GLenum(unit));
        core_->clientUnit = unit;
    }

    // A buffer drawn a second time unchanged gets a buffer object: the
    // driver then reads the draw's vertices and indices where they are,
    // instead of copying the range every draw uses into memory of its own at
    // every draw (the terrain patches, the models). A buffer written anew for
    // every draw (the water's corners) stays in client memory. 0 where the
    // bytes are read from client memory.
    GLuint GpuCopy(Buffer* buffer, GLenum target) {
        if (!buffer) return 0;
        if (buffer->gpuName && buffer->gpuGeneration == buffer->generation) return buffer->gpuName;
        if (!buffer->gpuName) {
            if (buffer->drawnGeneration != buffer->generation) {
                buffer->drawnGeneration = buffer->generation;
                return 0;
            }
            GLuint name = 0;
            glGenBuffers(1, &name);
            if (!name) return 0;
            buffer->gpuName = name;
        }
        BindBuffer(target, buffer->gpuName);
        glBufferData(target, GLsizeiptr(buffer->bytes.size()), buffer->bytes.data(),
                     GL_STATIC_DRAW);
        buffer->gpuGeneration = buffer->generation;
        return buffer->gpuName;
    }

    void BindBuffer(GLenum target, GLuint name) {
        uint32_t& bound = target == GL_ARRAY_BUFFER ? core_->arrayBuffer : core_->elementBuffer;
        if (bound == name) return;
        glBindBuffer(target, name);
        bound = name;
    }

    // The address of bytes of the buffer as GL takes it with the buffer's
    // object bound: the offset from its start. Kept as an integer, so that
    // adding the offsets of the vertex's parts is integer arithmetic.
    static uintptr_t InBuffer(const uint8_t* at, const Buffer& buffer) {
        return uintptr_t(at - buffer.bytes.data());
    }
    static const void* ArrayAt(uintptr_t base, int offset) {
        return reinterpret_cast<const void*>(base + uintptr_t(offset));
    }

    void SetArrays(const DrawCall& draw) {
        VertexLayout layout = LayoutOf(state_.fvf);
        // Swizzled colours come from client memory, which a bound buffer
        // object would hide.
        VertexBuffer* stream = BoundStream();
        const bool colourInPlace = layout.diffuse < 0 || core_->bgraColourArrays;
        const GLuint name = colourInPlace ? GpuCopy(stream, GL_ARRAY_BUFFER) : 0;
        BindBuffer(GL_ARRAY_BUFFER, name);
        const uintptr_t base =
            name ? InBuffer(draw.vertices, *stream) : reinterpret_cast<uintptr_t>(draw.vertices);
        GLsizei stride = GLsizei(draw.stride);
        glVertexPointer(3, GL_FLOAT, stride, ArrayAt(base, 0));
        if (UseArray(kNormalArray, GL_NORMAL_ARRAY, layout.normal >= 0))
            glNormalPointer(GL_FLOAT, stride, ArrayAt(base, layout.normal));
        if (UseArray(kColourArray, GL_COLOR_ARRAY, layout.diffuse >= 0)) {
            if (core_->bgraColourArrays) {
                glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, stride, ArrayAt(base, layout.diffuse));
            } else {
                SwizzleColours(draw, layout.diffuse);
                glColorPointer(4, GL_UNSIGNED_BYTE, 0, colours_.data());
            }
        }
        for (int stage = 0; stage < D3D_TEXTURE_STAGES; ++stage) {
            int set = int(state_.stageStates[stage][D3DTSS_TEXCOORDINDEX] & 0xFFFF);
            const bool on = unitOn_[stage] && set < layout.textureSets;
            if (!on && !(core_->clientArrays & TexCoordArray(stage))) continue;
            ClientUnit(stage);
            if (UseArray(TexCoordArray(stage), GL_TEXTURE_COORD_ARRAY, on))
                glTexCoordPointer(2, GL_FLOAT, stride, ArrayAt(base, layout.texture + 8 * set));
        }
    }

    // Without BGRA colour arrays the colours are copied as R, G, B, A.
    void SwizzleColours(const DrawCall& draw, int offset) {
        UINT count = draw.indexed ? draw.highestIndex + 1 : draw.primitiveCount * 3;
        colours_.resize(count);
        for (UINT i = 0; i < count; ++i) {
            uint32_t c;
            std::memcpy(&c, draw.vertices + size_t(i) * draw.stride + offset, 4);
            colours_[i] = (c & 0xFF00FF00u) | ((c >> 16) & 0xFF) | ((c & 0xFF) << 16);
        }
    }

    GlCore* core_;
    SDL_Window* sdl_ = nullptr;
    uint32_t dirty_ = kAll;
    static constexpr int kStageSlot = 16;
    uint64_t applied_[kStageSlot + D3D_TEXTURE_STAGES] = {};
    bool colourMaterial_ = false;
    bool fvfHadDiffuse_ = false;
    bool unitOn_[D3D_TEXTURE_STAGES] = {};
    bool diffuseWhite_ = false;
    // The first stages, whose textures' sampling a draw may settle on one
    // level (see OnlyLevel; -1: as the stage asks).
    static constexpr int kSettledStages = 2;
    int onlyLevel_[kSettledStages] = {-1, -1};
    UINT viewportWidth_ = 0, viewportHeight_ = 0;
    std::vector<uint32_t> colours_;
    std::vector<ScreenPoint> screen_;  // Projected's places, by vertex
    uint32_t projectionPass_ = 0;      // the draw they were worked out for
    double projection_[4][4] = {};     // world, view and projection
};

}  // namespace

HRESULT MakeGlDevice(HWND window, DWORD behaviour, const D3DPRESENT_PARAMETERS& parameters,
                     IDirect3DDevice8** device) {
    GlCore* core = AcquireGlCore();
    if (!core || core->textureUnits < D3D_TEXTURE_STAGES) return D3DERR_NOTAVAILABLE;
    auto* d = new GlDevice(window, behaviour, parameters, core);
    if (!d->Start()) {
        d->Release();
        return D3DERR_INVALIDCALL;
    }
    *device = d;
    return D3D_OK;
}

bool GlReadBackBuffer(IDirect3DDevice8* device, std::vector<uint32_t>* argb, UINT* width,
                      UINT* height) {
    auto* d = dynamic_cast<GlDevice*>(device);
    return d && d->ReadBack(argb, width, height);
}

}  // namespace I3D::D3D
