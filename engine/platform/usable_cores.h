#pragma once
// How many processors this process may run on: the cores it is allowed,
// not all the machine has, so work split across threads does not ask for
// more than a pinned or container-limited process gets.

namespace I3D {

int UsableCores();

}  // namespace I3D
