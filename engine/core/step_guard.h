#pragma once
// The step-counter convention of the game's own functions: a function keeps
// a counter, sets it before each stage, and at its end a text exception
// passes on unchanged while anything else becomes a text naming the
// function and the stage ("Game::LoadMission#%d").
//
//   IEX::Stepped("Game::LoadMission#%d", [&](int& step) {
//       step = 1; ...
//       step = 2; ...
//   });

#include <string>
#include <utility>

#include "engine/core/exceptions.h"
#include "engine/core/text_format.h"

namespace IEX {

// stepFormat holds exactly one %d for the step counter.
template <class Body>
decltype(auto) Stepped(const char* stepFormat, Body&& body) {
    int step = 0;
    try {
        return std::forward<Body>(body)(step);
    } catch (const TextException&) {
        throw;
    } catch (...) {
        throw TextException(I3D::Format(stepFormat, step));
    }
}

// Functions without a counter: anything but a text becomes the fixed text.
template <class Body>
decltype(auto) Guarded(const char* fixedText, Body&& body) {
    try {
        return std::forward<Body>(body)();
    } catch (const TextException&) {
        throw;
    } catch (...) {
        throw TextException(fixedText);
    }
}

}  // namespace IEX
