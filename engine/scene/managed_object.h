#pragma once
// The contract between objects placed in the world and the space managers
// that file them (the quad tree, the lookup grid). A manager keeps where it
// filed an object in the object's handle; nobody else touches that field.

namespace I3D {

class ManagedObject {
  public:
    virtual ~ManagedObject() = default;

    // The object this one stands for; objects that stand for themselves
    // return this.
    virtual void* GetOwner() = 0;
    // The address of a class-wide static word: one distinct value per class.
    virtual const void* GetKind() = 0;
    virtual void SetPos(float x, float y, float z) = 0;
    // Points at the stored x, y, z.
    virtual const float* GetPos() = 0;
    virtual void SetVisible(bool visible) = 0;
    virtual bool IsVisible() = 0;

    bool visible = false;
    // Owned by whichever space manager filed the object; empty when not filed.
    void* handle = nullptr;
};

class SpaceManagerInterface {
  public:
    virtual ~SpaceManagerInterface() = default;
    virtual void Add(ManagedObject* object) = 0;
    virtual void Remove(ManagedObject* object) = 0;
    // Called by an object on each manager that holds it after it has moved.
    virtual void Update(ManagedObject* object) = 0;

    // Removals by the hundred in a row (the effects that end in a step)
    // each wait on a chain of lines spread over memory, the object's record
    // first, then what the record points at. A caller that knows the next
    // removals asks for them ahead, stage by stage, for the same object:
    // from kRemoveStages - 1, a few removals before its turn, down to 0,
    // the nearest, each stage reading only lines the stage before asked
    // for. Asking changes nothing; a manager may ignore it.
    static constexpr int kRemoveStages = 4;
    virtual void PrefetchRemove(const ManagedObject* object, int stage) {
        (void)object;
        (void)stage;
    }
};

}  // namespace I3D
