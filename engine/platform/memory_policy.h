#pragma once
// How the process takes memory from the system.

namespace I3D {

// Large blocks (texture levels, vertex arrays of a world) are mapped on
// their own and given back when freed. The C library otherwise raises that
// threshold after the first large block is freed, so the next mission's
// textures come from the heap and stay resident after it ends: each first
// restart of a mission would leave a world's worth of memory behind.
// A few megabytes free at the top of the heap are kept for reuse: the
// renderer frees and takes back about that much every frame, and returning
// it each time cost a frame more in page faults than the drawing itself.
void SetMemoryPolicy();

// Gives the system back the pages of every free block of the heap, not only
// those at its top. Worth it after a large job that freed more than it kept
// (a mission start): the next one otherwise finds its blocks elsewhere and
// the freed pages stay resident between the blocks in use.
void ReturnFreeMemory();

}  // namespace I3D
