#include "engine/platform/d3d8_backend.h"

namespace I3D {

IDirect3D8* CreateGLDirect3D() {
    return nullptr;
}

}  // namespace I3D
