#pragma once
// Where units and projectiles get their shared models and the textures the
// models name. Both raise text exceptions when a file cannot be loaded.

namespace IGAME {

class ModelSource {
  public:
    virtual ~ModelSource() = default;
    // The shared model of path (a "Models\..." path), loaded on first use.
    virtual void* GetModel(const char* path) = 0;
    // The texture name the model names, "" for none.
    virtual const char* GetTextureName(void* model) = 0;
    // The texture of path ("Textures\" + name); null when it cannot be had.
    virtual void* GetTexture(const char* path) = 0;
};

}  // namespace IGAME
