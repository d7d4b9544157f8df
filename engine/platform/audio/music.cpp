/*
 * Plays music by rendering each file into the current filter graph and running it. Building a
 * graph acquires three interfaces, which are released together; Stop discards the graph with all
 * its pieces and builds another.
 */
#include "engine/platform/audio/music.h"

#include <string>

#include "engine/core/exceptions.h"
#include "engine/platform/dialogs/code_page.h"

namespace I3D {

DShow::DShow() {
    if (CoInitialize(nullptr) < 0) throw IEX::TextException("DShow::DShow: CoInitialize failed");
    BuildGraph();
}

DShow::~DShow() {
    // The graph goes before CoUninitialize, which ends the initialisation it was created under.
    ReleaseGraph();
    CoUninitialize();
}

void DShow::BuildGraph() {
    if (CoCreateFilterGraph(&graph_) < 0 || !graph_)
        throw IEX::TextException("DShow::DShow: CoCreateInstance failed");
    if (graph_->QueryInterface(&control_) < 0 || !control_) {
        // Drops the half-built graph, so that graph_ is set only when all three interfaces are.
        ReleaseGraph();
        throw IEX::TextException("DShow::DShow: QueryInterface IID_IMediaControl failed");
    }
    if (graph_->QueryInterface(&event_) < 0 || !event_) {
        ReleaseGraph();
        throw IEX::TextException("DShow::DShow: QueryInterface IID_IMediaEventEx failed");
    }
}

void DShow::ReleaseGraph() {
    if (control_) control_->Release();
    if (event_) event_->Release();
    if (graph_) graph_->Release();
    control_ = nullptr;
    event_ = nullptr;
    graph_ = nullptr;
}

void DShow::Play(const char* fileName) {
    // A Stop whose fresh graph failed leaves none; that failure was thrown.
    if (!graph_) BuildGraph();
    const std::u16string name = AnsiToUtf16(fileName ? fileName : "");
    if (graph_->RenderFile(name.c_str(), nullptr) < 0)
        throw IEX::TextException(std::string("DShow::Play: RenderFile failed: ") +
                                 (fileName ? fileName : ""));
    control_->Run();
}

void DShow::Stop() {
    // No control exists if an earlier rebuild failed; Stop then just tries to build again.
    if (control_) control_->Stop();
    ReleaseGraph();
    BuildGraph();
}

}  // namespace I3D
