#include "game/missions/support/news_frame.h"

#include <algorithm>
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

KorvexTest::FontSheets SheetsOf(const I3D::RenderContext& context) {
    KorvexTest::FontSheets font;
    for (int i = 0; i < 4; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "Textures\\TypeB%d_white.bmp", i + 1);
        font.sheets[i] = I3D::TextureManager::GetTexture(context, name, nullptr, 0);
    }
    return font;
}

// The glyph cell is 1.4 characters wide and starts 0.2 characters to the
// left of and below the character's box.
DrawnText StartText(const KorvexTest::DrawnGlyph& g) {
    DrawnText t;
    t.charWidth = g.width / 1.4f;
    t.charHeight = g.height / 1.4f;
    t.x = g.left + 0.2f * t.charWidth;
    t.y = g.bottom + 0.2f * t.charHeight + t.charHeight;
    return t;
}

// Glyphs of a line in pen order; a glyph that does not continue its line
// starts a new text.
void AddTexts(std::vector<KorvexTest::DrawnGlyph>& glyphs, std::vector<DrawnText>& texts) {
    std::stable_sort(glyphs.begin(), glyphs.end(), [](const auto& a, const auto& b) {
        return a.bottom != b.bottom ? a.bottom > b.bottom : a.left < b.left;
    });
    float nextX = 0, line = 0;
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const KorvexTest::DrawnGlyph& g = glyphs[i];
        if (i == 0 || g.bottom != line || std::fabs(g.left - nextX) > 0.02f)
            texts.push_back(StartText(g));
        texts.back().text += char(g.code);
        nextX = g.left + texts.back().charWidth;
        line = g.bottom;
    }
    glyphs.clear();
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

// The font draws of one text follow each other (one per sheet); anything
// else drawn in between ends the texts drawn so far.
std::vector<DrawnText> NewsStage::Texts() const {
    const KorvexTest::FontSheets font = SheetsOf(context);
    std::vector<DrawnText> texts;
    std::vector<KorvexTest::DrawnGlyph> glyphs;
    for (const I3D::HeadlessDraw& d : Draws()) {
        const int sheet = font.SheetOf(d.textures[0]);
        if (sheet < 0) {
            AddTexts(glyphs, texts);
            continue;
        }
        for (const KorvexTest::DrawnGlyph& g : KorvexTest::GlyphsOf(d, sheet)) glyphs.push_back(g);
    }
    AddTexts(glyphs, texts);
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
