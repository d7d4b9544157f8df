#include "game/missions/support/news_frame.h"

#include <cmath>
#include <cstdio>
#include <fstream>

#include "engine/resources/model_cache.h"
#include "engine/resources/support/bitmap_files.h"
#include "engine/resources/texture_manager.h"
#include "engine/resources/texture_options.h"
#include "engine/ui/font.h"

namespace korvex_test {

namespace {

bool IsFontSheet(const I3D::RenderContext& context, const IDirect3DBaseTexture8* texture) {
    if (!texture) return false;
    for (int i = 1; i <= 4; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "Textures\\TypeB%d_white.bmp", i);
        if (texture == I3D::TextureManager::GetTexture(context, name, nullptr, 0)) return true;
    }
    return false;
}

bool IsGlyph(const I3D::RenderContext& context, const I3D::HeadlessDraw& d) {
    return d.indexed && d.numVertices == 4 && d.primitiveCount == 2 &&
           d.state.baseVertexIndex % 4 == 0 && IsFontSheet(context, d.textures[0]);
}

// The glyph cell is 1.4 characters wide and starts 0.2 characters to the
// left of and below the character's box.
DrawnText StartText(const I3D::HeadlessDraw& d) {
    DrawnText t;
    t.charWidth = d.state.world.m[0][0] / 1.4f;
    t.charHeight = d.state.world.m[1][1] / 1.4f;
    t.x = d.state.world.m[3][0] + 0.2f * t.charWidth;
    t.y = d.state.world.m[3][1] + 0.2f * t.charHeight + t.charHeight;
    return t;
}

std::string ReadWhole(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The shipped models and small pictures under every name the news, the
// font and the button ask for.
std::filesystem::path SmallContent(const ScratchFolder& folder) {
    const std::filesystem::path run = KORVEX_RUN_DIR;
    for (const char* model : {"Earth.x", "Earth_medium.x", "logo_velmora.x"})
        folder.Write(std::string("Models/") + model, ReadWhole(run / "Models" / model));
    folder.Write("Textures/Textures.ini", "");
    for (const char* picture : {"Earth2", "EarthClouds", "CNN", "logotexture", "israel", "Buttons",
                                "TypeB1_white", "TypeB2_white", "TypeB3_white", "TypeB4_white"})
        folder.Write(std::string("Textures/") + picture + ".bmp",
                     KorvexTest::SolidBmp24(8, 8, 0x404040));
    return folder.Path();
}

}  // namespace

NewsStage::NewsStage(bool small)
    : cwd(small ? SmallContent(folder) : std::filesystem::path(KORVEX_RUN_DIR)) {
    I3D::ModelCache::Clear();
    I3D::TextureManager::ReleaseAll();
    I3D::TextureOptions::Forget();  // read again from this stage's folder
    I3D::ReleaseFont();
    IGAME::NewsIntermission::Animation() = {};
    clock.dt = 0.1f;
    clock.now = 10.0f;
    context = device.Context();
    context.clock = &clock;
    news.Create(context);
}

NewsStage::~NewsStage() {
    I3D::ReleaseFont();
    I3D::TextureManager::ReleaseAll();
    I3D::TextureOptions::Forget();
    I3D::ModelCache::Clear();
}

void NewsStage::Frame() {
    Record().ClearLog();
    news.Render(context);
}

// Glyphs of one text follow each other; anything else drawn in between, or
// a glyph that does not continue the line, starts a new text.
std::vector<DrawnText> NewsStage::Texts() const {
    std::vector<DrawnText> texts;
    bool inText = false;
    float nextX = 0;
    for (const I3D::HeadlessDraw& d : Draws()) {
        if (!IsGlyph(context, d)) {
            inText = false;
            continue;
        }
        const char c = char(d.state.baseVertexIndex / 4);
        const float left = d.state.world.m[3][0];
        if (!inText || std::fabs(left - nextX) > 0.02f) {
            texts.push_back(StartText(d));
            inText = true;
        }
        texts.back().text += c;
        nextX = left + texts.back().charWidth;
    }
    return texts;
}

std::optional<DrawnText> NewsStage::FindText(const std::string& text) const {
    for (const DrawnText& t : Texts())
        if (t.text == text) return t;
    return std::nullopt;
}

std::vector<I3D::HeadlessDraw> NewsStage::DrawsWith(const IDirect3DBaseTexture8* texture) const {
    std::vector<I3D::HeadlessDraw> out;
    for (const I3D::HeadlessDraw& d : Draws())
        if (d.textures[0] == texture) out.push_back(d);
    return out;
}

std::vector<I3D::HeadlessDraw> NewsStage::BarDraws() const {
    std::vector<I3D::HeadlessDraw> out;
    for (const I3D::HeadlessDraw& d : Draws())
        if (d.stream == news.Bars().vertexBuffer) out.push_back(d);
    return out;
}

}  // namespace korvex_test
