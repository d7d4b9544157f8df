#pragma once
// Every data path is relative to the program's own folder, wherever the
// program was started from.

namespace I3D {

// Makes the folder of the running program the working directory; stays
// where it is when the program's path cannot be read.
void EnterProgramFolder();

}  // namespace I3D
