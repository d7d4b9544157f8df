#pragma once
// The sound system as units and projectiles use it: one shot of a sound
// file, panned by the sounding object's horizontal screen position.

namespace IGAME {

class SoundPlayer {
  public:
    virtual ~SoundPlayer() = default;
    // Plays path with at most copies instances sounding at once; pan is the
    // screen x (-1 left .. 1 right, larger beyond the screen edges).
    virtual void PlaySound(const char* path, int copies, float pan) = 0;
};

}  // namespace IGAME
