/*
 * Takes and gives back the extra texture references of a sector switch. EndSwitch compares the
 * incoming sectors' file names with the outgoing sectors' textures and lists the matches; Update
 * or OnShutdown drops one reference per entry and empties the list. The lock guards that list, not
 * the two sector lists.
 */
#include "Game/World/PVSTextureSaver.h"

#include "Game/World/Sector.h"
#include "Library/File/Filename.h"
#include "Library/Graphics/Texture.h"
#include "Library/Util/String.h"

#include <set>

namespace
{

// The file name without folders, in lower case: textures match by it.
String MatchName(const char* path)
{
    // Level1/Wall.tga and Common/wall.TGA both become wall.tga, so equal names in different
    // folders count as the same texture.
    String name = Filename::GetFilenameNoPath(path != nullptr ? path : "");
    name.ToLower();
    return name;
}

} // namespace

PVSTextureSaver::~PVSTextureSaver()
{
    OnShutdown();
}

void PVSTextureSaver::EndSwitch()
{
    isInBeginEnd = false;
    std::set<String> files;
    for (Sector* sector : sectorsToLoad)
        sector->GetAdditionalResourceFiles(files, false);
    std::set<String> needed;
    for (const String& file : files)
        needed.insert(MatchName(file.c_str()));

    std::set<Texture*> textures;
    for (Sector* sector : sectorsToUnload)
        sector->GetTextures(textures);
    for (Texture* texture : textures)
    {
        if (needed.count(MatchName(texture->GetName())) == 0)
            continue;
        // Each list entry stands for exactly one reference taken here.
        texture->AddReference();
        ScopedLock<CriticalSection> guard(lock);
        referencedTextures.push_back(texture);
    }
    sectorsToUnload.clear();
}

bool PVSTextureSaver::NeedsUpdateCall() const
{
    ScopedLock<CriticalSection> guard(lock);
    return !referencedTextures.empty();
}

void PVSTextureSaver::Update()
{
    // One unfinished sector keeps all references held, and the lists stay as they are for the next
    // call.
    for (Sector* sector : sectorsToLoad)
        if (!sector->AreTexturesReady())
            return;
    {
        ScopedLock<CriticalSection> guard(lock);
        for (Texture* texture : referencedTextures)
            texture->RemoveReference();
        referencedTextures.clear();
    }
    sectorsToLoad.clear();
}

void PVSTextureSaver::OnShutdown()
{
    {
        ScopedLock<CriticalSection> guard(lock);
        for (Texture* texture : referencedTextures)
            texture->RemoveReference();
        referencedTextures.clear();
    }
    sectorsToLoad.clear();
}
