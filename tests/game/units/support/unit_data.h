#pragma once
// The unit and projectile types the unit tests fight with.

namespace korvex_test {

enum TestType {
    kDropped = 0,   // what airplanes drop
    kTank = 1,      // turret, shoots shell 1, range 100
    kBuilding = 2,  // cannot move or shoot
    kShip = 3,
    kPlane = 4,     // airplane, max turn speed 1
    kSlowTurn = 5,  // max turn speed 0.5, no turret
    kBurster = 6,   // bursts of 3, 0.1 s apart
    kNoAi = 7,
    kNoModel = 8,
    kDusty = 9,        // raises dust effect 21
    kStiffPlane = 10,  // airplane that cannot turn
};

enum TestShell {
    kShell = 1,     // 100 units/s, shot delay 2, 30 damage, effects 11-14
    kSplitter = 2,  // splits into five of type 3 within 50 of the target
    kSplinter = 3,
    kSelfSplit = 4,  // splits into itself
    kHighShell = 5,  // high arc
    kQuiet = 6,      // no feedback on hits and misses
};

inline constexpr const char* kTanksIni =
    "[drop]\nID=0\nModel=drop.x\nSize=3\nHitPoints=20\nCanShoot=false\n"
    "[tank]\nID=1\nModel=tank.x\nTurretModel=turret.x\nHasTurret=true\nSize=5\nHitPoints=100\n"
    "ShootRange=100\nProjectile=1\nExplodeSound=boom.wav\nTurretPitchY=1\n"
    "ProjectileSpawnPosZ=2\n"
    "[building]\nID=2\nModel=house.x\nSize=5\nHitPoints=100\nCanMove=false\nCanShoot=false\n"
    "[ship]\nID=3\nModel=ship.x\nSize=8\nHitPoints=100\nIsShip=true\nCanShoot=false\n"
    "[plane]\nID=4\nModel=plane.x\nSize=4\nHitPoints=50\nIsAirplane=true\nMaxTurnSpeed=1\n"
    "CanShoot=false\nDustPFX=22\n"
    "[slow]\nID=5\nModel=slow.x\nSize=5\nHitPoints=100\nMaxTurnSpeed=0.5\nCanShoot=false\n"
    "[burster]\nID=6\nModel=b.x\nTurretModel=bt.x\nHasTurret=true\nSize=5\nHitPoints=100\n"
    "Projectile=1\nBurst=true\nBurstNumber=3\nBurstDelay=0.1\nBurstDisplacementX=1\n"
    "[noai]\nID=7\nModel=n.x\nSize=5\nHitPoints=100\nAI=false\nCanShoot=false\n"
    "[nomodel]\nID=8\nSize=5\nHitPoints=100\n"
    "[dusty]\nID=9\nModel=d.x\nSize=5\nHitPoints=100\nDust=true\nDustPFX=21\nCanShoot=false\n"
    "[stiff]\nID=10\nModel=p.x\nSize=4\nHitPoints=50\nIsAirplane=true\nMaxTurnSpeed=0\n"
    "CanShoot=false\n";

inline constexpr const char* kProjectilesIni =
    "[shell]\nID=1\nLaunchSpeed=100\nShotDelay=2\nHitAmount=30\nGroundHitPFX=11\n"
    "WaterHitPFX=12\nHitPFX=13\nHitPFXNum=2\nHitPFXSpread=1\nLaunchPFX=14\n"
    "[splitter]\nID=2\nLaunchSpeed=50\nShotDelay=2\nSplit=true\nSplitID=3\nSplitNum=5\n"
    "SplitDist=50\nSplitSpeed=10\nSplitPFX=15\n"
    "[splinter]\nID=3\nHitAmount=5\n"
    "[self]\nID=4\nSplit=true\nSplitID=4\nSplitNum=3\nSplitDist=50\nSplitSpeed=1\n"
    "[high]\nID=5\nLaunchSpeed=100\nShotDelay=2\nShootHigh=true\n"
    "[quiet]\nID=6\nHitFeedback=false\n";

}  // namespace korvex_test
