#pragma once
// Raised by the start-up when the window cannot be made. Its report (the
// log line and the message box) is already done; the entry function only
// ends the program with -1.

namespace KX {

struct StartupAbort {};

}  // namespace KX
