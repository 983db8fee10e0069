#pragma once
// The textures of one kit material, found by file name in the texture
// search path ("folder;folder"), and the set of materials of a mesh (one per
// triangle group).

#include "Library/Base/NullType.h"
#include "Library/Events/Delegate.h"
#include "Library/Base/Object.h"
#include "Library/Base/Uncopyable.h"
#include "Library/Util/String.h"

#include <vector>

struct granny_material;
struct granny_texture;
class Texture;
using TextureNameDelegate = Delegate<void, String&, NullType, NullType>;

class GrannyMaterial : public Uncopyable
{
public:
    struct MaterialMap
    {
        String usage;
        Texture* texture = nullptr; // one reference held, or none
    };

    // Textures are left out when `ignoreTextures` is set or there is no path.
    GrannyMaterial(const char* texturePath, granny_material* material, bool ignoreTextures,
                   TextureNameDelegate* nameDelegate);
    ~GrannyMaterial() override;

    int GetMaterialMapCount() const { return static_cast<int>(materialMaps.size()); }
    const MaterialMap& GetMaterialMap(int index) const { return materialMaps[static_cast<size_t>(index)]; }
    const char* GetName() const { return name.c_str(); }

private:
    void ParseMaps(const char* texturePath, granny_material* material, bool ignoreTextures,
                   TextureNameDelegate* nameDelegate, std::vector<const granny_material*>& path);
    bool IsRedundantUsage(const char* usage) const;
    Texture* CreateTexture(const char* texturePath, granny_texture* texture, TextureNameDelegate* nameDelegate);
    Texture* CreateTexture(const char* texturePath, const char* fileName, TextureNameDelegate* nameDelegate);

    std::vector<MaterialMap> materialMaps;
    String name;
};

class GrannyMaterialSet : public Object, public Uncopyable
{
public:
    GrannyMaterialSet() = default;
    ~GrannyMaterialSet() override;

    void AddMaterial(GrannyMaterial* material) { materialBindings.push_back(material); }
    int GetMaterialCount() const { return static_cast<int>(materialBindings.size()); }
    GrannyMaterial* GetMaterial(int index) const
    {
        return index >= 0 && index < GetMaterialCount() ? materialBindings[static_cast<size_t>(index)] : nullptr;
    }

private:
    std::vector<GrannyMaterial*> materialBindings;
};
