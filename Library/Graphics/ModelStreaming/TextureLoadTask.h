#pragma once
// One texture of a streamed model's material, loaded on the loader thread.
// The task watches its material: a material deleted while the task waits
// cancels it, and it then loads nothing.

#include "Library/Graphics/BaseMaterial.h"
#include "Library/Streaming/RequestTypes.h"
#include "Library/Streaming/SchedulerTask.h"
#include "Library/Threads/CriticalSection.h"
#include "Library/Util/String.h"

class StreamingModel;

class TextureLoadTask : public SchedulerTask, public MaterialObserver
{
public:
    // Takes the model's load parameters.
    TextureLoadTask(StreamingModel* model, BaseMaterial* material, const char* textureFile);
    ~TextureLoadTask() override;

    // Loads the texture (unless cancelled or exiting) into the material, an
    // empty slot when nothing loads; always done.
    bool Execute() override;
    bool IsCancelable() override { return true; }
    // A step waits for the global lock, which a cancelling main thread holds;
    // the material's deletion notice cancels it instead.
    bool CancelWaitsForStep() override { return false; }
    void OnDestroy(BaseMaterial* material) override;
    bool IsCanceled() const { return isCanceled; }

private:
    // Stops watching the material and forgets it.
    void HandleMaterial();

    BaseMaterial* material;
    String textureFile;
    bool isCanceled = false;
    CriticalSection lock;
    RequestPriority priority;
    int heapId;
    unsigned memOverflowAction;
};
