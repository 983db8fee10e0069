#pragma once
// Shares streamed world models by file path, tells their requesters when a
// model's data are interpreted, queues model and texture files for
// read-ahead and keeps the level's texture index.

#include "Library/Base/Singleton.h"
#include "Library/Graphics/ModelStreaming/GimgTextureInfo.h"
#include "Library/Platform/Platform.h"
#include "Library/Streaming/RequestTypes.h"
#include "Library/Threads/CriticalSection.h"
#include "Library/Util/String.h"

#include <map>
#include <mutex>
#include <set>
#include <vector>

class BaseMaterial;
class PathId;
class StreamingModel;
class StreamingModelCallback;

class StreamingModelManager : public Singleton<StreamingModelManager>
{
public:
    StreamingModelManager();
    ~StreamingModelManager() override;

    void Init() {}
    void Exit() {}
    // Loads the level's texture index (the level's name picks its folder).
    void OnLevelInit(const char* levelName);
    // Unlists every model, forgets buffers and callbacks, drops the index.
    void OnLevelExit();

    String GetDataPath(const char* name) const { return String(name); }
    int FindIndex(const StreamingModel* model) const;
    // The listed model of that file with one more reference, or null.
    StreamingModel* Find(const char* path);

    // A listed model of the path is shared (one more reference); its callback
    // runs at once if the data are already interpreted. Asynchronous loads
    // with heap id 0 queue the file and its not yet counted textures for
    // read-ahead. The caller owns one reference of the returned model; null
    // when the file has no length, cannot be opened or the load is refused.
    StreamingModel* Load(const char* name, const char* texturePath, bool async, RequestPriority priority,
                         HeapHint hint, int heapId, unsigned memOverflowAction, StreamingModelCallback* callback);
    // Forgets a model (does not delete it); null and unlisted models are ignored.
    void Unload(StreamingModel* model);

    // Queues the load of one texture of a model's material on the loader.
    void AsyncLoadTexture(StreamingModel* model, BaseMaterial* material, const char* file);

    void AddCallback(StreamingModel* model, StreamingModelCallback* callback);
    // Calls the model's callbacks in registration order, then forgets them.
    void OnMemoryInterpreted(StreamingModel* model);
    // Forgets the callback for every model; waits while the loader is
    // calling callbacks, so that it may be deleted afterwards.
    void RemoveCallback(StreamingModelCallback* callback);

    // Host additions (tests).
    unsigned GetModelCount();
    GimgTextureInfo& GetTextureInfo() { return gimgTextureInfo; }

private:
    // The read-ahead name of a texture of the model.
    static String TextureFile(const StreamingModel* model, const char* name);
    int FindIndexLocked(const char* path) const;
    // The listed model of the path with one more reference (its callback
    // registered or, once interpreted, told at once), or null.
    StreamingModel* Share(const char* path, StreamingModelCallback* callback);
    void UnloadLocked(StreamingModel* model);

    CriticalSection lock;
    // Held while callbacks run (outside `lock`, which they may take).
    std::recursive_mutex dispatchLock;
    std::vector<StreamingModel*> models;
    std::map<StreamingModel*, std::vector<StreamingModelCallback*>> modelToCallback;
    // Only the models whose load raised the texture counters lower them.
    std::set<StreamingModel*> countingModels;
    GimgTextureInfo gimgTextureInfo;
};
