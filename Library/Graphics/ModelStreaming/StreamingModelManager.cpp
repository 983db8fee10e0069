/*
 * Keeps the list of loaded models and hands a listed one out again, with a further reference, when
 * the same path is loaded a second time. Load first tries Share, then either queues an
 * asynchronous read or reads the file on the calling thread; both ways end in OnMemoryInterpreted,
 * which tells the callbacks registered for that model. The list, the callback map and the texture
 * use counts are guarded by one lock, which several methods take again while already holding it,
 * so it must stay re-entrant. A second lock, for dispatching, is taken before the first one, not
 * after it.
 */
#include "Library/Graphics/ModelStreaming/StreamingModelManager.h"

#include "Library/Debug/Debug.h"
#include "Library/File/File.h"
#include "Library/File/FileBuffer.h"
#include "Library/File/FileSystem.h"
#include "Library/Graphics/ModelStreaming/StreamingModel.h"
#include "Library/Graphics/ModelStreaming/TextureLoadTask.h"
#include "Library/Graphics/TextureManager.h"
#include "Library/Streaming/ResourceManager.h"
#include "Library/Threads/GlobalSyncPoint.h"

StreamingModelManager::StreamingModelManager()
{
    // Room for 256 models before the list has to reallocate; it is not a limit.
    models.reserve(256);
}

StreamingModelManager::~StreamingModelManager() = default;

void StreamingModelManager::OnLevelInit(const char* levelName)
{
    // A null level name becomes an empty folder name in the path.
    const String path = String::Create("<PP>\\%s\\Meshes\\gimgtimg.str", levelName != nullptr ? levelName : "");
    ScopedLock<CriticalSection> guard(lock);
    gimgTextureInfo.Load(path.c_str());
}

void StreamingModelManager::OnLevelExit()
{
    ScopedLock<CriticalSection> guard(lock);
    // Each pass removes the front model, so the loop ends. It has to run before the texture info
    // is unloaded, because unlisting a model still looks up and lowers its use counts there.
    while (!models.empty())
        UnloadLocked(models.front());
    modelToCallback.clear();
    gimgTextureInfo.Unload();
}

// Compares pointers and takes no lock itself; the caller must hold it. Returns -1 for an unlisted
// model.
int StreamingModelManager::FindIndex(const StreamingModel* model) const
{
    for (size_t i = 0; i < models.size(); ++i)
        if (models[i] == model)
            return static_cast<int>(i);
    return -1;
}

// The path must have the form GetDataPath gives, as that is what Load stores in the model; upper
// and lower case are treated alike.
int StreamingModelManager::FindIndexLocked(const char* path) const
{
    for (size_t i = 0; i < models.size(); ++i)
        if (models[i]->GetModelFileName().CompareNoCase(path) == 0)
            return static_cast<int>(i);
    return -1;
}

StreamingModel* StreamingModelManager::Find(const char* path)
{
    ScopedLock<CriticalSection> guard(lock);
    const int index = FindIndexLocked(path);
    if (index < 0)
        return nullptr;
    // The reference is added before the lock is let go, and the caller has to release it.
    models[static_cast<size_t>(index)]->AddReference();
    return models[static_cast<size_t>(index)];
}

// No separator is put between path and name, so a texture path "Tex\" and the name "wall" give
// "Tex\wall.timg". Load and UnloadLocked both build the key here, so what one adds to the file
// buffer the other can remove.
String StreamingModelManager::TextureFile(const StreamingModel* model, const char* name)
{
    const String file = String::Create("%s%s.timg", model->texturePath.c_str(), name);
    return TextureManager::Instance().GetDataPath(file.c_str());
}

StreamingModel* StreamingModelManager::Share(const char* path, StreamingModelCallback* callback)
{
    StreamingModel* shared = nullptr;
    {
        ScopedLock<CriticalSection> guard(lock);
        const int index = FindIndexLocked(path);
        if (index < 0)
            return nullptr;
        shared = models[static_cast<size_t>(index)];
        shared->AddReference();
        // Read under the lock the notice takes: the callback is either
        // registered before the notice or told here.
        if (shared->GetState() != RESOURCE_STATE_READY)
        {
            AddCallback(shared, callback);
            return shared;
        }
    }
    // Already interpreted, so no later notice would come. The callback runs on the calling thread,
    // before Load returns and with the list lock released.
    if (callback != nullptr)
        callback->OnMemoryInterpreted(shared);
    return shared;
}

