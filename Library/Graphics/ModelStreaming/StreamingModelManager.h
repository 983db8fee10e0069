#pragma once
// Loads streamed world models by path. Least form until the rendering core is
// built: every load makes a new model in RESOURCE_STATE_LOAD_PENDING with a
// fresh request group and keeps the request (without a reference: a model
// released by its owner leaves the requests); nothing is read. Tests finish a
// request with Deliver, which makes the model ready and tells its callback.

#include "Library/Base/Singleton.h"
#include "Library/Debug/CallTrace.h"
#include "Library/Platform/Platform.h"
#include "Library/Streaming/RequestTypes.h"
#include "Library/Threads/CriticalSection.h"

#include <vector>

class BaseMaterial;
class StreamingModel;
class StreamingModelCallback;

class StreamingModelManager : public Singleton<StreamingModelManager>
{
public:
    struct LoadRequest
    {
        StreamingModel* model;
        StreamingModelCallback* callback;
    };

    ~StreamingModelManager() override;

    void Init() { CallTrace::Record("StreamingModelManager::Init"); }
    void Exit();
    void OnLevelInit() { CallTrace::Record("StreamingModelManager::OnLevelInit"); }
    void OnLevelExit() { CallTrace::Record("StreamingModelManager::OnLevelExit"); }

    // The caller owns the one reference of the returned model.
    StreamingModel* Load(const char* fileName, const char* texturePath, bool asynchron,
                         RequestPriority priority, HeapHint hint, int heapId, unsigned memAction,
                         StreamingModelCallback* callback);

    // Asks for one texture of a material of the model. Least form until the
    // texture-load tasks are built: the file is recorded on the model.
    void AsyncLoadTexture(StreamingModel* model, BaseMaterial* material, const char* file);

    // Host additions. The requests not yet delivered, oldest first.
    std::vector<LoadRequest> GetPendingRequests();
    // Makes the model ready and calls its callback; false when the model has
    // no pending request (a cancelled or released one).
    bool Deliver(StreamingModel* model);
    // Forgets every request.
    void ClearRequests();
    // A model being destroyed leaves the requests.
    void Forget(StreamingModel* model);
    int GetLoadCount() const { return loadCount; }

private:
    CriticalSection lock;
    std::vector<LoadRequest> pending;
    unsigned nextGroupId = 0x10000;
    int loadCount = 0;
};
