#pragma once
// A scripted player for whole campaigns on the game driver. It reads the
// battlefield as a player sees it (where the units are) and acts only as a
// player can: clicks on menu entries, Escape over the news, and on the map
// the world's own order operations: a dragged rectangle selects, a click on
// a unit selects it or orders an attack, a click on the ground (or on a unit
// of side 1) moves the selection, a click on the minimap moves the camera.
//
// Its plan comes from the mission's goals: units that a "destroy" goal of
// the main goal names are the objectives; units that a "pos" goal names are
// kept out of the fighting and brought back into their rectangle; when the
// main goal waits for a time, the groups stay by the unit whose loss fails
// the mission.

#include <functional>
#include <string>
#include <vector>

#include "engine/core/matrix.h"
#include "game/app/support/game_driver.h"

namespace KorvexTest {

class CampaignPlayer {
  public:
    struct Plan {
        std::vector<std::string> objectives;
        std::vector<const IGAME::MissionGoal*> places;  // "pos" goals
        std::string anchor;                             // empty: none
    };
    static Plan MakePlan(const IGAME::Mission& mission);

    explicit CampaignPlayer(GameDriver& driver) : driver_(driver) {}

    // Clicks the entry of the open menu whose command is command (or whose
    // text is text); false when the menu has none.
    bool ClickMenuEntry(const char* command, const char* text = nullptr);
    // From the start of a mission: the news skipped with Escape, the orders
    // closed with their OK button, then orders until the game leaves state
    // 2 or limit seconds of game time have passed. Returns the game time
    // the mission took.
    float PlayMission(float limit);

    // Every unit of sides 1 to 3 with its hit points and place, for the
    // message of a mission that was not won.
    std::string Battlefield() const;

    // A normalised screen point of a world point in the last drawn view.
    I3D::Vector3 Project(const I3D::Vector3& world) const;

  private:
    struct Group {
        std::vector<IGAME::Tank*> units;
        I3D::Vector3 centre;
        bool ships = false;
    };

    void Think();
    void MoveOn(const Group& group);
    void Engage(const Group& group, IGAME::Tank* target);
    const IGAME::Tank* LastTarget(const IGAME::Tank* unit) const;
    std::vector<Group> Groups() const;
    bool Alive(const IGAME::Tank* unit) const;
    bool Kept(const IGAME::Tank* unit) const;
    IGAME::Tank* ChooseTarget(const Group& group) const;
    void KeepInPlace();
    // Camera over a ground point, by clicks on the minimap.
    void LookAt(float x, float z);
    // The group becomes the selection and click gives it its order: one
    // rectangle, or a click per unit when a kept unit stands among them.
    // False when no order could be given.
    bool Order(const Group& group, const std::function<bool()>& click);
    bool SelectUnit(IGAME::Tank* unit);
    // Clicks on the unit or the ground point once it is in view.
    bool ClickUnit(IGAME::Tank* unit);
    bool ClickGround(float x, float z);
    bool OnMap(const I3D::Vector3& screen) const;
    bool Playing() const;
    // A click on the map while the mission runs.
    bool Tap(float x, float y);
    IGAME::World& World() { return driver_.world(); }
    const IGAME::World& World() const { return driver_.world(); }

    GameDriver& driver_;
    Plan plan_;
    // The target each unit was last sent at, so orders are not repeated.
    std::vector<std::pair<const IGAME::Tank*, const IGAME::Tank*>> ordered_;
};

}  // namespace KorvexTest