StreamingModel* StreamingModelManager::Load(const char* name, const char* texturePath, bool async,
                                            RequestPriority priority, HeapHint hint, int heapId,
                                            unsigned memOverflowAction, StreamingModelCallback* callback)
{
    if (name == nullptr || *name == 0)
        return nullptr;
    const String path = GetDataPath(name);
    if (StreamingModel* shared = Share(path.c_str(), callback))
        return shared;
    FileSystem& fileSystem = FileSystem::Instance();
    // A length of 0 counts as failure, so a missing and an empty file end the same way: null is
    // returned and the callback is not told.
    const unsigned size = fileSystem.FileLength(name, false);
    if (size == 0)
    {
        if (async)
            Error("Failed to detect filesize of model '%s'\n", name);
        else
            Warning("Failed to detect filesize of model '%s'\n", name);
        return nullptr;
    }
    // Asynchronous loads read into a block of whole 32-byte units.
    StreamingModel* model =
        new StreamingModel(path.c_str(), async ? (size + 31u) & ~31u : size, texturePath, true);
    // A file of 100 bytes gets a block of (100 + 31) & ~31 = 128 bytes when loaded asynchronously,
    // so the true length is passed on separately.
    model->SetImageLength(size);
    model->memOverflowAction = static_cast<int>(memOverflowAction);
    model->SetLoadingParams(priority, heapId, memOverflowAction);

    if (async)
    {
        {
            ScopedLock<CriticalSection> guard(lock);
            if (heapId == 0)
            {
                FileBuffer::Instance().Add(name);
                std::vector<const char*> names;
                std::vector<unsigned short*> slots;
                gimgTextureInfo.GetTextures(name, names, slots);
                for (size_t i = 0; i < names.size(); ++i)
                {
                    // A slot counts the models using one texture file. The first user (0 to 1)
                    // adds the file to the buffer, a second only raises the count to 2; the count
                    // stops at 0xFFFF instead of wrapping to 0.
                    if (*slots[i] == 0)
                        FileBuffer::Instance().Add(TextureFile(model, names[i]).c_str());
                    if (*slots[i] != 0xFFFF)
                        ++*slots[i];
                }
                // Remembers that this model raised the counts, so that unlisting lowers them for
                // it alone and not for synchronous loads or other heaps.
                countingModels.insert(model);
            }
            // Registered and listed before the request goes out, since the loader thread may
            // finish before LoadResourceData returns.
            AddCallback(model, callback);
            models.push_back(model);
        }
        Resource* resource = model;
        const unsigned group = ResourceManager::Instance().LoadResourceData(resource, path.c_str(), priority, hint,
                                                                            heapId);
        if (resource == nullptr || group == 0)
        {
            // Refused: unlisted and gone before the caller hears of it.
            Unload(model);
            if (resource != nullptr)
                model->RemoveReference();
            return nullptr;
        }
        model->groupId = group;
        return model;
    }

    File* file = fileSystem.OpenRead(name);
    if (file == nullptr)
    {
        // Nothing has been registered or listed yet, so deleting the model is all the cleanup
        // needed.
        Error("Failed to open model file '%s'\n", name);
        delete model;
        return nullptr;
    }
    {
        ScopedLock<CriticalSection> guard(lock);
        AddCallback(model, callback);
        models.push_back(model);
    }
    // The block when a resource heap has room, else a buffer of the model.
    // The block is pinned only inside the safe state: a defragmentation step,
    // which runs in it, waits for pins.
    GlobalSyncPoint::AcquireSafeState();
    const bool inBlock = ResourceManager::Instance().AllocHeapMemory(model, hint, heapId);
    unsigned char* buffer = inBlock ? model->MovableMemory::Lock() : model->AllocateImage(size);
    const unsigned read = file->Read(buffer, size);
    fileSystem.Close(file);
    model->SetFilename(path.c_str());
    // A short read is passed on as size 0. The callbacks still get their notice and the caller
    // still receives a model, not null.
    if (read != size)
    {
        Error("Failed to read model file '%s'\n", name);
        model->OnDataLoaded(buffer, 0);
    }
    else
    {
        model->OnDataLoaded(buffer, size);
    }
    model->SetState(RESOURCE_STATE_READY);
    // Unpinned only after interpretation, which needs the address to hold still, and before the
    // safe state is given up.
    if (inBlock)
        model->MovableMemory::Unlock();
    GlobalSyncPoint::ReleaseSafeState();
    return model;
}

