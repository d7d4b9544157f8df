/*
 * Writes a 3 by 2 image with WritePng, reads it back through libpng's simplified API and compares
 * each pixel, then checks that a zero width and an unopenable path are refused.
 */
#include "engine/platform/d3d/frame_capture.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <filesystem>

namespace I3D {
namespace {

TEST(FrameCaptureTest, PngHoldsTheColoursRowByRowWithoutAlpha) {
    const uint32_t argb[6] = {0x00FF0000u, 0xFF00FF00u, 0x800000FFu,
                              0xFF123456u, 0x00000000u, 0xFFFFFFFFu};
    std::string path = (std::filesystem::temp_directory_path() /
                        ("korvex_frame_capture_" + std::to_string(::getpid()) + ".png"))
                           .string();
    ASSERT_TRUE(WritePng(path, argb, 3, 2));

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_NE(png_image_begin_read_from_file(&image, path.c_str()), 0);
    EXPECT_EQ(image.width, 3u);
    EXPECT_EQ(image.height, 2u);
    // Must come before the next assignment, which replaces the file's own format with the one
    // wanted for reading.
    EXPECT_EQ(image.format & PNG_FORMAT_FLAG_ALPHA, 0u);
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    // Row stride 0 means tightly packed rows, so pixel i starts at byte i * 3.
    ASSERT_NE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr), 0);
    for (int i = 0; i < 6; ++i) {
        // Pixel 3, 0xFF123456, reads back as bytes 12 34 56 and packs to 0x123456.
        uint32_t read = uint32_t(rgb[i * 3]) << 16 | uint32_t(rgb[i * 3 + 1]) << 8 | rgb[i * 3 + 2];
        EXPECT_EQ(read, argb[i] & 0xFFFFFFu) << i;
    }
    std::filesystem::remove(path);

    EXPECT_FALSE(WritePng(path, argb, 0, 2));
    EXPECT_FALSE(WritePng("/nonexistent-folder/x.png", argb, 3, 2));
}

}  // namespace
}  // namespace I3D
