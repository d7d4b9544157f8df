// Units from boxes, wedges and prisms. +z is forward, y up, the origin at
// the ground contact point (the water line for ships).
//
// Turret pivots and muzzles, for the unit library (x, y, z):
//   pa_mg            ring y 1.4   trunnion (y 2.05, z 0)    muzzle (0, 2.05, 1.6)
//   pa_tank_turret   ring y 1.5   trunnion (y 1.95, z 1.0)  muzzle (0, 1.95, 4.2)
//   pa_rocket_rack   ring y 1.4   trunnion (y 2.0, z -0.6)  muzzle (0, 2.3, 1.6)
//   pa_mortar        ring y 0     trunnion (y 0.8, z -0.3)  muzzle (0, 0.8, 1.5)
//   is_mg            ring y 1.9   trunnion (y 2.5, z 0)     muzzle (0, 2.5, 1.8)
//   is_tank_turret   ring y 1.7   trunnion (y 2.2, z 1.3)   muzzle (0, 2.2, 5.2)
//   is_howitzer_gun  ring y 1.6   trunnion (y 2.3, z 0.8)   muzzle (0, 2.3, 6.0)
//   is_missile_rack  ring y 1.4   trunnion (y 1.9, z -2.0)  muzzle (0, 2.2, 1.8)
//   is_boat_gun      ring y 1.6   trunnion (y 2.0, z 0.6)   muzzle (0, 2.0, 3.6)

#include <cmath>

#include "tools/content/mesh.h"
#include "tools/content/models.h"