void StreamingModelManager::Unload(StreamingModel* model)
{
    ScopedLock<CriticalSection> guard(lock);
    UnloadLocked(model);
}

// Does nothing for null or an unlisted model, so a repeated call is harmless while the model
// lives. It neither releases a reference nor deletes the model.
void StreamingModelManager::UnloadLocked(StreamingModel* model)
{
    const int index = model != nullptr ? FindIndex(model) : -1;
    if (index < 0)
        return;
    const String& name = model->GetModelFileName();
    FileBuffer::Instance().Remove(name.c_str());
    if (countingModels.erase(model) != 0)
    {
        std::vector<const char*> names;
        std::vector<unsigned short*> slots;
        gimgTextureInfo.GetTextures(name.c_str(), names, slots);
        for (size_t i = 0; i < names.size(); ++i)
        {
            if (*slots[i] == 0)
                continue;
            if (--*slots[i] == 0)
                FileBuffer::Instance().Remove(TextureFile(model, names[i]).c_str());
        }
    }
    // The last model fills the gap, so the order changes: removing A from A, B, C leaves C, B.
    models[static_cast<size_t>(index)] = models.back();
    models.pop_back();
    modelToCallback.erase(model);
}

void StreamingModelManager::AsyncLoadTexture(StreamingModel* model, BaseMaterial* material, const char* file)
{
    if (model == nullptr || material == nullptr || file == nullptr)
        return;
    model->requestedTextures.push_back(String(file));
    // Every call queues a new task, even for a file asked for before.
    ResourceManager::Instance().AddTask(new TextureLoadTask(model, material, file));
}

// A callback added twice for one model is told twice.
void StreamingModelManager::AddCallback(StreamingModel* model, StreamingModelCallback* callback)
{
    if (model == nullptr || callback == nullptr)
        return;
    ScopedLock<CriticalSection> guard(lock);
    modelToCallback[model].push_back(callback);
}

void StreamingModelManager::OnMemoryInterpreted(StreamingModel* model)
{
    // Held for the whole round, so RemoveCallback on another thread waits until the callbacks have
    // returned.
    std::lock_guard<std::recursive_mutex> dispatching(dispatchLock);
    std::vector<StreamingModelCallback*> callbacks;
    {
        ScopedLock<CriticalSection> guard(lock);
        std::map<StreamingModel*, std::vector<StreamingModelCallback*>>::iterator found = modelToCallback.find(model);
        if (found == modelToCallback.end())
            return;
        // Taking the entry out means each registration is told at most once, and the list lock is
        // free while callbacks run. One added for this model during the round goes into a new
        // entry.
        callbacks.swap(found->second);
        modelToCallback.erase(found);
    }
    for (StreamingModelCallback* callback : callbacks)
        callback->OnMemoryInterpreted(model);
}

// Drops the callback from every model still waiting. After it returns, no round on another thread
// is still calling it.
void StreamingModelManager::RemoveCallback(StreamingModelCallback* callback)
{
    std::lock_guard<std::recursive_mutex> dispatching(dispatchLock);
    ScopedLock<CriticalSection> guard(lock);
    for (auto& [model, callbacks] : modelToCallback)
        std::erase(callbacks, callback);
}

unsigned StreamingModelManager::GetModelCount()
{
    ScopedLock<CriticalSection> guard(lock);
    return static_cast<unsigned>(models.size());
}
