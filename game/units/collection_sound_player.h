#pragma once
// Units and projectiles sound through the game's sound collection: each
// file is loaded on its first use with the number of copies asked for.

#include "engine/platform/audio/sound.h"
#include "game/units/sound_player.h"

namespace IGAME {

class CollectionSoundPlayer : public SoundPlayer {
  public:
    explicit CollectionSoundPlayer(I3D::SoundCollection& sounds) : sounds_(sounds) {}
    // A file that cannot be loaded raises the loader's text exception.
    void PlaySound(const char* path, int copies, float pan) override;

  private:
    I3D::SoundCollection& sounds_;
};

}  // namespace IGAME
