/*
 * Raises formatted texts by value and gives exception objects their message. AddPrefix appends, so
 * after "D3D: " a later "X: " reads "D3D: X: message", and it rebuilds the text what() returns.
 */
#include "engine/core/exceptions.h"

#include <cstdarg>

#include "engine/core/text_format.h"

namespace IEX {

void ThrowText(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = I3D::VFormat(format, args);
    va_end(args);
    throw TextException(std::move(text));
}

PrefixException::PrefixException(const char* message)
    : message_(message ? message : ""), full_(message_) {}

void PrefixException::AddPrefix(const char* text) {
    prefix_ += text ? text : "";
    full_ = prefix_ + message_;
}

}  // namespace IEX
