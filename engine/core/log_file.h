#pragma once
// Log files: every line is appended with its own open, write and close, so
// it is on disk before the next step runs. Failing to open a log is ignored.

#include <string_view>

namespace IEX {

// Opens fileName for appending, writes text and a line feed, closes it.
void AppendLogLine(const char* fileName, std::string_view text);
// Empties (or creates) the log file.
void TruncateLog(const char* fileName);

}  // namespace IEX