namespace content {
namespace {

// Shorthand for the unit atlases, which use the default grid. The projectile atlas has another
// grid, so its models call SwatchMap directly.
UVMap S(int swatch) {
    return SwatchMap(swatch);
}

void Wheel(Mesh& m, float x, float z, float r, float width) {
    const float x0 = x < 0 ? x - width * 0.5f : x - width * 0.5f;
    // Axis 0 lays the cylinder along x, starting half a width below x so that it is centred there.
    // The axle is at height r, so the wheel just touches the ground.
    Frustum(m, {x0, r, z}, width, 0, r, r, 10, S(kTrack));
}

void Wheels(Mesh& m, float halfTrack, std::initializer_list<float> zs, float r, float width) {
    // Each z is an axle with a wheel on either side; the jeep's two values give four wheels.
    for (float z : zs)
        for (float side : {-1.0f, 1.0f}) Wheel(m, side * halfTrack, z, r, width);
}

// Tracks: a box per side, chamfered at both ends.
void Tracks(Mesh& m, float inner, float outer, float height, float halfLength) {
    for (float side : {-1.0f, 1.0f}) {
        const float a = side * inner, b = side * outer;
        // Mirroring swaps the order: inner 1.5 and outer 2.3 become -1.5 and -2.3 on the left.
        // Sorting them keeps the corner order, and so the facing of the sides, the same for both
        // tracks.
        const float x0 = std::min(a, b), x1 = std::max(a, b);
        // Corners go round the bottom (back low x, back high x, front high x, front low x), then
        // round the top in the same order. Every Hexahedron here follows this. The bottom is 0.5
        // shorter at each end, so halfLength must be above 0.5; 3.4 touches the ground from -2.9
        // to 2.9.
        Hexahedron(m,
                   {Vec3{x0, 0, -halfLength + 0.5f}, Vec3{x1, 0, -halfLength + 0.5f},
                    Vec3{x1, 0, halfLength - 0.5f}, Vec3{x0, 0, halfLength - 0.5f},
                    Vec3{x0, height, -halfLength}, Vec3{x1, height, -halfLength},
                    Vec3{x1, height, halfLength}, Vec3{x0, height, halfLength}},
                   S(kTrack));
    }
}

// A hull whose top is narrower than its bottom and whose front slopes.
void Hull(Mesh& m, float halfWidth, float topHalfWidth, float y0, float y1, float back, float front,
          float frontTop, int swatch) {
    // The back stays upright while the front runs from front at y0 to frontTop at y1, as from 3.0
    // back to 1.8 on the APC. Parts that stand on the hull must start at y1.
    Hexahedron(
        m,
        {Vec3{-halfWidth, y0, back}, Vec3{halfWidth, y0, back}, Vec3{halfWidth, y0, front},
         Vec3{-halfWidth, y0, front}, Vec3{-topHalfWidth, y1, back}, Vec3{topHalfWidth, y1, back},
         Vec3{topHalfWidth, y1, frontTop}, Vec3{-topHalfWidth, y1, frontTop}},
        S(swatch));
}

// A ship's hull: flat deck at deckY, a narrower keel, a pointed bow.
void ShipHull(Mesh& m, float halfBeam, float stern, float bowStart, float bow, float deckY,
              int swatch) {
    // The hull is two solids meeting at bowStart. The keel lies 0.8 below the water line at y 0
    // and is half as wide as the deck.
    Hexahedron(
        m,
        {Vec3{-halfBeam * 0.5f, -0.8f, stern + 0.4f}, Vec3{halfBeam * 0.5f, -0.8f, stern + 0.4f},
         Vec3{halfBeam * 0.5f, -0.8f, bowStart}, Vec3{-halfBeam * 0.5f, -0.8f, bowStart},
         Vec3{-halfBeam, deckY, stern}, Vec3{halfBeam, deckY, stern},
         Vec3{halfBeam, deckY, bowStart}, Vec3{-halfBeam, deckY, bowStart}},
        S(swatch));
    // The back corners repeat the main body's front corners; change both together or a gap opens.
    // The front corners coincide in pairs, which closes the bow to an edge. Its foot is 0.8 behind
    // the deck tip: a bow of 5.0 meets the bottom at 4.2.
    Hexahedron(
        m,
        {Vec3{-halfBeam * 0.5f, -0.8f, bowStart}, Vec3{halfBeam * 0.5f, -0.8f, bowStart},
         Vec3{0, -0.2f, bow - 0.8f}, Vec3{0, -0.2f, bow - 0.8f}, Vec3{-halfBeam, deckY, bowStart},
         Vec3{halfBeam, deckY, bowStart}, Vec3{0, deckY, bow}, Vec3{0, deckY, bow}},
        S(swatch));
}

// A gun barrel along +z ending at the muzzle.
void Barrel(Mesh& m, float y, float fromZ, float toZ, float r) {
    // Axis 2 is z, and the length is the difference, so the barrel ends exactly at toZ. That value
    // must agree with the muzzle in the table above. The radius shrinks to 85 percent on the way.
    Frustum(m, {0, y, fromZ}, toZ - fromZ, 2, r, r * 0.85f, 8, S(kMetal));
}

// Starts an empty mesh tied to one atlas. Both factions and the neutral models share one swatch
// layout, so the texture name alone decides the colours.
Mesh Named(const char* texture) {
    Mesh m;
    m.texture = texture;
    return m;
}

// ---- faction A ----

Mesh PaJeep() {
    Mesh m = Named("units_pa.bmp");
    Hull(m, 1.1f, 1.0f, 0.5f, 1.2f, -1.9f, 1.9f, 1.5f, kHull);
    // Hood and rear box stand on the hull top at 1.2 and are as wide as it, 1.0 to each side.
    Box(m, {-1.0f, 1.2f, 0.3f}, {1.0f, 1.4f, 1.4f}, S(kHullDark));  // hood
    Box(m, {-1.0f, 1.2f, -1.8f}, {1.0f, 1.4f, -1.2f}, S(kHullDark));
    Box(m, {-0.95f, 1.2f, 0.1f}, {0.95f, 1.9f, 0.25f}, S(kGlass));  // windshield
    Wheels(m, 1.05f, {-1.2f, 1.25f}, 0.45f, 0.35f);
    return m;
}

// Mounted weapons are separate meshes, modelled at the height where they sit on their carrier, so
// that they can turn on their own. Their lowest y is the ring height in the table.
Mesh PaMg() {
    Mesh m = Named("units_pa.bmp");
    Frustum(m, {0, 1.4f, 0}, 0.5f, 1, 0.15f, 0.12f, 6, S(kDarkMetal));
    Box(m, {-0.15f, 1.9f, -0.4f}, {0.15f, 2.2f, 0.6f}, S(kDarkMetal));
    Box(m, {-0.45f, 1.85f, 0.35f}, {0.45f, 2.45f, 0.42f}, S(kHullDark));  // shield
    Barrel(m, 2.05f, 0.6f, 1.6f, 0.06f);
    return m;
}

Mesh PaTank() {
    Mesh m = Named("units_pa.bmp");
    // The tracks begin at 1.5 and the hull reaches 1.6 at its foot, so the two overlap and no slit
    // shows between them.
    Tracks(m, 1.5f, 2.3f, 1.0f, 3.4f);
    Hull(m, 1.6f, 1.5f, 0.4f, 1.5f, -3.2f, 3.3f, 2.4f, kHull);
    Box(m, {-1.5f, 0.9f, -3.3f}, {1.5f, 1.4f, -3.2f}, S(kHullDark));  // rear plate
    return m;
}

// The base at 1.5 equals the top of the hull in PaTank; move one and the other must follow.
Mesh PaTankTurret() {
    Mesh m = Named("units_pa.bmp");
    Hexahedron(m,
               {Vec3{-1.3f, 1.5f, -1.5f}, Vec3{1.3f, 1.5f, -1.5f}, Vec3{1.2f, 1.5f, 1.2f},
                Vec3{-1.2f, 1.5f, 1.2f}, Vec3{-1.0f, 2.3f, -1.3f}, Vec3{1.0f, 2.3f, -1.3f},
                Vec3{0.8f, 2.3f, 0.8f}, Vec3{-0.8f, 2.3f, 0.8f}},
               S(kHullAlt));
    Box(m, {-0.35f, 1.7f, 1.0f}, {0.35f, 2.2f, 1.4f}, S(kHullDark));  // mantlet
    // The barrel starts inside the mantlet, which ends at 1.4, so its rear end is hidden.
    Barrel(m, 1.95f, 1.3f, 4.2f, 0.12f);
    Frustum(m, {0.5f, 2.3f, -0.6f}, 0.25f, 1, 0.3f, 0.3f, 8, S(kHullDark));  // hatch
    return m;
}

Mesh PaTruck() {
    Mesh m = Named("units_pa.bmp");
    // The bed top at 1.4 is the ring height of the rocket rack that goes on it.
    Box(m, {-1.2f, 0.6f, -3.0f}, {1.2f, 1.4f, 1.7f}, S(kDeck));  // bed
    Hull(m, 1.2f, 1.1f, 0.6f, 2.6f, 1.8f, 3.2f, 2.9f, kHull);    // cab
    // The upright pane cuts through the sloping cab front. At its lower edge the slope is at z
    // 3.035 and the pane at 3.05, so the glass stays just in front over its whole height.
    Box(m, {-1.0f, 1.7f, 2.95f}, {1.0f, 2.4f, 3.05f}, S(kGlass));
    Wheels(m, 1.15f, {-2.2f, -1.0f, 2.4f}, 0.55f, 0.4f);
    return m;
}

Mesh PaRocketRack() {
    Mesh m = Named("units_pa.bmp");
    Box(m, {-0.8f, 1.4f, -1.0f}, {0.8f, 1.8f, 0.4f}, S(kDarkMetal));
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 3; ++col) {
            // Tubes are 0.36 thick and 0.42 apart, which leaves 0.06 between them. Columns lie at
            // x -0.42, 0 and 0.42, rows at y 2.05 and 2.47.
            const float x = (float(col) - 1) * 0.42f, y = 2.05f + float(row) * 0.42f;
            Frustum(m, {x, y, -1.4f}, 3.0f, 2, 0.18f, 0.18f, 6, S(row ? kCanvas : kHullAlt));
        }
    return m;
}

Mesh PaPit() {
    Mesh m = Named("units_pa.bmp");
    // Four sandbag walls around an open centre.
    Box(m, {-2.6f, 0, 1.9f}, {2.6f, 0.7f, 2.6f}, S(kCanvas));
    Box(m, {-2.6f, 0, -2.6f}, {2.6f, 0.7f, -1.9f}, S(kCanvas));
    // The side walls stop at 1.9, where the front and rear walls begin, so the corners are not
    // built twice.
    Box(m, {-2.6f, 0, -1.9f}, {-1.9f, 0.7f, 1.9f}, S(kCanvas));
    Box(m, {1.9f, 0, -1.9f}, {2.6f, 0.7f, 1.9f}, S(kCanvas));
    // The floor is 0.05 thick, and the mortar's base plate starts at that height.
    Box(m, {-1.9f, 0, -1.9f}, {1.9f, 0.05f, 1.9f}, S(kDeck));
    return m;
}

Mesh PaMortar() {
    Mesh m = Named("units_pa.bmp");
    Box(m, {-0.6f, 0.05f, -0.7f}, {0.6f, 0.25f, 0.1f}, S(kDarkMetal));  // base plate
    Box(m, {-0.06f, 0.25f, 0.4f}, {0.06f, 0.8f, 0.5f}, S(kMetal));      // bipod
    // The rear end of the barrel lies at the trunnion, z -0.3, so raising the mortar swings the
    // muzzle up around its foot.
    Barrel(m, 0.8f, -0.3f, 1.5f, 0.18f);
    return m;
}

Mesh PaBoat() {
    Mesh m = Named("units_pa.bmp");
    ShipHull(m, 2.0f, -4.0f, 2.5f, 5.0f, 1.4f, kHull);
    Box(m, {-1.0f, 1.4f, -2.8f}, {1.0f, 2.8f, -0.8f}, S(kWall));
    // The glass straddles the cabin front at -0.8 and so stands 0.05 proud of it. A face in the
    // same plane as the wall would flicker.
    Box(m, {-0.9f, 2.2f, -0.85f}, {0.9f, 2.6f, -0.75f}, S(kGlass));
    Box(m, {-1.1f, 2.8f, -2.9f}, {1.1f, 2.95f, -0.7f}, S(kRoof));
    return m;
}

Mesh PaHq() {
    Mesh m = Named("units_pa.bmp");
    Box(m, {-7, 0, -6}, {7, 5, 6}, S(kWall));
    Box(m, {-7.3f, 5, -6.3f}, {7.3f, 5.5f, 6.3f}, S(kRoof));
    // Door and windows are thin slabs set on the wall face at z 6, their outer side 0.1 in front
    // of it.
    Box(m, {-1.2f, 0, 6}, {1.2f, 3, 6.1f}, S(kHullDark));  // door
    for (float x : {-4.5f, 4.5f}) Box(m, {x - 1, 2.5f, 6}, {x + 1, 3.8f, 6.1f}, S(kGlass));
    Frustum(m, {4.5f, 5.5f, -3.5f}, 6, 1, 0.12f, 0.06f, 6, S(kMetal));  // antenna
    // The heaps are centred 2 to each side and 2.4 wide, which leaves a passage of 1.6 in front of
    // the door.
    for (float side : {-1.0f, 1.0f})                                    // sandbags beside the door
        Box(m, {side * 2.0f - 1.2f, 0, 7.0f}, {side * 2.0f + 1.2f, 1.0f, 8.0f}, S(kCanvas));
    return m;
}

Mesh PaNest() {
    Mesh m = Named("units_pa.bmp");
    // The nest is a plain hull from the ground up; only its back wall stays upright.
    Hull(m, 3.2f, 2.6f, 0, 1.5f, -3.2f, 3.2f, 2.6f, kCanvas);
    return m;
}

// ---- faction B ----

Mesh IsApc() {
    Mesh m = Named("units_is.bmp");
    // The roof at 1.9 carries the cupola of IsMg, which starts at the same height.
    Hull(m, 1.7f, 1.5f, 0.35f, 1.9f, -3.0f, 3.0f, 1.8f, kHull);
    Box(m, {-1.2f, 1.3f, 2.3f}, {1.2f, 1.5f, 2.5f}, S(kGlass));
    Wheels(m, 1.75f, {-2.1f, -0.7f, 0.7f, 2.1f}, 0.55f, 0.35f);
    return m;
}

Mesh IsMg() {
    Mesh m = Named("units_is.bmp");
    Frustum(m, {0, 1.9f, 0}, 0.35f, 1, 0.5f, 0.45f, 8, S(kHullDark));  // cupola
    // The gun body rests on the cupola, whose top is at 1.9 + 0.35 = 2.25.
    Box(m, {-0.18f, 2.25f, -0.5f}, {0.18f, 2.65f, 0.7f}, S(kDarkMetal));
    Barrel(m, 2.5f, 0.7f, 1.8f, 0.07f);
    return m;
}

Mesh IsTank() {
    Mesh m = Named("units_is.bmp");
    Tracks(m, 1.8f, 2.5f, 1.1f, 3.9f);
    // The top at 1.7 must equal the base of IsTankTurret. As on the other tank, the hull reaches
    // 0.1 into the tracks.
    Hull(m, 1.9f, 1.8f, 0.4f, 1.7f, -3.7f, 3.9f, 2.6f, kHull);
    Box(m, {-1.8f, 1.0f, -3.8f}, {1.8f, 1.6f, -3.7f}, S(kHullDark));
    return m;
}

Mesh IsTankTurret() {
    Mesh m = Named("units_is.bmp");
    Hexahedron(m,
               {Vec3{-1.6f, 1.7f, -2.0f}, Vec3{1.6f, 1.7f, -2.0f}, Vec3{1.4f, 1.7f, 1.5f},
                Vec3{-1.4f, 1.7f, 1.5f}, Vec3{-1.4f, 2.6f, -1.8f}, Vec3{1.4f, 2.6f, -1.8f},
                Vec3{0.7f, 2.6f, 0.9f}, Vec3{-0.7f, 2.6f, 0.9f}},
               S(kHullAlt));
    // The bustle begins at -2.0, the rear edge of the turret's base, and reaches back to -2.6.
    Box(m, {-1.2f, 1.8f, -2.6f}, {1.2f, 2.4f, -2.0f}, S(kHullDark));  // bustle
    Barrel(m, 2.2f, 1.3f, 5.2f, 0.14f);
    return m;
}

Mesh IsHowitzer() {
    Mesh m = Named("units_is.bmp");
    Tracks(m, 1.5f, 2.2f, 1.0f, 3.5f);
    // The top at 1.6 is the floor of the gun housing in IsHowitzerGun.
    Hull(m, 1.6f, 1.5f, 0.4f, 1.6f, -3.4f, 3.5f, 2.9f, kHull);
    return m;
}

Mesh IsHowitzerGun() {
    Mesh m = Named("units_is.bmp");
    Box(m, {-1.7f, 1.6f, -2.6f}, {1.7f, 2.9f, 1.0f}, S(kHullAlt));
    Box(m, {-0.4f, 2.0f, 0.9f}, {0.4f, 2.6f, 1.3f}, S(kHullDark));
    Barrel(m, 2.3f, 1.0f, 6.0f, 0.17f);
    // The brake starts at 5.4 and is 0.6 long, so it ends level with the barrel at 6.0 and the
    // muzzle point stays valid.
    Frustum(m, {0, 2.3f, 5.4f}, 0.6f, 2, 0.26f, 0.26f, 8, S(kDarkMetal));  // muzzle brake
    return m;
}

Mesh IsTruck() {
    Mesh m = Named("units_is.bmp");
    // The bed ends at 1.4, where the missile rack's foot begins.
    Box(m, {-1.2f, 0.6f, -3.0f}, {1.2f, 1.4f, 1.5f}, S(kHullDark));
    Hull(m, 1.2f, 1.1f, 0.6f, 2.5f, 1.6f, 3.1f, 2.8f, kHull);
    Box(m, {-1.0f, 1.7f, 2.85f}, {1.0f, 2.3f, 2.95f}, S(kGlass));
    Wheels(m, 1.15f, {-2.3f, -1.2f, 2.3f}, 0.55f, 0.4f);
    return m;
}

Mesh IsMissileRack() {
    Mesh m = Named("units_is.bmp");
    Box(m, {-0.5f, 1.4f, -1.2f}, {0.5f, 1.8f, 0.2f}, S(kDarkMetal));
    Box(m, {-1.0f, 1.8f, -2.4f}, {1.0f, 2.6f, 1.5f}, S(kHullAlt));
    // An end radius of 0 makes a cone. Only the two noses are built; they stick out 0.4 from the
    // front of the closed box.
    for (float x : {-0.5f, 0.5f}) Frustum(m, {x, 2.2f, 1.5f}, 0.4f, 2, 0.3f, 0.0f, 8, S(kWarning));
    return m;
}

Mesh IsBoat() {
    Mesh m = Named("units_is.bmp");
    // The deck height 1.6 is the base of both the cabin below and the separate IsBoatGun.
    ShipHull(m, 2.3f, -5.0f, 3.2f, 6.2f, 1.6f, kHull);
    Box(m, {-1.4f, 1.6f, -4.2f}, {1.4f, 3.4f, -1.2f}, S(kWall));
    Box(m, {-1.2f, 3.4f, -3.6f}, {1.2f, 4.4f, -1.6f}, S(kWall));
    Box(m, {-1.1f, 3.8f, -1.65f}, {1.1f, 4.2f, -1.55f}, S(kGlass));
    // The mast stands on the upper cabin at 4.4 and reaches 8.4; the crossbar at 7.6 is centred on
    // the same z, -2.8.
    Frustum(m, {0, 4.4f, -2.8f}, 4.0f, 1, 0.12f, 0.06f, 6, S(kMetal));  // mast
    Box(m, {-1.0f, 7.6f, -2.85f}, {1.0f, 7.75f, -2.75f}, S(kMetal));
    return m;
}

Mesh IsBoatGun() {
    Mesh m = Named("units_is.bmp");
    Hexahedron(m,
               {Vec3{-0.9f, 1.6f, -0.9f}, Vec3{0.9f, 1.6f, -0.9f}, Vec3{0.9f, 1.6f, 0.9f},
                Vec3{-0.9f, 1.6f, 0.9f}, Vec3{-0.8f, 2.4f, -0.8f}, Vec3{0.8f, 2.4f, -0.8f},
                Vec3{0.5f, 2.4f, 0.6f}, Vec3{-0.5f, 2.4f, 0.6f}},
               S(kHullAlt));
    Barrel(m, 2.0f, 0.7f, 3.6f, 0.11f);
    return m;
}

Mesh IsDepot() {
    Mesh m = Named("units_is.bmp");
    // The walls end at 4.5, where the roof starts with an overhang of 0.3. The roof's upper
    // corners meet in pairs at z 0, so its top face shrinks to the ridge line.
    Box(m, {-8, 0, -6}, {8, 4.5f, 6}, S(kWall));
    // Pitched roof: a prism whose ridge runs along x.
    Hexahedron(m,
               {Vec3{-8.3f, 4.5f, -6.3f}, Vec3{8.3f, 4.5f, -6.3f}, Vec3{8.3f, 4.5f, 6.3f},
                Vec3{-8.3f, 4.5f, 6.3f}, Vec3{-8.3f, 7.0f, 0}, Vec3{8.3f, 7.0f, 0},
                Vec3{8.3f, 7.0f, 0}, Vec3{-8.3f, 7.0f, 0}},
               S(kRoof));
    Box(m, {-3, 0, 6}, {3, 3.5f, 6.1f}, S(kHullDark));  // gate
    for (float x : {-6.5f, -5.0f}) Box(m, {x - 0.6f, 0, 7}, {x + 0.6f, 1.2f, 8.2f}, S(kDeck));
    return m;
}

Mesh IsBunker() {
    Mesh m = Named("units_is.bmp");
    // The hull top at 1.7 is 0.8 further back than the foot in front and 0.8 narrower on each
    // side.
    Hull(m, 3.5f, 2.7f, 0, 1.7f, -3.5f, 3.5f, 2.7f, kConcrete);
    // The sloping front passes z 3.08 at the slit's lower edge, so a box from 2.9 to 3.2 is
    // anchored in the wall and still shows.
    Box(m, {-1.6f, 0.9f, 2.9f}, {1.6f, 1.2f, 3.2f}, S(kDarkMetal));  // slit
    return m;
}

Mesh IsRadar() {
    Mesh m = Named("units_is.bmp");
    Box(m, {-2, 0, -2}, {2, 0.6f, 2}, S(kConcrete));
    Hexahedron(m,
               {Vec3{-1.4f, 0.6f, -1.4f}, Vec3{1.4f, 0.6f, -1.4f}, Vec3{1.4f, 0.6f, 1.4f},
                Vec3{-1.4f, 0.6f, 1.4f}, Vec3{-0.35f, 11, -0.35f}, Vec3{0.35f, 11, -0.35f},
                Vec3{0.35f, 11, 0.35f}, Vec3{-0.35f, 11, 0.35f}},
               S(kMetal));
    // The dish: a shallow frustum facing forward, and its feed.
    Frustum(m, {0, 12, -0.2f}, 0.8f, 2, 1.0f, 2.4f, 12, S(kWhite));
    // The feed starts at the dish's rim, z -0.2 + 0.8 = 0.6, and shares its centre at height 12.
    Frustum(m, {0, 12, 0.6f}, 1.0f, 2, 0.08f, 0.08f, 4, S(kDarkMetal));
    // The bracket joins the mast top at 11 to the back of the dish at z -0.2.
    Box(m, {-0.3f, 11, -0.6f}, {0.3f, 12, -0.2f}, S(kDarkMetal));
    return m;
}

// ---- neutral ----

Mesh House() {
    Mesh m = Named("units_neutral.bmp");
    Box(m, {-5, 0, -4}, {5, 4, 4}, S(kWall));
    Hexahedron(
        m,
        {Vec3{-5.4f, 4, -4.4f}, Vec3{5.4f, 4, -4.4f}, Vec3{5.4f, 4, 4.4f}, Vec3{-5.4f, 4, 4.4f},
         Vec3{-5.4f, 6.5f, 0}, Vec3{5.4f, 6.5f, 0}, Vec3{5.4f, 6.5f, 0}, Vec3{-5.4f, 6.5f, 0}},
        S(kRoof));
    // The chimney starts inside the roof, which is about 5.1 to 5.5 high here, so the slope hides
    // its foot. It ends 0.7 above the ridge.
    Box(m, {3, 4.5f, -2.5f}, {3.8f, 7.2f, -1.7f}, S(kConcrete));  // chimney
    Box(m, {-0.8f, 0, 4}, {0.8f, 2.4f, 4.08f}, S(kDeck));
    for (float x : {-3.2f, 3.2f}) {
        Box(m, {x - 0.8f, 1.8f, 4}, {x + 0.8f, 3.0f, 4.08f}, S(kGlass));
        // Box takes the low corner first, so on the rear wall the outer face at -4.08 comes before
        // the wall at -4.
        Box(m, {x - 0.8f, 1.8f, -4.08f}, {x + 0.8f, 3.0f, -4}, S(kGlass));
    }
    return m;
}

Mesh Tower() {
    Mesh m = Named("units_neutral.bmp");
    // The legs are 8.2 high and run 0.2 into the tank, which starts at 8, so no gap shows at the
    // joint.
    for (float x : {-1.8f, 1.8f})
        for (float z : {-1.8f, 1.8f}) Frustum(m, {x, 0, z}, 8.2f, 1, 0.22f, 0.18f, 6, S(kMetal));
    Frustum(m, {0, 8, 0}, 4, 1, 2.6f, 2.6f, 12, S(kPanel));
    Frustum(m, {0, 12, 0}, 1.5f, 1, 2.7f, 0.2f, 12, S(kRoof));
    return m;
}

Mesh CivTruck() {
    Mesh m = Named("units_neutral.bmp");
    // The cargo box rises to 2.6, above the cab at 2.2, and ends 0.1 short of the cab's back.
    Box(m, {-1.1f, 0.6f, -2.6f}, {1.1f, 2.6f, 1.0f}, S(kWhite));  // cargo box
    Hull(m, 1.1f, 1.0f, 0.6f, 2.2f, 1.1f, 2.6f, 2.3f, kAccent);
    Box(m, {-0.9f, 1.5f, 2.35f}, {0.9f, 2.0f, 2.45f}, S(kGlass));
    Wheels(m, 1.05f, {-1.8f, 1.8f}, 0.5f, 0.35f);
    return m;
}

// ---- projectiles (2 x 2 swatches) ----

Mesh Shell() {
    Mesh m = Named("projectiles.bmp");
    // Projectiles lie along z around their origin. The second argument of SwatchMap must match the
    // 2 x 2 grid of the projectile atlas.
    Frustum(m, {0, 0, -0.5f}, 0.8f, 2, 0.25f, 0.25f, 6, SwatchMap(0, 2));
    Frustum(m, {0, 0, 0.3f}, 0.5f, 2, 0.25f, 0.0f, 6, SwatchMap(3, 2));
    return m;
}

// Works on its own copy of the mesh and returns it with two crossed plates, which make four fins.
// Span is measured from the axis: 0.45 on a rocket of radius 0.2 leaves 0.25 showing.
Mesh Fins(Mesh m, float z, float span) {
    Box(m, {-span, -0.04f, z}, {span, 0.04f, z + 0.4f}, SwatchMap(2, 2));
    Box(m, {-0.04f, -span, z}, {0.04f, span, z + 0.4f}, SwatchMap(2, 2));
    return m;
}

Mesh Rocket() {
    Mesh m = Named("projectiles.bmp");
    Frustum(m, {0, 0, -1.0f}, 1.6f, 2, 0.2f, 0.2f, 6, SwatchMap(1, 2));
    // The tip starts where the body ends, -1.0 + 1.6 = 0.6, with the same radius, so there is no
    // step.
    Frustum(m, {0, 0, 0.6f}, 0.5f, 2, 0.2f, 0.0f, 6, SwatchMap(2, 2));
    return Fins(m, -1.0f, 0.45f);
}

Mesh Missile() {
    Mesh m = Named("projectiles.bmp");
    Frustum(m, {0, 0, -1.4f}, 2.2f, 2, 0.26f, 0.26f, 8, SwatchMap(0, 2));
    Frustum(m, {0, 0, 0.8f}, 0.7f, 2, 0.26f, 0.0f, 8, SwatchMap(2, 2));
    return Fins(m, -1.4f, 0.6f);
}

Mesh Tracer() {
    Mesh m = Named("projectiles.bmp");
    // Most of the streak lies behind the origin, 1.4 against 0.3 in front, so it trails the moving
    // point.
    Box(m, {-0.08f, -0.08f, -1.4f}, {0.08f, 0.08f, 0.3f}, SwatchMap(3, 2));
    return m;
}

// ---- airplanes (.x with a frame per part) ----

std::vector<XPart> Plane(const char* texture, float wingY, float span) {
    // Each part is modelled around its own origin and placed by the offset given at the end, so
    // wing and tail coordinates are not those of the whole plane.
    Mesh body = Named(texture), wing = Named(texture), tail = Named(texture);
    Hexahedron(body,
               {Vec3{-0.8f, -0.8f, -5.5f}, Vec3{0.8f, -0.8f, -5.5f}, Vec3{0.9f, -0.9f, 4.5f},
                Vec3{-0.9f, -0.9f, 4.5f}, Vec3{-0.4f, 0.5f, -5.5f}, Vec3{0.4f, 0.5f, -5.5f},
                Vec3{0.9f, 0.9f, 4.5f}, Vec3{-0.9f, 0.9f, 4.5f}},
               S(kHull));
    // The nose takes over at z 4.5 with radius 0.9, the half width and half height of the fuselage
    // there.
    Frustum(body, {0, 0, 4.5f}, 1.8f, 2, 0.9f, 0.2f, 8, S(kHullDark));  // nose
    Box(body, {-0.6f, 0.5f, 4.0f}, {0.6f, 0.95f, 4.6f}, S(kGlass));
    Hexahedron(wing,
               {Vec3{-span, -0.1f, -0.8f}, Vec3{span, -0.1f, -0.8f}, Vec3{span, -0.1f, 0.4f},
                Vec3{-span, -0.1f, 0.4f}, Vec3{-span, 0.12f, -0.8f}, Vec3{span, 0.12f, -0.8f},
                Vec3{span, 0.12f, 0.4f}, Vec3{-span, 0.12f, 0.4f}},
               S(kHullAlt));
    // Span counts from the middle to one tip. With 7.0 the engines hang at 2.8 to each side, their
    // tops at the wing's y 0 in front.
    for (float x : {-span * 0.4f, span * 0.4f})
        Frustum(wing, {x, -0.35f, -0.6f}, 2.2f, 2, 0.35f, 0.3f, 8, S(kDarkMetal));  // engines
    Box(tail, {-3.0f, -0.06f, -0.8f}, {3.0f, 0.06f, 0.2f}, S(kHullAlt));
    Hexahedron(tail,
               {Vec3{-0.08f, 0, -1.0f}, Vec3{0.08f, 0, -1.0f}, Vec3{0.08f, 0, 0.4f},
                Vec3{-0.08f, 0, 0.4f}, Vec3{-0.08f, 2.4f, -1.2f}, Vec3{0.08f, 2.4f, -1.2f},
                Vec3{0.08f, 2.4f, -0.4f}, Vec3{-0.08f, 2.4f, -0.4f}},
               S(kAccent));
    // Frame name, offset, mesh. The tail's offset of -5.0 puts its fin near the fuselage end at
    // -5.5.
    return {{"Fuselage", {0, 0, 0}, body},
            {"Wing", {0, wingY, 0.8f}, wing},
            {"Tail", {0, 0.3f, -5.0f}, tail}};
}

}  // namespace

