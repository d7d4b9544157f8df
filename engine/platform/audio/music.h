#pragma once
// The music player: WAV files played once through a filter graph. A graph
// renders the files given to Play and keeps them; Stop silences them and
// starts over with a fresh graph, so two Play calls without a Stop sound
// together.

#include "engine/platform/audio/dshow.h"

namespace I3D {

class DShow {
  public:
    // Builds the first graph. Touches no audio device: the device opens
    // when the first piece is played.
    DShow();
    ~DShow();
    DShow(const DShow&) = delete;
    DShow& operator=(const DShow&) = delete;

    // Starts the file (a data path such as "Music\Song 1.wav"). A file that
    // cannot be read or decoded throws "DShow::Play: RenderFile failed: "
    // followed by the file's name.
    void Play(const char* fileName);
    void Stop();

  private:
    void BuildGraph();
    void ReleaseGraph();

    IGraphBuilder* graph_ = nullptr;
    IMediaControl* control_ = nullptr;
    IMediaEvent* event_ = nullptr;
};

}  // namespace I3D
