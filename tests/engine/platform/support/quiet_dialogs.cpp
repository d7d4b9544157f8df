// Platform tests never wait for a user: every message box and dialog they
// raise answers at once and writes its text to standard error.
#include "engine/platform/dialogs/win_dialogs.h"

namespace {

const bool kQuietDialogs = [] {
    I3D::SetDialogsInteractive(false);
    return true;
}();

}  // namespace
