#pragma once
// The two ways the program reports a failure:
//  - a text exception (IEX::TextException): a plain message that every
//    step-counter handler passes on unchanged. It owns its text.
//  - an exception object of the PrefixException family, whose message
//    carries one prefix per layer of the class tree.
// TextException deliberately does not derive from std::exception, so the
// two-clause handlers ("a text passes on, anything else becomes my step
// text") can tell the kinds apart.

#include <exception>
#include <string>

namespace IEX {

class TextException {
  public:
    explicit TextException(std::string text) : text_(std::move(text)) {}
    const char* Text() const { return text_.c_str(); }
    const std::string& str() const { return text_; }

  private:
    std::string text_;
};

// Raises a formatted text exception.
[[noreturn]] void ThrowText(const char* format, ...) __attribute__((format(printf, 1, 2)));

class PrefixException : public std::exception {
  public:
    explicit PrefixException(const char* message);
    PrefixException(const PrefixException&) = default;
    PrefixException& operator=(const PrefixException&) = default;
    ~PrefixException() override = default;

    const char* what() const noexcept override { return full_.c_str(); }
    void AddPrefix(const char* text);
    const std::string& Message() const { return message_; }
    const std::string& Prefix() const { return prefix_; }

  private:
    std::string prefix_;
    std::string message_;
    std::string full_;
};

}  // namespace IEX

namespace I3D {

class D3DException : public IEX::PrefixException {
  public:
    explicit D3DException(const char* message) : PrefixException(message) { AddPrefix("D3D: "); }
    explicit D3DException(const std::string& message) : D3DException(message.c_str()) {}
};

}  // namespace I3D
