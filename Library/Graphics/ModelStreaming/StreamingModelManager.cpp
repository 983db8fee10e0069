#include "Library/Graphics/ModelStreaming/StreamingModelManager.h"

#include "Library/Graphics/ModelStreaming/StreamingModel.h"

StreamingModelManager::~StreamingModelManager() = default;

void StreamingModelManager::Exit()
{
    CallTrace::Record("StreamingModelManager::Exit");
    ClearRequests();
}

StreamingModel* StreamingModelManager::Load(const char* fileName, const char* texturePath, bool,
                                            RequestPriority priority, HeapHint, int heapId,
                                            unsigned memAction, StreamingModelCallback* callback)
{
    StreamingModel* model = new StreamingModel(fileName != nullptr ? fileName : "");
    model->texturePath = texturePath != nullptr ? texturePath : "";
    model->SetLoadingParams(priority, heapId, memAction);
    model->SetState(RESOURCE_STATE_LOAD_PENDING);
    ScopedLock<CriticalSection> guard(lock);
    model->groupId = ++nextGroupId;
    pending.push_back(LoadRequest{model, callback});
    ++loadCount;
    return model;
}

std::vector<StreamingModelManager::LoadRequest> StreamingModelManager::GetPendingRequests()
{
    ScopedLock<CriticalSection> guard(lock);
    return pending;
}

bool StreamingModelManager::Deliver(StreamingModel* model)
{
    LoadRequest request{nullptr, nullptr};
    {
        ScopedLock<CriticalSection> guard(lock);
        for (size_t i = 0; i < pending.size(); ++i)
        {
            if (pending[i].model == model)
            {
                request = pending[i];
                pending.erase(pending.begin() + static_cast<long>(i));
                break;
            }
        }
    }
    if (request.model == nullptr)
        return false;
    // Kept alive while its owner is told.
    request.model->AddReference();
    request.model->SetState(RESOURCE_STATE_READY);
    if (request.callback != nullptr)
        request.callback->OnMemoryInterpreted(request.model);
    request.model->RemoveReference();
    return true;
}

void StreamingModelManager::ClearRequests()
{
    ScopedLock<CriticalSection> guard(lock);
    pending.clear();
}

void StreamingModelManager::Forget(StreamingModel* model)
{
    ScopedLock<CriticalSection> guard(lock);
    for (size_t i = 0; i < pending.size(); ++i)
    {
        if (pending[i].model == model)
        {
            pending.erase(pending.begin() + static_cast<long>(i));
            return;
        }
    }
}

void StreamingModelManager::AsyncLoadTexture(StreamingModel* model, BaseMaterial*, const char* file)
{
    if (model != nullptr && file != nullptr)
        model->requestedTextures.push_back(String(file));
}
