#pragma once
// Our DirectShow-like layer: a filter graph that renders WAV files and plays
// them through the process's audio mixer. Every file rendered into a graph
// becomes one stream; Run starts the streams not yet started, so a graph
// can play several pieces at once. Stop silences them all. The graph is
// shared by its three interfaces and freed when the last is released.

#include "engine/platform/audio/dsound.h"

constexpr HRESULT NOERROR = 0;
constexpr HRESULT CO_E_INITFAILED = HRESULT(0x8004000C);
constexpr HRESULT REGDB_E_CLASSNOTREG = HRESULT(0x80040154);
constexpr HRESULT E_NOINTERFACE = HRESULT(0x80004002);
constexpr HRESULT VFW_E_NOT_FOUND = HRESULT(0x80040216);
constexpr HRESULT VFW_E_UNSUPPORTED_STREAM = HRESULT(0x80040265);

class IMediaControl {
  public:
    virtual HRESULT Run() = 0;
    virtual HRESULT Stop() = 0;
    virtual ULONG Release() = 0;

  protected:
    virtual ~IMediaControl() = default;
};

// Acquired and never read.
class IMediaEvent {
  public:
    virtual ULONG Release() = 0;

  protected:
    virtual ~IMediaEvent() = default;
};

class IGraphBuilder {
  public:
    // Decodes the file (a data path, backslashes allowed) into a new stream.
    // VFW_E_NOT_FOUND when it cannot be read, VFW_E_UNSUPPORTED_STREAM when
    // it cannot be decoded. Without an audio device a readable file still
    // renders and plays silently.
    virtual HRESULT RenderFile(const char16_t* file, const char16_t* playlist) = 0;
    virtual HRESULT QueryInterface(IMediaControl** control) = 0;
    virtual HRESULT QueryInterface(IMediaEvent** events) = 0;
    virtual ULONG Release() = 0;

  protected:
    virtual ~IGraphBuilder() = default;
};

HRESULT CoInitialize(void* reserved);
void CoUninitialize();
// Stands in for creating the filter graph class as an in-process server.
HRESULT CoCreateFilterGraph(IGraphBuilder** graph);

// Faults tests can inject into the layer.
struct DirectShowFaults {
    bool failCoInitialize = false;
    bool failCreate = false;
    bool failQueryControl = false;
    bool failQueryEvent = false;
};
DirectShowFaults& DirectShowFaultsForTests();
