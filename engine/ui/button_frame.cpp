/*
 * Builds the frame as a three by three grid, pairing four cut positions each way with four texture
 * cuts, so that only the middle row and column stretch with the button.
 */
#include "engine/ui/button_frame.h"

#include <algorithm>

#include "engine/ui/screen_overlay.h"

namespace I3D {

void BuildButtonFrame(MeshBuffer<ModelVertex>& frame, float width, float height) {
    // A width of 0.04 gives corners of 0.02 and a middle column of no width; without the limit the
    // cuts would cross.
    const float cw = std::min(0.025f, width / 2), ch = std::min(0.025f, height / 2);
    const float xs[4] = {0, cw, width - cw, width};
    const float ys[4] = {0, ch, height - ch, height};
    const float us[4] = {0, 0.25f, 0.75f, 1};
    const float vs[4] = {1, 0.75f, 0.25f, 0};  // bottom row first
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            const ModelVertex ll = ScreenVertex(xs[col], ys[row], us[col], vs[row]);
            const ModelVertex lr = ScreenVertex(xs[col + 1], ys[row], us[col + 1], vs[row]);
            const ModelVertex ur = ScreenVertex(xs[col + 1], ys[row + 1], us[col + 1], vs[row + 1]);
            const ModelVertex ul = ScreenVertex(xs[col], ys[row + 1], us[col], vs[row + 1]);
            for (const ModelVertex& v : {ll, lr, ur, ur, ul, ll}) frame.vertices.Append(v);
        }
    }
}

}  // namespace I3D