// Pairs each file name with the function that builds its mesh. A new model needs a builder without
// arguments and a row here; a builder with no row is never written.
void WriteUnitModels(PackWriter& pack) {
    const struct {
        const char* name;
        Mesh (*make)();
    } models[] = {
        {"pa_jeep.kxm", PaJeep},
        {"pa_mg.kxm", PaMg},
        {"pa_tank.kxm", PaTank},
        {"pa_tank_turret.kxm", PaTankTurret},
        {"pa_truck.kxm", PaTruck},
        {"pa_rocket_rack.kxm", PaRocketRack},
        {"pa_pit.kxm", PaPit},
        {"pa_mortar.kxm", PaMortar},
        {"pa_boat.kxm", PaBoat},
        {"pa_hq.kxm", PaHq},
        {"pa_nest.kxm", PaNest},
        {"is_apc.kxm", IsApc},
        {"is_mg.kxm", IsMg},
        {"is_tank.kxm", IsTank},
        {"is_tank_turret.kxm", IsTankTurret},
        {"is_howitzer.kxm", IsHowitzer},
        {"is_howitzer_gun.kxm", IsHowitzerGun},
        {"is_truck.kxm", IsTruck},
        {"is_missile_rack.kxm", IsMissileRack},
        {"is_boat.kxm", IsBoat},
        {"is_boat_gun.kxm", IsBoatGun},
        {"is_depot.kxm", IsDepot},
        {"is_bunker.kxm", IsBunker},
        {"is_radar.kxm", IsRadar},
        {"house.kxm", House},
        {"tower.kxm", Tower},
        {"civ_truck.kxm", CivTruck},
        {"shell.kxm", Shell},
        {"rocket.kxm", Rocket},
        {"missile.kxm", Missile},
        {"tracer.kxm", Tracer},
    };
    // Each mesh is built, written and dropped before the next one.
    for (const auto& model : models) WriteKxm(pack, model.name, model.make());
    // Planes go out as .x files because they have several parts. A wing height of -0.5 gives a low
    // wing, 0.7 a high one.
    WriteX(pack, "pa_plane.x", "TransportA", Plane("units_pa.bmp", -0.5f, 7.0f));
    WriteX(pack, "is_plane.x", "TransportB", Plane("units_is.bmp", 0.7f, 7.5f));
}

}  // namespace content
