#pragma once
// Writes the generated files into the run folder and remembers every
// texture for the contact sheet.

#include <filesystem>
#include <string>
#include <vector>

#include "tools/content/image.h"

namespace content {

struct SheetEntry {
    std::string name;  // file name inside Textures
    Image picture;     // the colour image, or an alpha image shown as grey
    bool tiles = false;
};

// A model as the contact sheet draws it: triangles in model coordinates
// (frame offsets applied), corners in the order the game's reader keeps.
struct SheetTriangle {
    float p[3][3];
    float uv[3][2];
};

struct SheetModel {
    std::string name;
    std::string texture;
    std::vector<SheetTriangle> triangles;
    bool open = false;  // cards and crossed quads: both sides show
};

class PackWriter {
  public:
    explicit PackWriter(std::filesystem::path root) : root_(std::move(root)) {}

    // relative uses '/' ("Sounds/cannon.wav"); folders are created.
    void WriteFile(const std::string& relative, const std::string& bytes);
    // Textures/<name>; the name keeps its spelling exactly (".bmp" included).
    void WriteTexture(const std::string& name, const Image& image, bool tiles = false);
    void WriteAlpha(const std::string& name, const GreyImage& alpha);

    void RecordModel(SheetModel model) { models_.push_back(std::move(model)); }

    const std::vector<SheetEntry>& Sheet() const { return sheet_; }
    const std::vector<SheetModel>& Models() const { return models_; }
    size_t FileCount() const { return written_.size(); }
    // Every file written, relative to the root, in writing order.
    const std::vector<std::string>& Written() const { return written_; }
    uint64_t ByteCount() const { return bytes_; }

  private:
    std::filesystem::path root_;
    std::vector<SheetEntry> sheet_;
    std::vector<SheetModel> models_;
    std::vector<std::string> written_;
    uint64_t bytes_ = 0;
};

}  // namespace content
