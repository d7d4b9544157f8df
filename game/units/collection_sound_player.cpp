/*
 * Passes sound requests to the shared collection; a null result plays nothing.
 */
#include "game/units/collection_sound_player.h"

namespace IGAME {

void CollectionSoundPlayer::PlaySound(const char* path, int copies, float pan) {
    if (I3D::DSSound* sound = sounds_.Get(path, copies)) sound->Play(pan);
}

}  // namespace IGAME
