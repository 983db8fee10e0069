#pragma once
// Decides which camera the player looks through. It keeps a registry of the
// game's named cameras and a stack ordered by importance whose top is the
// active camera. A switch from one camera to another is blended by its own
// interpolation camera unless the two views differ by at least a given
// angle, in which case it is a cut. In strong wind it sways the view loaded
// into the graphics manager. The stack is part of the save data.

#include "Library/Base/Object.h"
#include "Library/Base/Singleton.h"
#include "Library/Util/SinFader.h"
#include "Library/Util/String.h"

#include <vector>

class Camera;
class InterpolationController;
class Matrix4;

class CameraManager : public Singleton<CameraManager>, public Object
{
public:
    struct CameraInfo
    {
        Camera* camera = nullptr;
        String id;
        // On the stack its priority; in the registry that of the last push.
        int importance = 0;
    };

    // Ids never written into save data.
    static constexpr const char* camerasThatDontGetSaved[] = {"CombatCamera", "SensingCamera", "FreeCamera",
                                                              "FlyCamera",    "MapCamera",     "MarketingCamera"};
    static constexpr int REGISTRY_RESERVE = 256;
    static constexpr int STACK_RESERVE = 32;
    // Stack entries read from save data beyond this are taken as corrupt.
    static constexpr int MAX_SAVED_CAMERAS = 256;

    CameraManager();
    ~CameraManager() override;

    const char* GetClassName() const override { return "CameraManager"; }

    // Registers the camera under the id (not on the stack); an id taken
    // already is reported and nothing is added.
    void AddCamera(Camera* camera, const String& id);
    // Pops it first when it is stacked, ends a switch it takes part in, then
    // forgets it; true when it was registered.
    bool RemoveCamera(Camera* camera);

    // False, with nothing changed, for a camera that is not registered.
    bool PushCameraAndSetActive(Camera* camera, bool interpolate, float time, int importance, float maxAngle,
                                float easeInTime = 0.0f, float easeOutTime = 0.0f);
    bool PushCameraAndSetActive(const String& id, bool interpolate, float time, int importance, float maxAngle);
    // Removes the topmost entry of the camera; when it was on top, the new top
    // becomes active.
    void PopCamera(Camera* camera, bool interpolate, float time, float maxAngle, float easeInTime = 0.0f,
                   float easeOutTime = 0.0f);

    // With false the interpolation camera while a switch runs; else the top
    // of the stack; null for an empty stack.
    Camera* GetActiveCamera(bool ignoreSwitch) const;
    int GetActiveCameraImportance() const;
    Camera* GetCameraBelowActiveCamera() const;
    bool IsCameraOnStack(const Camera* camera) const;
    // On the stack, or the source or target of the running switch.
    bool IsCameraCurrentlyUsed(const Camera* camera) const;
    // The blend's controller while a switch runs, else null.
    InterpolationController* GetAnimationController() const;
    // Degrees between the two cameras' viewing directions.
    static float CalculateViewingAngle(const Camera* a, const Camera* b);

    // Each frame: advances a switch, updates the active camera and loads its
    // matrices into the graphics manager.
    void Update(float deltaTime);

    // Level exit: no switch, registry and stack empty, no sway.
    void Reset();
    void ResetStack();
    void AddToGlobalCast();

    void Serialize(Serializer* serializer, const char* name) override;
    void SerializeSaveData(Serializer* serializer, const char* name) override;
    bool IsUsingSaveData() const override { return true; }

    // Appends the stack entries, bottom to top, whose id may be saved.
    void FilterCameraStackForSaving(std::vector<CameraInfo>& out) const;

    // For the game and tests.
    const std::vector<CameraInfo>& GetCameraStack() const { return cameraStack; }
    size_t GetCameraCount() const { return cameras.size(); }
    // The id a camera is registered under; "" if none.
    const char* GetCameraId(const Camera* camera) const;
    Camera* GetCamera(const String& id) const;
    bool IsAnimating() const { return isAnimating; }
    Camera* GetInterpolationCamera() const { return animatedCamera; }
    // The current sway amplitude, and whether the sway rests until the wind drops.
    float GetWindSway() const { return windAffecionFader.GetValue(); }
    bool HasBeenBlownAway() const { return hasBeenBlownAway; }

    // Set and cleared directly by other systems (a visual-effects script
    // command, the climbing mini-game).
    bool cameraAffectedByWind = false;

private:
    bool PushEntry(size_t registryIndex, bool interpolate, float time, int importance, float maxAngle,
                   float easeInTime, float easeOutTime);
    void Activate(Camera* previous, Camera* next, bool interpolate, float time, float maxAngle, float easeInTime,
                  float easeOutTime);
    void EndSwitch();
    // Sways the copy of the active view in strong wind.
    void ApplyWind(Matrix4& view, const Camera& active);
    static void UpdateWithElement(Camera* camera, float deltaTime);

    std::vector<CameraInfo> cameras;
    std::vector<CameraInfo> cameraStack;
    bool isAnimating = false;
    InterpolationController* animationController;
    Camera* animatedCamera;
    Camera* targetCamera = nullptr;
    Camera* sourceCamera = nullptr;
    bool hasBeenBlownAway = false;
    SinFader windAffecionFader;
};
