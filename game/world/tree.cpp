/*
 * Places a tree with a random kind and heading and, once it is hit, tilts its up vector a little
 * each frame. Create enters the model in the render manager and the tree in the lookup grid,
 * Update reports each change to both, and Unlink takes them out again. Topple only records
 * direction and speed; the turning happens in Update.
 */
#include "game/world/tree.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/random.h"
#include "game/units/unit_matrices.h"
#include "game/world/world_scene.h"

namespace IGAME {

using I3D::Vector3;

// Kinds out of range are clamped: -1 gives the first look, 9 the last.
const Tree::Look& Tree::LookOf(int kind) {
    static const Look kLooks[kKinds] = {
        {"Models\\tree1.x", "Textures\\trees.bmp", "Textures\\trees_alpha.bmp"},
        {"Models\\palm1.x", "Textures\\trees.bmp", "Textures\\trees_alpha.bmp"},
        {"Models\\palm2.x", "Textures\\trees.bmp", "Textures\\trees_alpha.bmp"},
        {"Models\\olivetree.x", "Textures\\olivetree.bmp", "Textures\\olivetree_alpha.bmp"},
    };
    return kLooks[std::clamp(kind, 0, kKinds - 1)];
}

Tree::~Tree() {
    if (registered_) Unlink();
}

void Tree::FetchLook() {
    if (!info_.scene) return;
    const Look& look = LookOf(kind_);
    model_.SetModel(info_.scene->GetTreeModel(look.model));
    model_.SetTexture(info_.scene->GetTreeTexture(look.texture, look.alpha));
}

void Tree::Create(const TreeCreateInfo& info) {
    // Has to run before info_ is overwritten, or the tree would be removed from the new managers
    // and stay listed in the old ones.
    if (registered_) Unlink();
    info_ = info;
    model_.SetOwner(this);
    kind_ = I3D::Random() % kKinds;
    FetchLook();
    model_.SetPos(info.position.x, info.position.y, info.position.z);
    // 16384 steps make a full turn in radians: a draw of 4096 gives about 1.5708, a quarter turn.
    heading_ = float(I3D::Random() % 16384) * 0.0003834952f;
    fallAngle_ = 0;
    falling_ = false;
    if (info_.renderManager) info_.renderManager->Add(&model_);
    if (info_.lookupGrid) info_.lookupGrid->Add(this);
    model_.world = OrientOnGround(model_.position, heading_, {0, 1, 0});
    registered_ = true;
}

void Tree::Unlink() {
    if (info_.renderManager) info_.renderManager->Remove(&model_);
    if (info_.lookupGrid) info_.lookupGrid->Remove(this);
    registered_ = false;
}

void Tree::Topple(const Vector3& v) {
    if (falling_) return;
    falling_ = true;
    constexpr float kPi = std::numbers::pi_v<float>;
    // atan covers only half the circle, so a negative z adds half a turn: (1, 0, -1) gives -pi/4 +
    // pi = 3pi/4, which points to +x and -z. The last branch avoids dividing by zero.
    if (v.z > 0)
        fallDirection_ = std::atan(v.x / v.z);
    else if (v.z < 0)
        fallDirection_ = std::atan(v.x / v.z) + kPi;
    else
        fallDirection_ = kPi / 2;
    // An eighth of the speed, but at least 0.5: length 8 gives 1, length 2 gives 0.25 and is
    // raised to 0.5. A NaN passes through max, hence the check that follows.
    fallSpeed_ = std::max(I3D::Length(v) * 0.125f, 0.5f);
    // A velocity that is not finite would leave the tree falling for ever.
    if (!std::isfinite(fallSpeed_)) fallSpeed_ = 0.5f;
    if (!std::isfinite(fallDirection_)) fallDirection_ = kPi / 2;
}

void Tree::Update(const FrameContext& context) {
    if (!falling_) return;
    fallAngle_ += context.dt * fallSpeed_;
    // Written as a negation so that a NaN angle also ends at kLying.
    if (!(fallAngle_ < kLying)) fallAngle_ = kLying;
    float s = std::sin(fallAngle_);
    // Unit length at every angle: straight up at 0, level along fallDirection_ at kLying.
    Vector3 up(std::sin(fallDirection_) * s, std::cos(fallAngle_), std::cos(fallDirection_) * s);
    model_.world = OrientOnGround(model_.position, heading_, up);
    if (!registered_) return;
    if (info_.renderManager) info_.renderManager->Update(&model_);
    if (info_.lookupGrid) info_.lookupGrid->Update(this);
}

void Tree::Init3D() {
    if (!info_.scene) return;
    const Look& look = LookOf(kind_);
    model_.SetTexture(info_.scene->GetTreeTexture(look.texture, look.alpha));
}

}  // namespace IGAME
