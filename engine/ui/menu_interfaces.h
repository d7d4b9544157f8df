#pragma once
// What a menu asks of the program that shows it: somewhere to send the
// commands of clicked entries, and the texts of entries written as a key
// between "<" and ">".

namespace I3D {

class CommandInterface {
  public:
    virtual ~CommandInterface() = default;
    // The text is the menu's own copy, valid for the whole call, even when
    // the command replaces the menu that sent it.
    virtual void Command(const char* text) = 0;
};

class DataInterface {
  public:
    virtual ~DataInterface() = default;
    // The text for a key, or null (or empty) for none. The menu copies the
    // answer at once and never frees it.
    virtual const char* GetText(const char* key) = 0;
};

}  // namespace I3D
