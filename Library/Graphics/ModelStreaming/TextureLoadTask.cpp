#include "Library/Graphics/ModelStreaming/TextureLoadTask.h"

#include "Library/Graphics/ModelStreaming/StreamingModel.h"
#include "Library/Graphics/Texture.h"
#include "Library/Graphics/TextureManager.h"
#include "Library/Platform/Platform.h"
#include "Library/Threads/GlobalSyncPoint.h"

TextureLoadTask::TextureLoadTask(StreamingModel* model, BaseMaterial* material_, const char* textureFile_)
    : SchedulerTask(nullptr, false, nullptr), material(material_),
      textureFile(textureFile_ != nullptr ? textureFile_ : ""),
      priority(model != nullptr ? model->priority : REQUEST_PRIORITY_HIGH),
      heapId(model != nullptr ? model->heapId : 0), memOverflowAction(model != nullptr ? model->memAction : 0)
{
    if (material != nullptr)
        material->AddObserver(this);
}

TextureLoadTask::~TextureLoadTask()
{
    ScopedLock<CriticalSection> guard(lock);
    HandleMaterial();
}

bool TextureLoadTask::Execute()
{
    // The main thread reads the material's textures (drawing, readiness)
    // holding the global lock, and deletes materials holding it: the task
    // takes it first, then its own.
    GlobalSyncPoint::AcquireSafeState();
    {
        ScopedLock<CriticalSection> guard(lock);
        if (!isCanceled && !GlobalSyncPoint::OnExitCalled())
        {
            Texture* texture = TextureManager::Instance().Load(textureFile.c_str(), 65535, true, true, true,
                                                               priority, HEAPHINT_MEM2, heapId, memOverflowAction);
            // No texture still takes its slot, left empty, so that the
            // material's textures settle and the failure can be seen.
            if (material != nullptr)
                material->AddTexture(texture, false);
            else if (texture != nullptr)
                texture->RemoveReference(); // nobody takes the caller's reference
        }
        HandleMaterial();
    }
    GlobalSyncPoint::ReleaseSafeState();
    return true;
}

void TextureLoadTask::OnDestroy(BaseMaterial* destroyed)
{
    ScopedLock<CriticalSection> guard(lock);
    // The material is telling its observers: it is not asked to forget us.
    if (destroyed == material)
        material = nullptr;
    isCanceled = true;
}

void TextureLoadTask::HandleMaterial()
{
    if (material != nullptr)
        material->RemoveObserver(this);
    material = nullptr;
}
