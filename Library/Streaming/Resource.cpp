/*
 * Unregisters a dying resource from the manager and converts its path to and from an interned id.
 */
#include "Library/Streaming/Resource.h"

#include "Library/File/FileSystem.h"
#include "Library/Streaming/ResourceManager.h"

Resource::~Resource()
{
    // FreeResource erases map entries only at a reference count of zero.
    if (loadedByResourceSystem)
        ResourceManager::Instance().FreeResource(this);
}

void Resource::SetFilename(const char* path)
{
    PathDatabase* db = FileSystem::Instance().pathDB;
    // Without a database, a default id replaces any earlier one.
    filename = db ? db->GetId(path) : PathId();
}

String Resource::GetFilename() const
{
    return filename.IsEmpty() ? String() : filename.GetString();
}
