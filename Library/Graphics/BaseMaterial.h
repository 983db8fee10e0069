#pragma once
// A material is the texture set of a drawable: one counted texture
// reference per stage (up to eight), and observers told when it dies (the
// render queue and texture-load tasks forget it then). Material adds a
// collection of render states that mirrors its textures.

#include "Library/Base/Uncopyable.h"
#include "Library/Graphics/RenderStates.h"
#include "Library/Util/String.h"

#include <vector>

class BaseMaterial;
class Texture;

class MaterialObserver
{
public:
    virtual ~MaterialObserver() = default;
    virtual void OnDestroy(BaseMaterial* material) = 0;
};

class BaseMaterial : public Uncopyable
{
public:
    static constexpr unsigned STAGE_COUNT = 8;

    BaseMaterial() = default;
    explicit BaseMaterial(const char* name_) : name(name_) {}
    // Tells every observer (in order), then releases every texture.
    ~BaseMaterial() override;

    // Appends the texture (next stage), taking a reference when asked.
    virtual void AddTexture(Texture* texture, bool addReference);
    // Takes a reference on the new texture when asked, stores it at the
    // index (which must exist), then releases the one that was there.
    virtual void SetTexture(unsigned index, Texture* texture, bool addReference);
    virtual RenderStatesCollection* GetRenderStates() { return nullptr; }

    void ReserveTextures(unsigned count);
    bool AllReservedTexturesAvailable() const { return textures.size() >= numReservedTextures; }
    unsigned GetTextureCount() const { return static_cast<unsigned>(textures.size()); }
    Texture* GetTexture(unsigned index) const { return textures[index]; }
    void AddObserver(MaterialObserver* observer) { observers.push_back(observer); }
    void RemoveObserver(const MaterialObserver* observer);
    // TEXTURE of stage i = texture i, null for the remaining stages up to 7.
    void ApplyTextures(RenderStatesBuffer* buffer) const;
    // True when any texture uses alpha.
    bool GetUseAlpha() const;
    const char* GetName() const { return name.c_str(); }
    void SetName(const char* name_) { name = name_; }

    std::vector<Texture*> textures;
    unsigned numReservedTextures = 0;
    String name;
    bool alphaSorting = false;
    std::vector<MaterialObserver*> observers;
};

class Material : public BaseMaterial
{
public:
    Material() { UpdateRenderStates(); }
    explicit Material(const char* name_) : BaseMaterial(name_) { UpdateRenderStates(); }

    void AddTexture(Texture* texture, bool addReference) override;
    void SetTexture(unsigned index, Texture* texture, bool addReference) override;
    RenderStatesCollection* GetRenderStates() override { return &renderStates; }
    // TEXTURE per stage in the collection; alphaSorting from its stage-0
    // ALPHA_BLENDING entry (false without one).
    void UpdateRenderStates();

    RenderStatesCollection renderStates;
};
