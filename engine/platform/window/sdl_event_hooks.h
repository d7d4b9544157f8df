#pragma once
// Lets platform code (the mouse devices) see every display event before the
// window layer turns it into window messages. Observers run on the thread
// that pumps messages, inside PeekMessage or PumpPlatformEvents, in the
// order they were added.

union SDL_Event;

namespace I3D {

using SdlEventObserver = void (*)(const SDL_Event& event, void* context);

// Returns an id for RemoveSdlEventObserver.
int AddSdlEventObserver(SdlEventObserver observer, void* context);
void RemoveSdlEventObserver(int id);

// Starts the display's video side if it is not running yet (for code that
// reads the mouse before any window exists). False without a display.
bool StartPlatformVideo();

}  // namespace I3D
