#pragma once
// Notifications from engine objects to whoever listens, without the sender
// knowing the listener's type. Delivery is a plain synchronous call; a
// listener may add listeners or re-enter the sender while it is called.

#include "engine/core/growable_array.h"

namespace IEV {

template <class T>
class EventListener {
  public:
    virtual ~EventListener() = default;
    virtual void OnEvent(T event) = 0;
};

template <class T>
class EventSender {
  public:
    // Not owned, and never removed: a listener outlives its sender or
    // ignores what it is sent.
    void AddListener(EventListener<T>* listener) { listeners.Append(listener); }

    // From the first listener on; the count is read again after each call,
    // so a listener added meanwhile receives the event too.
    void Send(T event) {
        for (int32_t i = 0; i < listeners.Count(); ++i) listeners[i]->OnEvent(event);
    }

  protected:
    I3D::GrowableArray<EventListener<T>*> listeners;
};

}  // namespace IEV
