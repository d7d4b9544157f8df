/*
 * Renders WAV files into mixer voices and plays them, with one object behind the builder, control
 * and event interfaces. RenderFile opens a data file, gives its stream to a new voice and adds
 * that to the list which Run and Stop walk, so a piece has to be rendered before Run can start it.
 * The creation and query functions first consult a shared fault record, through which tests force
 * failures.
 */
#include "engine/platform/audio/dshow.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "engine/core/data_path.h"
#include "engine/platform/audio/audio_mixer.h"
#include "engine/platform/audio/wav_stream.h"
#include "engine/platform/dialogs/code_page.h"

namespace {

class FilterGraph final : public IGraphBuilder, public IMediaControl, public IMediaEvent {
  public:
    HRESULT RenderFile(const char16_t* file, const char16_t*) override {
        if (!file) return VFW_E_NOT_FOUND;
        std::FILE* opened = I3D::OpenDataFile(Utf16ToAnsi(file), "rb");
        if (!opened) return VFW_E_NOT_FOUND;
        // Converted while it plays: a long piece starts at once and holds
        // only its file's samples, never its whole converted block, and its
        // file is read straight into them.
        std::unique_ptr<Audio::WavStream> piece = Audio::WavStream::Open(opened);
        // Closed before the result is checked, so a file that cannot be decoded is not left open
        // either.
        std::fclose(opened);
        if (!piece) return VFW_E_UNSUPPORTED_STREAM;
        auto stream = std::make_unique<Stream>();
        stream->voice.SetStream(std::move(piece));
        streams_.push_back(std::move(stream));
        return NOERROR;
    }
    HRESULT QueryInterface(IMediaControl** control) override {
        if (!control) return E_NOINTERFACE;
        *control = nullptr;
        if (DirectShowFaultsForTests().failQueryControl) return E_NOINTERFACE;
        // Each successful query adds a reference that the caller gives back through the returned
        // interface; a failed one adds none.
        ++references_;
        *control = this;
        return NOERROR;
    }
    HRESULT QueryInterface(IMediaEvent** events) override {
        if (!events) return E_NOINTERFACE;
        *events = nullptr;
        if (DirectShowFaultsForTests().failQueryEvent) return E_NOINTERFACE;
        ++references_;
        *events = this;
        return NOERROR;
    }
    // Streams already started play on; new ones start now.
    HRESULT Run() override {
        // Opens the device if this is its first use. The result is ignored, so without a device
        // the graph still runs, silently.
        Audio::Available();
        for (auto& stream : streams_)
            if (!stream->started) {
                stream->voice.Start();
                stream->started = true;
            }
        return NOERROR;
    }
    HRESULT Stop() override {
        // The started flags stay set, so a later Run does not start these streams again.
        for (auto& stream : streams_) stream->voice.Stop();
        return NOERROR;
    }
    ULONG Release() override {
        // A builder queried for both other interfaces holds three references: the releases return
        // 2, then 1, and the third deletes the graph and its voices.
        if (--references_ > 0) return ULONG(references_);
        delete this;
        return 0;
    }

  private:
    struct Stream {
        Audio::Voice voice;
        bool started = false;
    };
    ~FilterGraph() override = default;

    int references_ = 1;
    std::vector<std::unique_ptr<Stream>> streams_;
};

int g_comInitialisations = 0;

}  // namespace

DirectShowFaults& DirectShowFaultsForTests() {
    static DirectShowFaults faults;
    return faults;
}

HRESULT CoInitialize(void*) {
    if (DirectShowFaultsForTests().failCoInitialize) return CO_E_INITFAILED;
    ++g_comInitialisations;
    return NOERROR;
}

void CoUninitialize() {
    if (g_comInitialisations > 0) --g_comInitialisations;
}

HRESULT CoCreateFilterGraph(IGraphBuilder** graph) {
    if (!graph) return E_NOINTERFACE;
    *graph = nullptr;
    if (DirectShowFaultsForTests().failCreate) return REGDB_E_CLASSNOTREG;
    *graph = new FilterGraph;
    return NOERROR;
}
