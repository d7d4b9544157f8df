// The quad tree's frame: the scene preparation (when invalidated) and the
// drawing passes: terrain patches, model instances batched by texture and
// model, then water.

#include <cmath>

#include "engine/core/exceptions.h"
#include "engine/core/text_format.h"
#include "engine/scene/quad_tree.h"
#include "engine/scene/quad_tree_node.h"

namespace I3D {

namespace {

// The sides of the view volume a point of clip space lies beyond, a bit
// each: left, right, bottom, top, and in front of the near plane. The near
// side keeps a margin (a thousandth of the point's size) so that rounding
// in the device's own transform cannot bring the point back: the other
// sides pass through no pixel centre, so rounding there changes no pixel.
uint32_t SidesBeyond(const Vector4& p) {
    const float margin = 1e-3f * (std::fabs(p.z) + std::fabs(p.w));
    return uint32_t(p.x < -p.w) | uint32_t(p.x > p.w) << 1 | uint32_t(p.y < -p.w) << 2 |
           uint32_t(p.y > p.w) << 3 | uint32_t(p.z < -margin) << 4;
}

// True when the box, which holds every vertex of a mesh, lies beyond one
// same side of the view under the transform (the device's world, view and
// projection): the device would clip every triangle of the mesh away whole,
// so it is not worth sending.
bool BoxOutsideView(const Bounds& box, const Matrix4& transform) {
    uint32_t common = 0x1F;
    for (int k = 0; k < 8 && common; ++k) {
        const Vector3 corner((k & 1) ? box.maxX : box.minX, (k & 2) ? box.maxY : box.minY,
                             (k & 4) ? box.maxZ : box.minZ);
        common &= SidesBeyond(Transform(corner, transform));
    }
    return common != 0;
}

// The box of the model's vertices in its own space; false for a model
// without vertices.
bool ModelBox(const Model& model, Bounds* box) {
    const GrowableArray<ModelVertex>& vertices = model.Vertices();
    if (vertices.Count() == 0) return false;
    Bounds b{INFINITY, -INFINITY, INFINITY, -INFINITY, INFINITY, -INFINITY};
    for (int i = 0; i < vertices.Count(); ++i) {
        const ModelVertex& v = vertices[i];
        b.Include(v.x, v.y, v.z);
    }
    *box = b;
    return std::isfinite(b.minX + b.maxX + b.minY + b.maxY + b.minZ + b.maxZ);
}

}  // namespace

void QuadTree::Create(const RenderContext* context) {
    PrepareScene(context);
}

void QuadTree::PrepareScene(const RenderContext* context) {
    if (!root_ || !context) return;
    sceneContext_ = context;
    renderList_.SetCount(0);
    ClearVisibleSet();
    const Matrix4& vp = context->viewProjection;

    profile_.Begin(kClearSubdivisions);
    root_->ClearSubdivisions();
    profile_.End(kClearSubdivisions);

    profile_.Begin(kVisibility);
    root_->VisibilityStep(vp);
    profile_.End(kVisibility);

    profile_.Begin(kBalanceSubTrees);
    root_->BalanceStep();
    profile_.End(kBalanceSubTrees);

    profile_.Begin(kCreateScene);
    root_->SceneStep();
    profile_.End(kCreateScene);
}

// Patches wholly outside the view are left out; their pending mip levels are
// still brought up to date, as drawing them would have.
void QuadTree::DrawPatches(const RenderContext* context) {
    Matrix4 world, view, projection;
    context->device->GetTransform(D3DTS_WORLD, &world);
    context->device->GetTransform(D3DTS_VIEW, &view);
    context->device->GetTransform(D3DTS_PROJECTION, &projection);
    const Matrix4 transform = world * view * projection;
    for (int i = 0; i < renderList_.Count(); ++i) {
        auto* patch =
            static_cast<QTNodeTerraTex*>(static_cast<RenderableIndexTex2*>(renderList_[i]));
        if (patch->mesh.indices.Count() > 0 && BoxOutsideView(patch->cullBox, transform))
            patch->UpdatePatchMipmaps();
        else
            patch->Render(context);
    }
}

// Instances wholly outside the view (the visible set holds every model of a
// node that reaches into the view: trees beside and behind the camera) are
// not drawn; each still sets its world transform, so the device's state
// after the batch is the same.
void QuadTree::DrawVisibleModels(const RenderContext* context, int& step,
                                 const char*& textureName) {
    IDirect3DDevice8* device = context->device;
    Matrix4 view, projection;
    device->GetTransform(D3DTS_VIEW, &view);
    device->GetTransform(D3DTS_PROJECTION, &projection);
    const Matrix4 viewProjection = view * projection;
    for (TextureGroup& textureGroup : visibleModels_) {
        step = 20;
        device->SetTexture(0, textureGroup.texture);
        step = 21;
        for (ModelGroup& modelGroup : textureGroup.models) {
            Model* model = modelGroup.model;
            textureName = model->textureName.c_str();
            if (!model->VertexBuffer() || !model->IndexBuffer()) continue;
            step = 22;
            model->BeginBatch(*context);
            step = 23;
            device->SetVertexShader(kModelVertexFormat);
            device->SetStreamSource(0, model->VertexBuffer(), sizeof(ModelVertex));
            device->SetIndices(model->IndexBuffer(), 0);
            step = 24;
            UINT vertices = UINT(model->Vertices().Count());
            UINT triangles = UINT(model->Indices().Count() / 3);
            Bounds box;
            const bool boxed = ModelBox(*model, &box);
            for (RenderableModel* instance : modelGroup.instances) {
                if (!instance->world) {
                    device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, vertices, 0, triangles);
                    continue;
                }
                device->SetTransform(D3DTS_WORLD, instance->world.get());
                if (boxed && BoxOutsideView(box, *instance->world * viewProjection)) continue;
                device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, vertices, 0, triangles);
            }
            step = 25;
            model->EndBatch(*context);
        }
    }
}

void QuadTree::Render(const RenderContext* context) {
    int step = 0;
    const char* textureName = "";
    try {
        if (!context || !context->device) return;
        IDirect3DDevice8* device = context->device;
        step = 1;
        if (!IsInvalidated())
            for (int i = kClearSubdivisions; i <= kCreateScene; ++i) profile_.Reset(i);
        Matrix4 identity = Matrix4::Identity();
        device->SetTransform(D3DTS_WORLD, &identity);
        Renderable::Render(context);

        device->SetTexture(0, terrainTexture_);
        device->SetTexture(1, detailTexture_);
        device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADDSIGNED);
        profile_.Begin(kObjectsRender);
        DrawPatches(context);
        profile_.End(kObjectsRender);
        step = 2;
        device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);

        profile_.Begin(kManagedObjects);
        DrawVisibleModels(context, step, textureName);
        profile_.End(kManagedObjects);

        step = 3;
        profile_.Begin(kWater);
        if (root_) root_->DrawWater(context);
        profile_.End(kWater);
        profile_.Render(*context);
    } catch (const IEX::TextException&) {
        throw;
    } catch (...) {
        throw IEX::TextException(Format("QTree::Render()#%i %s", step, textureName));
    }
}

}  // namespace I3D
