/*
 * Plays a mission the way a person would: it reads the world's state directly but gives its orders
 * through clicks and drags on the screen. PlayMission turns the mission's goals into a plan, then
 * every few game seconds has Think gather the movable units of side 2 into groups and send each at
 * a hostile or onwards. These decisions end in Order, ClickUnit and ClickGround, which turn the
 * view with LookAt, project world positions onto the screen and tap there. Frames pass during
 * those actions, so unit pointers held across them go through Alive before use. The plan and the
 * record of last targets belong to one mission and are set up at the start of PlayMission.
 */
#include "game/app/support/campaign_player.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "game/world/minimap.h"

namespace KorvexTest {

namespace {

using I3D::Vector2;
using I3D::Vector3;

// Game seconds between two looks at the battle.
constexpr float kThinkInterval = 4.0f;
// Units this close to one another act as one group.
constexpr float kGroupReach = 150.0f;
// A group takes on hostiles this close to it, to an objective or to the
// anchor; beyond that it heads for the objective.
constexpr float kEngageReach = 250.0f;
constexpr float kObjectiveReach = 350.0f;
constexpr float kAnchorReach = 400.0f;
// A group farther than this from the anchor comes back to it.
constexpr float kAnchorLeash = 300.0f;
// Screen points a click may use: inside the view, off the minimap.
constexpr float kScreenMargin = 0.92f;

// Measured on the ground plane; height is left out, so a unit on a hill counts as near as one
// below it.
float Distance(const Vector3& a, const Vector3& b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

bool Hostile(const IGAME::Tank* unit) {
    return unit->owner == 1 || unit->owner == 3;
}

bool Movable(const IGAME::Tank* unit) {
    return unit->owner == 2 && unit->create.commandable &&
           (unit->flags & IGAME::Tank::FlagCanMove) && !unit->Type().isAirplane;
}

// The results add up in plan and timed, so the caller starts with timed false. The depth limit
// ends the walk if goals refer back to one another. Places keep pointers to the mission's own
// goals, so the mission must outlive the plan.
void WalkMainGoal(const IGAME::MissionGoal* goal, int depth, CampaignPlayer::Plan& plan,
                  bool& timed) {
    if (!goal || depth > 16) return;
    if (goal->type == IGAME::GoalDestroy) plan.objectives.push_back(goal->object.str());
    if (goal->type == IGAME::GoalPos) plan.places.push_back(goal);
    if (goal->type == IGAME::GoalTime) timed = true;
    for (const IGAME::MissionGoal* sub : goal->subGoals) WalkMainGoal(sub, depth + 1, plan, timed);
}

// The first own unit a "destroy" goal under a failing event names.
std::string FailingLoss(const IGAME::Mission& mission) {
    for (const IGAME::MissionEvent* event : mission.events) {
        if (event->action.view() != "MissionFailed") continue;
        std::vector<const IGAME::MissionGoal*> todo{mission.FindGoal(event->trigger.c_str())};
        // The list works as a stack: with sub-goals A and B, B is looked at first. The guard
        // allows 64 goals per event, which also ends a circular chain. An unknown trigger that
        // yields null is just skipped.
        for (int guard = 0; !todo.empty() && guard < 64; ++guard) {
            const IGAME::MissionGoal* goal = todo.back();
            todo.pop_back();
            if (!goal) continue;
            if (goal->type == IGAME::GoalDestroy) return goal->object.str();
            for (const IGAME::MissionGoal* sub : goal->subGoals) todo.push_back(sub);
        }
    }
    return "";
}

}  // namespace

CampaignPlayer::Plan CampaignPlayer::MakePlan(const IGAME::Mission& mission) {
    Plan plan;
    bool timed = false;
    WalkMainGoal(mission.mainGoal, 0, plan, timed);
    // Only a mission with a time goal gets an anchor, the unit whose loss would fail it. Without
    // one the name stays empty and groups are free to roam.
    if (timed) plan.anchor = FailingLoss(mission);
    return plan;
}

// ------------------------------------------------------------ menus

bool CampaignPlayer::ClickMenuEntry(const char* command, const char* text) {
    const I3D::Menu& menu = driver_.game().Menus();
    if (!menu.IsOpen()) return false;
    for (const I3D::MenuEntry& entry : menu.Entries()) {
        // A null command or text is not compared, so a caller can search by one alone. The first
        // match is clicked in its middle, and true means only that the click was sent.
        const bool match =
            (command && entry.command.view() == command) || (text && entry.text.view() == text);
        if (!match) continue;
        driver_.Click(entry.x + entry.width * 0.5f, entry.y + entry.height * 0.5f);
        return true;
    }
    return false;
}

// ------------------------------------------------------------ a mission

float CampaignPlayer::PlayMission(float limit) {
    KX::Game& game = driver_.game();
    // The limit and the result count game seconds from the mission's start, not from this call.
    const float start = game.Rules().MissionStart();
    plan_ = MakePlan(game.CurrentMission());
    // The entries are raw pointers from an earlier mission, and a new unit could have the same
    // address as an old one.
    ordered_.clear();
    driver_.SkipStory();
    ClickMenuEntry(nullptr, "OK");
    float nextThink = 0;
    while (game.State() == KX::Game::kMissionRunning && game.Clock().now - start < limit) {
        if (game.Clock().now >= nextThink) {
            // Set before thinking, because Think itself uses up game time. If it took none, the
            // next pass runs a frame instead, so the clock moves on.
            nextThink = game.Clock().now + kThinkInterval;
            Think();
        } else {
            driver_.Frame();
        }
    }
    return game.Clock().now - start;
}

void CampaignPlayer::Think() {
    // Kept units come first; Groups leaves them out, so the orders below do not pull them away.
    // The groups are a snapshot, and members lost while earlier groups were being ordered are
    // dropped later by Alive.
    KeepInPlace();
    for (const Group& group : Groups()) {
        if (IGAME::Tank* target = ChooseTarget(group))
            Engage(group, target);
        else
            MoveOn(group);
    }
}

// Nothing to fight nearby: on to an objective, or back by the anchor.
void CampaignPlayer::MoveOn(const Group& group) {
    const IGAME::Tank* anchor =
        plan_.anchor.empty() ? nullptr : World().FindUnitByName(plan_.anchor.c_str());
    const IGAME::Tank* to = anchor;
    for (const std::string& name : plan_.objectives)
        if (const IGAME::Tank* unit = World().FindUnitByName(name.c_str());
            unit && Hostile(unit) && !to)
            to = unit;
    // The anchor wins over objectives, and only it has a leash: at 299 units from the anchor a
    // group stays, at 300 it is sent back.
    if (!to || (anchor && Distance(group.centre, anchor->GetPos()) < kAnchorLeash)) return;
    // One member still moving or fighting holds back the order, so a march is not restarted at
    // each look. Lost members count as idle, or they would block the group for good.
    const bool idle = std::all_of(group.units.begin(), group.units.end(), [&](auto* u) {
        return !Alive(u) || (u->OrderState() == IGAME::OrderIdle && !u->target);
    });
    if (!idle) return;
    // Copied now, since the unit may be gone by the time the clicks are made.
    const Vector3 at = to->GetPos();
    Order(group, [&] { return ClickGround(at.x, at.z); });
}

void CampaignPlayer::Engage(const Group& group, IGAME::Tank* target) {
    // Side 1 units are driven to, not attacked (the world's rule for a
    // click on them): a unit that has arrived and found nothing in reach is
    // sent again.
    const bool needed = std::any_of(group.units.begin(), group.units.end(), [&](auto* u) {
        return Alive(u) &&
               (LastTarget(u) != target ||
                (target->owner == 1 && u->OrderState() == IGAME::OrderIdle && !u->target));
    });
    // If no click got through, nothing is recorded and the next look tries again. The recorded
    // pointers are only compared, never followed, so a destroyed target may stay in the list.
    if (!needed || !Order(group, [&] { return ClickUnit(target); })) return;
    for (const IGAME::Tank* unit : group.units) {
        auto it = std::find_if(ordered_.begin(), ordered_.end(),
                               [&](const auto& entry) { return entry.first == unit; });
        if (it == ordered_.end())
            ordered_.push_back({unit, target});
        else
            it->second = target;
    }
}

const IGAME::Tank* CampaignPlayer::LastTarget(const IGAME::Tank* unit) const {
    for (const auto& [ordered, target] : ordered_)
        if (ordered == unit) return target;
    // Null differs from any real target, so a unit without a record makes Engage give the order.
    return nullptr;
}

// Frames pass while the player acts: a unit seen before may be gone since.
bool CampaignPlayer::Alive(const IGAME::Tank* unit) const {
    // The list is searched first because the pointer may no longer be valid; only a unit found
    // there is asked whether it is unlinked. The cast merely suits Find's parameter.
    return unit && World().Tanks().Find(const_cast<IGAME::Tank*>(unit)) >= 0 && !unit->IsUnlinked();
}

bool CampaignPlayer::Kept(const IGAME::Tank* unit) const {
    for (const IGAME::MissionGoal* place : plan_.places)
        if (unit->create.name.view() == place->object.view()) return true;
    return false;
}

std::vector<CampaignPlayer::Group> CampaignPlayer::Groups() const {
    std::vector<IGAME::Tank*> own;
    for (IGAME::Tank* unit : World().Tanks())
        if (Movable(unit) && !Kept(unit)) own.push_back(unit);
    std::vector<Group> groups;
    std::vector<bool> taken(own.size(), false);
    for (size_t first = 0; first < own.size(); ++first) {
        if (taken[first]) continue;
        Group group;
        group.ships = own[first]->Type().isShip;
        taken[first] = true;
        group.units.push_back(own[first]);
        // The group grows while it is walked, so neighbours of neighbours join: units at x 0, 100
        // and 200 form one group though the ends are 200 apart. Indices are used because push_back
        // can move the storage. Ships and land units never mix.
        for (size_t i = 0; i < group.units.size(); ++i)
            for (size_t k = 0; k < own.size(); ++k)
                if (!taken[k] && own[k]->Type().isShip == group.ships &&
                    Distance(own[k]->GetPos(), group.units[i]->GetPos()) < kGroupReach) {
                    taken[k] = true;
                    group.units.push_back(own[k]);
                }
        Vector3 sum(0, 0, 0);
        for (const IGAME::Tank* unit : group.units) sum = sum + unit->GetPos();
        // A group holds at least the unit that started it, so the division is by one or more.
        group.centre = sum * (1.0f / float(group.units.size()));
        groups.push_back(group);
    }
    return groups;
}

IGAME::Tank* CampaignPlayer::ChooseTarget(const Group& group) const {
    const IGAME::Tank* anchor =
        plan_.anchor.empty() ? nullptr : World().FindUnitByName(plan_.anchor.c_str());
    std::vector<const IGAME::Tank*> objectives;
    for (const std::string& name : plan_.objectives)
        if (const IGAME::Tank* unit = World().FindUnitByName(name.c_str()); unit && Hostile(unit))
            objectives.push_back(unit);
    IGAME::Tank* best = nullptr;
    float bestDistance = 0;
    for (IGAME::Tank* unit : World().Tanks()) {
        if (!Hostile(unit)) continue;
        const float d = Distance(unit->GetPos(), group.centre);
        // With no hostile objective left and no anchor, every hostile on the map is wanted;
        // otherwise it must be near the group, the anchor or an objective. An objective is at
        // distance 0 from itself, so it qualifies however far away the group is.
        bool wanted = objectives.empty() && !anchor;
        wanted |= d < kEngageReach;
        if (anchor) wanted |= Distance(unit->GetPos(), anchor->GetPos()) < kAnchorReach;
        for (const IGAME::Tank* objective : objectives)
            wanted |= Distance(unit->GetPos(), objective->GetPos()) < kObjectiveReach;
        // Wanted hostiles compete by distance to the group alone. One 240 away beats one 900 away
        // that stands beside an objective; on a tie the earlier one stays.
        if (wanted && (!best || d < bestDistance)) {
            best = unit;
            bestDistance = d;
        }
    }
    return best;
}

// Units a "pos" goal needs go back into the middle half of its rectangle.
void CampaignPlayer::KeepInPlace() {
    for (const IGAME::MissionGoal* place : plan_.places) {
        IGAME::Tank* unit = World().FindUnitByName(place->object.c_str());
        // A unit already on its way is left alone, so it is not sent again at each look.
        if (!unit || !unit->create.commandable || unit->OrderState() != IGAME::OrderIdle) continue;
        const Vector3& p = unit->GetPos();
        // A quarter is cut from each side: for x from 100 to 300 the unit may stand between 150
        // and 250, and is otherwise sent to 200.
        const float mx = (place->x2 - place->x1) * 0.25f, mz = (place->z2 - place->z1) * 0.25f;
        if (p.x > place->x1 + mx && p.x < place->x2 - mx && p.z > place->z1 + mz &&
            p.z < place->z2 - mz)
            continue;
        // A click on the ground moves whatever is selected, so it is made only once this unit
        // alone is selected.
        if (SelectUnit(unit))
            ClickGround((place->x1 + place->x2) * 0.5f, (place->z1 + place->z2) * 0.5f);
    }
}

std::string CampaignPlayer::Battlefield() const {
    std::string text;
    char line[160];
    for (const IGAME::Tank* unit : World().Tanks()) {
        if (unit->owner == 0) continue;
        text += "  ";
        text += unit->create.name.empty() ? "-" : unit->create.name.c_str();
        // The name is appended outside the fixed buffer, so a long one cannot crowd out the
        // numbers.
        std::snprintf(line, sizeof line, " (side %d) %.0f hit points at %.0f, %.0f\n", unit->owner,
                      unit->hitPoints, unit->GetPos().x, unit->GetPos().z);
        text += line;
    }
    return text;
}

// ------------------------------------------------------------ the hands

// Once the mission is decided the result menu lies over the map: a click
// meant for the map would press its buttons.
bool CampaignPlayer::Playing() const {
    return driver_.game().State() == KX::Game::kMissionRunning;
}

bool CampaignPlayer::Tap(float x, float y) {
    // Checked right before the click, since frames run by LookAt may have ended the mission. Menu
    // clicks bypass this, as they must also work outside a running mission.
    if (!Playing()) return false;
    driver_.Click(x, y);
    return true;
}

Vector3 CampaignPlayer::Project(const Vector3& world) const {
    const I3D::Vector4 p = I3D::Transform(world, driver_.game().Context().viewProjection);
    // Dividing by a negative w would mirror a point behind the camera into the view. The value 10
    // lies far outside the margin, so OnMap refuses it and no selection rectangle contains it.
    if (!(p.w > 0)) return {10, 10, -1};  // behind the camera
    return {p.x / p.w, p.y / p.w, p.z / p.w};
}

bool CampaignPlayer::OnMap(const Vector3& screen) const {
    return std::fabs(screen.x) < kScreenMargin && std::fabs(screen.y) < kScreenMargin &&
           !World().GetMinimap().Contains(screen.x, screen.y);
}

// The minimap is the world turned by the camera's yaw and scaled into the
// upper right corner; its ToWorld is inverted here and checked.
void CampaignPlayer::LookAt(float x, float z) {
    // Each click shifts the view and the next pass measures what is left. Nothing is reported on
    // failure, so callers check with OnMap where their point ended up.
    for (int attempt = 0; attempt < 3; ++attempt) {
        Vector2 seen;
        // The second component of seen is the world's z.
        if (World().GroundUnder({0, 0}, seen) && std::hypot(seen.x - x, seen.y - z) < 40) return;
        const IGAME::WorldCamera& camera = World().Camera();
        Vector3 want(x, 0, z);
        // The minimap click is aimed at where the camera should stand. If it stands at x 500, sees
        // 600 and should see 1000, it has to go to 900.
        if (World().GroundUnder({0, 0}, seen)) {
            // Where the camera stands relative to what it sees keeps.
            want.x = camera.Position().x + x - seen.x;
            want.z = camera.Position().z + z - seen.y;
        }
        const IGAME::Minimap& minimap = World().GetMinimap();
        const float theta = minimap.ViewYaw() + 3.14159265f;
        const float c = std::cos(theta), s = std::sin(theta), size = minimap.MapSize();
        // Turned and scaled, the map runs from -0.5 to 0.5 on both axes. The lines below flip that
        // onto a third by a half in screen units, so the world's origin falls in the middle of the
        // minimap.
        const float a = (want.x * c - want.z * s) / size, b = (want.x * s + want.z * c) / size;
        const float sx = IGAME::Minimap::kScreenLeft + (0.5f - a) / 3;
        const float sy = IGAME::Minimap::kScreenBottom + (0.5f - b) / 2;
        // Outside the minimap the tap would land on the battlefield and could act as an order.
        if (!minimap.Contains(sx, sy)) return;
        if (!Tap(sx, sy)) return;
    }
}

// The view holds only part of a large group: rectangles follow one another
// until every member has had the order.
bool CampaignPlayer::Order(const Group& group, const std::function<bool()>& click) {
    std::vector<IGAME::Tank*> left = group.units;
    bool any = false;
    for (int round = 0; round < 4; ++round) {
        left.erase(std::remove_if(left.begin(), left.end(), [&](auto* u) { return !Alive(u); }),
                   left.end());
        if (left.empty()) break;
        Vector3 sum(0, 0, 0);
        for (const IGAME::Tank* unit : left) sum = sum + unit->GetPos();
        const Vector3 centre = sum * (1.0f / float(left.size()));
        // Starts inside out, so xmin stays above xmax until a member is seen on screen.
        float xmin = 2, xmax = -2, ymin = 2, ymax = -2;
        // Over the middle of what is left, else over one of them.
        for (const Vector3& over : {centre, left.front()->GetPos()}) {
            LookAt(over.x, over.z);
            for (IGAME::Tank* unit : left) {
                if (!Alive(unit)) continue;
                const Vector3 s = Project(unit->GetPos());
                if (!OnMap(s)) continue;
                xmin = std::min(xmin, s.x), xmax = std::max(xmax, s.x);
                ymin = std::min(ymin, s.y), ymax = std::max(ymax, s.y);
            }
            // Both positions were copied before the first look. The second is tried only if the
            // first showed nobody and the unit it belongs to still lives.
            if (xmin <= xmax || !Alive(left.front())) break;
        }
        if (xmin > xmax) break;
        // The padding gives a lone unit a rectangle to drag rather than a point. At x 0.9 it runs
        // from 0.86 to 0.92, where the margin cuts it off.
        xmin = std::max(xmin - 0.04f, -kScreenMargin), xmax = std::min(xmax + 0.04f, kScreenMargin);
        ymin = std::max(ymin - 0.04f, -kScreenMargin), ymax = std::min(ymax + 0.04f, kScreenMargin);
        // A kept unit inside the rectangle would be sent along: one by one then.
        bool kept = false;
        for (IGAME::Tank* unit : World().Tanks()) {
            if (!Kept(unit) || !Movable(unit)) continue;
            const Vector3 s = Project(unit->GetPos());
            kept |= s.x > xmin && s.x < xmax && s.y > ymin && s.y < ymax;
        }
        if (kept) {
            for (IGAME::Tank* member : left)
                if (Alive(member) && SelectUnit(member) && click()) any = true;
            break;
        }
        // From the lower left corner, which never lies on the minimap.
        if (!Playing()) break;
        driver_.Drag({xmin, ymin}, {xmax, ymax});
        // Copied before the click, because frames pass then and the selection may change.
        std::vector<IGAME::Tank*> selected(
            World().Selection().Data(), World().Selection().Data() + World().Selection().Count());
        if (selected.empty()) break;
        if (click()) any = true;
        const size_t before = left.size();
        left.erase(std::remove_if(left.begin(), left.end(),
                                  [&](auto* u) {
                                      return std::find(selected.begin(), selected.end(), u) !=
                                             selected.end();
                                  }),
                   left.end());
        // A drag that caught none of the remaining members would likely do so again, so the rounds
        // end. If 8 of 12 were caught, the next round looks for the other 4.
        if (left.size() == before) break;
    }
    return any;
}

bool CampaignPlayer::SelectUnit(IGAME::Tank* unit) {
    // The tap may hit a neighbour or nothing, so the selection must be exactly this unit.
    return ClickUnit(unit) && World().Selection().Count() == 1 && World().Selection()[0] == unit;
}

bool CampaignPlayer::ClickUnit(IGAME::Tank* unit) {
    if (!Alive(unit)) return false;
    const Vector3 at = unit->GetPos();
    LookAt(at.x, at.z);
    // Turning the view takes frames: the unit may have died or moved, so it is checked again and
    // its position read afresh.
    if (!Alive(unit)) return false;
    const Vector3 s = Project(unit->GetPos());
    if (!OnMap(s)) return false;
    return Tap(s.x, s.y);
}

bool CampaignPlayer::ClickGround(float x, float z) {
    LookAt(x, z);
    // The terrain's height is needed, as a point taken at height 0 under a hill would project to
    // another spot on the screen.
    const Vector3 s = Project({x, World().Terrain().GetHeight(x, z), z});
    if (!OnMap(s)) return false;
    return Tap(s.x, s.y);
}

}  // namespace KorvexTest
