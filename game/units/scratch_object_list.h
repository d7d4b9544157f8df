#pragma once
// A query result list borrowed for the length of one scope. Units query
// the grid several times per step each, and a fresh list would grow its
// block from nothing (and free it) every time; borrowed lists keep their
// blocks. A borrow inside another borrow gets a list of its own.

#include "game/units/spawn_interface.h"

namespace IGAME {

class ScratchObjectList {
  public:
    // The list is empty when borrowed.
    ScratchObjectList();
    ~ScratchObjectList();
    ScratchObjectList(const ScratchObjectList&) = delete;
    ScratchObjectList& operator=(const ScratchObjectList&) = delete;

    ObjectList& operator*() { return *list_; }

  private:
    ObjectList* list_;
};

}  // namespace IGAME
