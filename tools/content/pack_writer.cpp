/*
 * Encodes pictures and stores them under the root folder. The texture calls all go through
 * WriteFile, which records a file only once the stream shows no error, and then keep a copy for
 * the sheet.
 */
#include "tools/content/pack_writer.h"

#include <fstream>
#include <stdexcept>

namespace content {

void PackWriter::WriteFile(const std::string& relative, const std::string& bytes) {
    const std::filesystem::path path = root_ / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    // A failed open also leaves the stream in error, so this one test covers it.
    if (!out) throw std::runtime_error("cannot write " + path.string());
    written_.push_back(relative);
    bytes_ += bytes.size();
}

void PackWriter::WriteTexture(const std::string& name, const Image& image, bool tiles) {
    WriteFile("Textures/" + name, EncodeBmp24(image));
    sheet_.push_back({name, image, tiles});
}

void PackWriter::WriteAlpha(const std::string& name, const GreyImage& alpha) {
    WriteFile("Textures/" + name, EncodeBmp8(alpha));
    sheet_.push_back({name, FromGrey(alpha), false});
}

}  // namespace content
