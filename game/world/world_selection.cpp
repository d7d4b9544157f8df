// The player's mouse on the map: picking units under the cursor, the
// cursor class, clicks that select and give orders, and the selection
// rectangle. Points that are not numbers (a window without a client area
// gives those) never reach the lookup grid or the terrain.

#include <cmath>

#include "game/world/world.h"

namespace IGAME {

using I3D::Vector2;
using I3D::Vector3;

namespace {

bool Finite(const Vector2& p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

// Where the ray through a screen point first meets the ground: marched in
// steps along the line of points that project onto it, then narrowed down
// by halving. The line is found from two depths short of the far end, as a
// projection may put its far plane at infinity.
bool RayToGround(const I3D::Matrix4& viewProjection, const I3D::TerrainInterface& terrain,
                 const Vector2& point, Vector2& ground) {
    constexpr float kStep = 4.0f, kLength = 8000.0f;
    I3D::Matrix4 inverse;
    if (!viewProjection.Inverse(inverse)) return false;
    Vector3 from = I3D::TransformCoord({point.x, point.y, 0}, inverse);
    Vector3 on = I3D::TransformCoord({point.x, point.y, 0.5f}, inverse);
    Vector3 direction = on - from;
    float length = std::sqrt(direction.x * direction.x + direction.y * direction.y +
                             direction.z * direction.z);
    if (!std::isfinite(from.x + from.y + from.z + length) || length <= 0) return false;
    direction *= 1.0f / length;
    auto at = [&](float t) { return from + direction * t; };
    auto above = [&](float t) {
        Vector3 p = at(t);
        return p.y - terrain.GetHeight(p.x, p.z);
    };
    if (above(0) <= 0) return false;
    const float reach = terrain.GetSize() > 0 ? terrain.GetSize() : 2048.0f;
    for (float lo = 0, hi = kStep; hi <= kLength; lo = hi, hi += kStep) {
        Vector3 p = at(hi);
        if (std::fabs(p.x) > reach || std::fabs(p.z) > reach) return false;  // off the map
        if (above(hi) > 0) continue;
        for (int k = 0; k < 20; ++k) {
            float mid = 0.5f * (lo + hi);
            (above(mid) > 0 ? lo : hi) = mid;
        }
        p = at(hi);
        ground = {p.x, p.z};
        return true;
    }
    return false;
}

}  // namespace

// The scene's own answer comes from a coarse node of its tree and can lie
// many units away from the ground actually under the cursor (a click on a
// tank then misses it); the exact meeting point of the ray is taken
// wherever the ray meets the ground, the scene's answer elsewhere.
bool World::GroundUnder(const Vector2& point, Vector2& ground) {
    if (!created_ || !Finite(point)) return false;
    if (RayToGround(frame_.viewProjection, terrain_, point, ground) && Finite(ground)) return true;
    return scene_->GroundUnder(point.x, point.y, ground) && Finite(ground);
}

Tank* World::Pick(const Vector2& point) {
    Vector2 ground;
    if (!GroundUnder(point, ground)) return nullptr;
    ObjectList found;
    Vector3 centre(ground.x, terrain_.GetHeight(ground.x, ground.y), ground.y);
    spawn_.QueryRadiusOfKind(centre, kPickRadius, found, Tank::CIPosMgr::Kind());
    Tank* best = nullptr;
    float bestDistance = 0;
    for (int32_t i = 0; i < found.Count(); ++i) {
        auto* unit = static_cast<Tank*>(found.Data()[i]->GetOwner());
        float d = unit->ScreenDistance(point);
        if (!best || d < bestDistance) {
            best = unit;
            bestDistance = d;
        }
    }
    return best && bestDistance < 2 * best->Size() ? best : nullptr;
}

int32_t World::ClassifyPoint(const Vector2& point) {
    if (Tank* unit = Pick(point)) return unit->owner == kPlayerSide ? CursorSelect : CursorAttack;
    Vector2 ground;
    if (!GroundUnder(point, ground)) return CursorNone;
    return terrain_.GetGroundCost(ground.x, ground.y) < 0.8f ? CursorMove : CursorImpassable;
}

void World::CameraToMinimapPoint(const Vector2& point) {
    Vector3 target = minimap_.ToWorld(point.x, point.y);
    Vector3 position = camera_.Position();
    position.x = target.x;
    position.z = target.z;
    camera_.Place(position, camera_.Angles());
    ConstrainCamera();
}

void World::Click(const Vector2& point) {
    if (!created_ || !Finite(point)) return;
    if (minimap_.Contains(point.x, point.y)) {
        CameraToMinimapPoint(point);
        return;
    }
    Tank* unit = Pick(point);
    if (unit && unit->owner == kPlayerSide) {
        selection_.SetCount(0);
        selection_.Append(unit);
        return;
    }
    if (selection_.Count() == 0 || selection_.Data()[0]->owner != kPlayerSide) return;
    if (unit && unit->owner != 1) {
        for (int32_t i = 0; i < selection_.Count(); ++i) {
            Tank* own = selection_.Data()[i];
            if (own->create.commandable) own->Attack(unit);
        }
        return;
    }
    Vector2 ground;
    if (GroundUnder(point, ground)) MoveSelectionTo(ground);
}

// The group keeps its formation around the point.
void World::MoveSelectionTo(const Vector2& ground) {
    Vector2 centre;
    int32_t n = selection_.Count();
    for (int32_t i = 0; i < n; ++i) {
        const Vector3& p = selection_.Data()[i]->GetPos();
        centre.x += p.x / float(n);
        centre.y += p.z / float(n);
    }
    for (int32_t i = 0; i < n; ++i) {
        Tank* own = selection_.Data()[i];
        if (!own->create.commandable) continue;
        const Vector3& p = own->GetPos();
        own->GoTo(ground.x + (p.x - centre.x), ground.y + (p.z - centre.y));
    }
}

void World::MouseDown(const Vector2& point) {
    dragStart_ = dragCurrent_ = point;
    dragging_ = Finite(point) && minimap_.Contains(point.x, point.y);
    dragMode_ = dragging_ ? DragNone : DragSelection;
}

void World::Drag(const Vector2& start, const Vector2& current) {
    if (dragging_) {
        if (created_ && Finite(current) && minimap_.Contains(current.x, current.y))
            CameraToMinimapPoint(current);
        return;
    }
    dragStart_ = start;
    dragCurrent_ = current;
}

void World::MouseUp(const Vector2& start, const Vector2& end) {
    dragMode_ = DragNone;
    if (!dragging_ && Finite(start) && Finite(end)) {
        ScreenRect rect;
        rect.xmin = std::fmin(start.x, end.x);
        rect.xmax = std::fmax(start.x, end.x);
        rect.y1 = std::fmin(start.y, end.y);
        rect.y2 = std::fmax(start.y, end.y);
        SelectRect(rect);
    }
    dragging_ = false;
}

void World::SelectRect(const ScreenRect& rect) {
    selection_.SetCount(0);
    for (int32_t i = 0; i < tanks_.Count(); ++i)
        if (tanks_.Data()[i]->InRect(rect)) selection_.Append(tanks_.Data()[i]);
    if (selection_.Count() <= 1) return;
    // Of several, only own units that can move: a drag over a base picks
    // its tanks, not its buildings or the enemy beside it.
    I3D::GrowableArray<Tank*> kept;
    for (Tank* unit : selection_)
        if (unit->owner == kPlayerSide && (unit->flags & Tank::FlagCanMove)) kept.Append(unit);
    selection_.SetCount(0);
    for (Tank* unit : kept) selection_.Append(unit);
}

void World::ClearSelection() {
    selection_.SetCount(0);
}

}  // namespace IGAME
