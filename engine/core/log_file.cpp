/*
 * Appends to or empties a log, keeping no handle between calls. Binary mode writes the line feed
 * as a single byte on Windows too.
 */
#include "engine/core/log_file.h"

#include <cstdio>

#include "engine/core/data_path.h"

namespace IEX {

void AppendLogLine(const char* fileName, std::string_view text) {
    std::FILE* file = I3D::OpenDataFile(fileName, "ab");
    if (!file) return;
    std::fwrite(text.data(), 1, text.size(), file);
    std::fputc('\n', file);
    std::fclose(file);
}

void TruncateLog(const char* fileName) {
    std::FILE* file = I3D::OpenDataFile(fileName, "wb");
    if (file) std::fclose(file);
}

}  // namespace IEX
