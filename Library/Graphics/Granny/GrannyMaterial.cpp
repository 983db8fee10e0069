/*
 * Flattens the tree of maps under a kit material into a list of usage and texture pairs, sorted so
 * that the order can serve as texture stages. The constructor walks the tree with ParseMaps, which
 * resolves each texture name through the search folders in CreateTexture. Each texture in the list
 * carries one reference, given back by the destructor.
 */
#include "Library/Graphics/Granny/GrannyMaterial.h"

#include "Console/Kits/Animation/AnimationKit.h"
#include "Library/Debug/Debug.h"
#include "Library/Graphics/Granny/Granny.h"
#include "Library/Graphics/Texture.h"
#include "Library/Graphics/TextureManager.h"
#include "Library/Util/StringTokenizer.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace {

// A null text matches nothing.
bool StartsWithNoCase(const char* text, const char* prefix)
{
    return text != nullptr && strncasecmp(text, prefix, std::strlen(prefix)) == 0;
}

// Light maps go last, so they take the last texture stages.
bool GrannyTextureSort(const GrannyMaterial::MaterialMap& a, const GrannyMaterial::MaterialMap& b)
{
    const bool lightA = StartsWithNoCase(a.usage.c_str(), "lightmap");
    const bool lightB = StartsWithNoCase(b.usage.c_str(), "lightmap");
    // When just one of the two is a light map, `a` goes first exactly if `b` is the light map.
    // Usages "lightmap", "bump" and "Texture" thus end up as "Texture", "bump", "lightmap", as
    // strcmp puts capitals first.
    if (lightA != lightB)
        return lightB;
    return std::strcmp(a.usage.c_str(), b.usage.c_str()) < 0;
}

} // namespace

GrannyMaterial::GrannyMaterial(const char* texturePath, granny_material* material, bool ignoreTextures,
                               TextureNameDelegate* nameDelegate)
    : name(GrannyGetMaterialName(material))
{
    // Without a search path the maps are still listed, only with null textures, so map counts and
    // usages stay the same.
    if (texturePath == nullptr || *texturePath == '\0')
        ignoreTextures = true;
    std::vector<const granny_material*> path;
    ParseMaps(texturePath, material, ignoreTextures, nameDelegate, path);
    // The stable sort keeps entries with equal usage in the order of the walk. Such pairs can
    // occur, because only maps with a kit texture are checked for repeats.
    if (materialMaps.size() >= 2)
        std::stable_sort(materialMaps.begin(), materialMaps.end(), GrannyTextureSort);
}

GrannyMaterial::~GrannyMaterial()
{
    for (MaterialMap& map : materialMaps)
        if (map.texture != nullptr)
            map.texture->RemoveReference();
}

bool GrannyMaterial::IsRedundantUsage(const char* usage) const
{
    for (const MaterialMap& map : materialMaps)
        if (map.usage.Compare(usage) == 0)
            return true;
    return false;
}

void GrannyMaterial::ParseMaps(const char* texturePath, granny_material* material, bool ignoreTextures,
                               TextureNameDelegate* nameDelegate, std::vector<const granny_material*>& path)
{
    // Maps that lead back to a material being walked stop there.
    if (material == nullptr || std::find(path.begin(), path.end(), material) != path.end())
        return;
    // `path` holds only the chain from the root to this material. A material that maps back to one
    // of its parents is stopped, while one shared by two branches is walked in both.
    path.push_back(material);
    const int count = GrannyGetMaterialMapCount(material);
    for (int i = 0; i < count; ++i)
    {
        granny_material* mapped = GrannyGetMaterialMapMaterial(material, i);
        const char* usage = GrannyGetMaterialMapUsage(material, i);
        if (usage == nullptr)
            usage = "";
        // Three cases are tried in turn: a kit texture, a file name in the material's extended
        // data, and otherwise a nested material whose maps join this same list.
        if (granny_texture* texture = GrannyGetMaterialTexture(mapped))
        {
            // A repeated usage ends the walk of this material's maps, not just this entry. It
            // leaves by break rather than return so that the pop_back at the end still runs.
            if (IsRedundantUsage(usage))
                break;
            MaterialMap map;
            map.usage = usage;
            map.texture = ignoreTextures ? nullptr : CreateTexture(texturePath, texture, nameDelegate);
            materialMaps.push_back(map);
            continue;
        }
        granny_variant found{};
        const bool texturedUsage = StartsWithNoCase(usage, "texture") || StartsWithNoCase(usage, "lightmap");
        if (texturedUsage && mapped != nullptr &&
            GrannyFindMatchingMember(GrannyGetMaterialExtendedType(mapped), GrannyGetMaterialExtendedObject(mapped),
                                     "fileTextureName", &found))
        {
            MaterialMap map;
            map.usage = usage;
            // A member without a string still adds its map, with no texture.
            const char* fileName = GrannyGetVariantString(&found);
            map.texture = ignoreTextures || fileName == nullptr ? nullptr
                                                                : CreateTexture(texturePath, fileName, nameDelegate);
            materialMaps.push_back(map);
        }
        else
            ParseMaps(texturePath, mapped, ignoreTextures, nameDelegate, path);
    }
    path.pop_back();
}

Texture* GrannyMaterial::CreateTexture(const char* texturePath, granny_texture* texture,
                                       TextureNameDelegate* nameDelegate)
{
    const char* fileName = GrannyGetTextureFileName(texture);
    const int images = GrannyGetTextureImageCount(texture);
    // No images is the normal case of a texture kept in its own file. A single embedded image is
    // ignored and its file name tried instead; several images, or no name, give no texture.
    if (images > 1 || fileName == nullptr)
        return nullptr;
    if (images == 1)
        Warning("Textures embedded into granny files are not supported! Trying to load texture: %s\n", fileName);
    return CreateTexture(texturePath, fileName, nameDelegate);
}

Texture* GrannyMaterial::CreateTexture(const char* texturePath, const char* fileName,
                                       TextureNameDelegate* nameDelegate)
{
    TextureManager& textures = TextureManager::Instance();
    StringTokenizer folders(texturePath, ";");
    while (folders.TokensLeft() > 0)
    {
        // Each folder starts again from the bare file name, because ConvertTexturePath overwrites
        // it with the full path. For "a;b" the first try is in a, then in b, and the first texture
        // that loads wins. The delegate may change the name after the folder has been added.
        String name = fileName;
        Granny::Instance().ConvertTexturePath(folders.GetString().c_str(), name);
        if (nameDelegate != nullptr)
            (*nameDelegate)(name);
        if (Texture* texture = textures.Load(name.c_str(), 0xFFFF, false, true, false, REQUEST_PRIORITY_HIGH,
                                             HEAPHINT_MEM2, -1, 7))
            return texture;
    }
    // In no folder: the placeholder.
    return textures.LoadMissingTexture();
}

// The set owns the materials passed to AddMaterial, so one material must not be added to two sets.
GrannyMaterialSet::~GrannyMaterialSet()
{
    for (GrannyMaterial* material : materialBindings)
        delete material;
}
