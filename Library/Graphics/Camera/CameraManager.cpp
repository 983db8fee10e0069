/*
 * Keeps a registry of cameras by id and a stack ordered by importance, whose top is the view. A
 * camera must be registered before it can be pushed. A push that lands on top, or a pop that
 * uncovers another camera, goes through Activate, which either cuts or starts a switch. While a
 * switch runs, an interpolation camera stands in for the top. Update advances the active camera
 * and both ends of a switch, then loads the active matrices, with wind sway if enabled. Registered
 * cameras belong to others, who must remove them before deleting them.
 */
#include "Library/Graphics/Camera/CameraManager.h"

#include "Library/Debug/Cheats.h"
#include "Library/Debug/Debug.h"
#include "Library/Debug/RunAccount.h"
#include "Library/GameElements/CameraElement.h"
#include "Library/Graphics/Camera/Camera.h"
#include "Library/Graphics/Camera/CameraSurroundings.h"
#include "Library/Graphics/Camera/InterpolationController.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Main/Cast.h"
#include "Library/Main/CastManager.h"
#include "Library/Main/Serializer.h"
#include "Library/Main/SerializerUtil.h"
#include "Library/Math/Math.h"
#include "Library/Math/Random.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{

// The debug switch that prints the stack every frame.
constexpr int CHEAT_PRINT_CAMERA_STACK = 50;

float RandomUnit()
{
    return Random::Unit();
}

} // namespace

CameraManager::CameraManager()
    : animationController(new InterpolationController()), animatedCamera(new Camera())
{
    cameras.reserve(REGISTRY_RESERVE);
    cameraStack.reserve(STACK_RESERVE);
    animatedCamera->SetName("InterpolationCamera");
    // The interpolation camera keeps this view controller for good; its projection controller is
    // borrowed anew for each switch.
    animatedCamera->SetViewController(animationController);
    windAffecionFader.SetFade(0.0f);
}

CameraManager::~CameraManager()
{
    // A camera does not own its controllers, so both objects are deleted here, the user before the
    // used.
    delete animatedCamera;
    delete animationController;
}

void CameraManager::AddCamera(Camera* camera, const String& id)
{
    // Ids are unique because pushing, loading and GetCamera look cameras up by id; on a clash the
    // first registration stays.
    for (const CameraInfo& info : cameras)
    {
        if (info.id.Compare(id.c_str()) == 0)
        {
            Error("Camera with id '%s' already exists\n", id.c_str());
            return;
        }
    }
    CameraInfo info;
    info.camera = camera;
    info.id = id;
    cameras.push_back(info);
}

bool CameraManager::RemoveCamera(Camera* camera)
{
    // Popped without a blend, since a blend would keep reading the camera after it is gone.
    if (IsCameraOnStack(camera))
        PopCamera(camera, false, 0.0f, 0.0f, 0.0f, 0.0f);
    // A switch must not go on with a camera that its owner is about to delete,
    // nor the interpolation camera keep a projection borrowed from it.
    if (isAnimating && (camera == sourceCamera || camera == targetCamera))
        EndSwitch();
    if (camera != nullptr && animatedCamera->GetProjectionController() == camera->GetProjectionController())
        animatedCamera->SetProjectionController(nullptr);
    for (auto it = cameras.begin(); it != cameras.end(); ++it)
    {
        if (it->camera == camera)
        {
            cameras.erase(it);
            return true;
        }
    }
    return false;
}

bool CameraManager::PushCameraAndSetActive(Camera* camera, bool interpolate, float time, int importance,
                                           float maxAngle, float easeInTime, float easeOutTime)
{
    for (size_t i = 0; i < cameras.size(); ++i)
        if (cameras[i].camera == camera)
            return PushEntry(i, interpolate, time, importance, maxAngle, easeInTime, easeOutTime);
    // Not registered: the stack is left unchanged.
    return false;
}

bool CameraManager::PushCameraAndSetActive(const String& id, bool interpolate, float time, int importance,
                                           float maxAngle)
{
    // This form has no easing; the two zeros make Activate set a plain interpolation time.
    for (size_t i = 0; i < cameras.size(); ++i)
        if (cameras[i].id.Compare(id.c_str()) == 0)
            return PushEntry(i, interpolate, time, importance, maxAngle, 0.0f, 0.0f);
    return false;
}

bool CameraManager::PushEntry(size_t registryIndex, bool interpolate, float time, int importance, float maxAngle,
                              float easeInTime, float easeOutTime)
{
    // Above every entry of lower or equal importance, below every greater one.
    size_t place = 0;
    // Searches from the top down. With importances 1, 5, 5, 9 a new 5 goes to place 3, between the
    // second 5 and the 9. If no entry qualifies, place stays 0, the bottom, which on an empty
    // stack is also the top.
    for (size_t i = cameraStack.size(); i > 0; --i)
    {
        if (cameraStack[i - 1].importance <= importance)
        {
            place = i;
            break;
        }
    }
    const bool onTop = place == cameraStack.size();
    // Written before the insert, because the stack receives a copy of the registry entry. Entries
    // pushed earlier keep the importance they were pushed with.
    cameras[registryIndex].importance = importance;
    // Taken before the insert, which could otherwise make the new camera its own predecessor.
    Camera* previous = GetActiveCamera(false);
    cameraStack.insert(cameraStack.begin() + static_cast<long>(place), cameras[registryIndex]);
    // A camera inserted below the top waits until the entries above it are popped.
    if (onTop)
        Activate(previous, cameras[registryIndex].camera, interpolate, time, maxAngle, easeInTime, easeOutTime);
    // True means the camera is on the stack, not that it is the view.
    return true;
}

void CameraManager::PopCamera(Camera* camera, bool interpolate, float time, float maxAngle, float easeInTime,
                              float easeOutTime)
{
    // Taken before the erase, while the camera being popped can still be the view and so the start
    // of the blend.
    Camera* activeBefore = GetActiveCamera(false);
    for (size_t i = cameraStack.size(); i > 0; --i)
    {
        // The search runs from the top and ends at the first match, so a camera pushed twice loses
        // its uppermost entry only.
        if (cameraStack[i - 1].camera != camera)
            continue;
        // Removing an entry below the top does not change the view, so nothing is activated.
        const bool wasTop = i == cameraStack.size();
        cameraStack.erase(cameraStack.begin() + static_cast<long>(i - 1));
        // During a switch this blends on from the interpolation camera's pose.
        if (wasTop && !cameraStack.empty())
            Activate(activeBefore, cameraStack.back().camera, interpolate, time, maxAngle, easeInTime, easeOutTime);
        return;
    }
}

void CameraManager::UpdateWithElement(Camera* camera, float deltaTime)
{
    // The element goes first, so the camera's own update comes after any change the element makes.
    // Activate passes a time of 0 to refresh the matrices without advancing time.
    if (CameraElement* element = CameraElement::GetCameraElement(camera))
        element->Update(deltaTime);
    camera->Update(deltaTime);
}

void CameraManager::Activate(Camera* previous, Camera* next, bool interpolate, float time, float maxAngle,
                             float easeInTime, float easeOutTime)
{
    // The controllers hear of the change before the camera's first update as the new view.
    next->OnActivated(previous);
    if (!interpolate || previous == nullptr)
    {
        // A cut also ends a running switch; otherwise the interpolation camera would go on hiding
        // the new top.
        EndSwitch();
        UpdateWithElement(next, 0.0f);
        RunAccount::Instance().CameraActivated(GetCameraId(next), false);
        return;
    }
    // Both views up to date before they are compared.
    isAnimating = true;
    UpdateWithElement(next, 0.0f);
    UpdateWithElement(previous, 0.0f);
    // Views too far apart cut instead of blending: 120 degrees apart with a maxAngle of 90 cuts.
    // The angle is at most 180, so 360 allows a blend between any two views, and 0 forces a cut.
    if (CalculateViewingAngle(previous, next) >= maxAngle)
    {
        EndSwitch();
        RunAccount::Instance().CameraActivated(GetCameraId(next), false);
        return;
    }
    targetCamera = next;
    // When one switch replaces another, previous is the interpolation camera itself, so it becomes
    // its own source.
    sourceCamera = previous;
    animationController->Reset();
    animationController->SetInterpolationStart(previous->GetTransformation());
    animationController->SetInterpolationEnd(next->GetTransformation());
    if (easeInTime > 0.0f || easeOutTime > 0.0f)
        animationController->SetInterpolationTime(time, easeInTime, easeOutTime);
    else
        animationController->SetInterpolationTime(time);
    // Only the pose is blended; the projection comes from the new camera's controller from the
    // start.
    animatedCamera->SetProjectionController(next->GetProjectionController());
    // Writes the matrices now, so a caller that asks for the active camera before the next Update
    // gets the start of the blend.
    animatedCamera->Update(0.0f);
    RunAccount::Instance().CameraActivated(GetCameraId(next), true);
}

// Leaves the stack alone, so the top entry becomes the view again. The interpolation camera keeps
// its borrowed projection controller, which RemoveCamera and Reset let go.
void CameraManager::EndSwitch()
{
    isAnimating = false;
    targetCamera = nullptr;
    sourceCamera = nullptr;
}

Camera* CameraManager::GetActiveCamera(bool ignoreSwitch) const
{
    // With ignoreSwitch the caller gets the stack's top, the camera that will be the view once the
    // switch is over.
    if (isAnimating && !ignoreSwitch)
        return animatedCamera;
    return cameraStack.empty() ? nullptr : cameraStack.back().camera;
}

int CameraManager::GetActiveCameraImportance() const
{
    // An empty stack also reports 0, so this value alone does not tell it from a top entry of
    // importance 0.
    return cameraStack.empty() ? 0 : cameraStack.back().importance;
}

Camera* CameraManager::GetCameraBelowActiveCamera() const
{
    return cameraStack.size() < 2 ? nullptr : cameraStack[cameraStack.size() - 2].camera;
}

bool CameraManager::IsCameraOnStack(const Camera* camera) const
{
    for (const CameraInfo& info : cameraStack)
        if (info.camera == camera)
            return true;
    return false;
}

bool CameraManager::IsCameraCurrentlyUsed(const Camera* camera) const
{
    // A popped camera can still be the source of the blend away from it, so looking at the stack
    // alone would miss it.
    if (isAnimating && (camera == sourceCamera || camera == targetCamera))
        return true;
    return IsCameraOnStack(camera);
}

InterpolationController* CameraManager::GetAnimationController() const
{
    // Null outside a switch, so callers have to check the result.
    return isAnimating ? animationController : nullptr;
}

float CameraManager::CalculateViewingAngle(const Camera* a, const Camera* b)
{
    Vector3 first = a->viewMatrix.GetDir();
    Vector3 second = b->viewMatrix.GetDir();
    first.Normalize();
    second.Normalize();
    // Rounding can push the product of equal views past 1 (acos gives NaN).
    const float dot = Math::Clamp(first.DotProduct(second), -1.0f, 1.0f);
    // In degrees, from 0 to 180: directions (0, 0, 1) and (1, 0, 0) have the product 0 and give
    // 90.
    return std::acos(dot) * Math::RAD_TO_DEG;
}

void CameraManager::Update(float deltaTime)
{
    windAffecionFader.Update(deltaTime);
    // Taken before the switch check: on the frame a switch ends, the
    // interpolation camera (now at the end pose) is still the view.
    Camera* active = GetActiveCamera(false);

    if (isAnimating)
    {
        // Checked before the poses are refreshed; the stack's top takes over as the view in the
        // next frame.
        if (animationController->IsInterpolationFinished())
        {
            EndSwitch();
        }
        else
        {
            // The active camera is updated further down; updating it here too would advance its
            // time twice in one frame.
            if (targetCamera != active)
                targetCamera->Update(deltaTime);
            if (sourceCamera != active)
                sourceCamera->Update(deltaTime);
            // Both ends may keep moving during the switch, so their poses are passed on each frame
            // and the blend ends where the target is now, not where it was at the start.
            animationController->SetInterpolationStart(sourceCamera->GetTransformation());
            animationController->SetInterpolationEnd(targetCamera->GetTransformation());
        }
    }

    if (active != nullptr)
    {
        // Comes after the end poses are set, so the interpolation camera blends between this
        // frame's poses.
        active->Update(deltaTime);
        GraphicsManager& graphics = GraphicsManager::Instance();
        if (cameraAffectedByWind)
        {
            // Only the loaded view sways; culling keeps the camera's own.
            Matrix4 view = active->viewMatrix;
            ApplyWind(view, *active);
            graphics.SetMatrix(view, MATRIXSTACK_VIEW);
        }
        else
        {
            graphics.SetMatrix(active->viewMatrix, MATRIXSTACK_VIEW);
        }
        graphics.SetMatrix(active->projectionMatrix, MATRIXSTACK_PROJECTION);
    }

    if (Cheats::Instance().CheckCheat(CHEAT_PRINT_CAMERA_STACK))
    {
        OnScreenMessage("-------- CameraStack --------\n");
        // Printed bottom first, so the last line is the top of the stack.
        for (const CameraInfo& info : cameraStack)
            OnScreenMessage("  Cam: %s, importance: %d\n", info.id.c_str(), info.importance);
        OnScreenMessage("-----------------------------\n");
    }
}

void CameraManager::ApplyWind(Matrix4& view, const Camera& active)
{
    const CameraSurroundings& surroundings = CameraSurroundings::Get();
    const CameraSurroundings::Wind wind = surroundings.GetWind();
    const float strength = wind.currentWindStrength;
    const float threshold = wind.windInfluenceStrength;
    if (strength >= threshold && !hasBeenBlownAway)
    {
        // Without a player the distance, and with it the amplitude, is 0. At distance 10 and
        // strength 0.8 the amplitude is 10 * 0.5 * 0.5 = 2.5.
        const GameElement* player = surroundings.GetPlayer();
        const float distance = player != nullptr ? (player->GetPosition() - active.position).Length() : 0.0f;
        // Nothing at strength 0.6, full at 1.0.
        const float amplitude = distance * 0.5f * Math::Clamp((strength - 0.6f) / 0.4f, 0.0f, 1.0f);
        // A new goal is chosen only when the last fade has ended, so the sway swings in whole
        // strokes instead of changing its goal every frame.
        if (!windAffecionFader.GetFader().IsFading())
        {
            // Above the amplitude the sway swings back, otherwise it rises to 0.1 beyond it, which
            // leads to the swing back next time. With amplitude 2.5 it goes up to 2.6, then, for
            // random values from 0 to 1, down to between 1.875 and 2.5.
            if (windAffecionFader.GetValue() > amplitude)
            {
                // Drawn into named values because C++ leaves the evaluation order of call
                // arguments open; this way the first draw sets the goal and the second the time.
                const float r1 = RandomUnit();
                const float r2 = RandomUnit();
                windAffecionFader.FadeTo(amplitude * (1.0f - r1 / 4.0f), 0.1f + 0.2f * r2);
                // Now and then the view settles until the wind has dropped once.
                if (RandomUnit() > 0.6f)
                    hasBeenBlownAway = true;
            }
            else
            {
                windAffecionFader.FadeTo(amplitude + 0.1f, 0.1f + 0.4f * RandomUnit());
            }
        }
    }
    else
    {
        const Fader& fader = windAffecionFader.GetFader();
        // Without this test the one-second fade to zero would be started afresh in each frame.
        const bool fadingToZero = fader.IsFading() && fader.GetRequestedValue() == 0.0f;
        if (windAffecionFader.GetValue() != 0.0f && !fadingToZero)
            windAffecionFader.FadeTo(0.0f, 1.0f);
        // This branch also runs in strong wind once the view has settled, so the flag is cleared
        // only when the strength is really below the threshold.
        if (strength < threshold)
            hasBeenBlownAway = false;
    }

    const float sway = windAffecionFader.GetValue();
    if (sway > 0.0f)
    {
        Vector3 offset = (wind.windBarrierActive ? wind.windBarrierDirection : wind.windDirection) * sway;
        // The offset is turned by the view's angle about the vertical axis before it is applied to
        // the view matrix.
        offset.RotateY(Math::GetAngleY(view.GetRotation().GetLookVector()));
        // Negated because shifting the view one way moves the eye the other way.
        view.Translate(-offset);
    }
}

void CameraManager::Reset()
{
    // The switch and the borrowed projection go along with the lists, so no pointer to a
    // registered camera or its controller stays behind. The cameras themselves are not deleted.
    EndSwitch();
    animatedCamera->SetProjectionController(nullptr);
    cameras.clear();
    cameraStack.clear();
    windAffecionFader.SetFade(0.0f);
}

void CameraManager::ResetStack()
{
    // The registry stays, so loading can push the saved ids again right after this.
    cameraStack.clear();
}

void CameraManager::AddToGlobalCast()
{
    // Without a cast named Global nothing is added.
    if (Cast* global = CastManager::Instance().GetCast(String("Global")))
        global->AddMember(this, "Camera Manager", false, false);
}

void CameraManager::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("CameraManager", name);
    serializer->SectionEnd();
}

// Appends the stack entries whose ids are not on the exclusion list to out, still bottom first,
// which loading needs to restore the order.
void CameraManager::FilterCameraStackForSaving(std::vector<CameraInfo>& out) const
{
    for (const CameraInfo& info : cameraStack)
    {
        bool saved = true;
        for (const char* id : camerasThatDontGetSaved)
            if (std::strcmp(info.id.c_str(), id) == 0)
                saved = false;
        if (saved)
            out.push_back(info);
    }
}

void CameraManager::SerializeSaveData(Serializer* serializer, const char* name)
{
    serializer->Section("CameraManager", name);
    char key[32];
    if (serializer->IsWriting())
    {
        std::vector<CameraInfo> saved;
        FilterCameraStackForSaving(saved);
        // Counted after filtering, so the number matches the entries written and their keys run
        // from 0 without gaps.
        int count = static_cast<int>(saved.size());
        serializer->Update("Num Cameras", &count);
        for (int i = 0; i < count; ++i)
        {
            std::snprintf(key, sizeof(key), "Cam%d", i);
            serializer->Update(key, saved[static_cast<size_t>(i)].id);
            std::snprintf(key, sizeof(key), "CamImportance%d", i);
            serializer->Update(key, &saved[static_cast<size_t>(i)].importance);
        }
    }
    else
    {
        ResetStack();
        int count = 0;
        serializer->Update("Num Cameras", &count);
        // A count out of range is taken as 0, so no entry is read and the stack stays empty.
        if (count < 0 || count > MAX_SAVED_CAMERAS)
        {
            ReportInvalidCount(serializer, "the camera manager", "Num Cameras", count,
                               "no saved camera is put back");
            count = 0;
        }
        // Bottom first, each above the lower or equal ones: the order comes back.
        for (int i = 0; i < count; ++i)
        {
            String id;
            int importance = 0;
            std::snprintf(key, sizeof(key), "Cam%d", i);
            serializer->Update(key, id);
            std::snprintf(key, sizeof(key), "CamImportance%d", i);
            serializer->Update(key, &importance);
            // Pushed without a blend, so the angle limit is not consulted. An id that is not
            // registered is skipped, so cameras have to be registered before loading.
            PushCameraAndSetActive(id, false, 0.0f, importance, 360.0f);
        }
    }
    serializer->SectionEnd();
}

const char* CameraManager::GetCameraId(const Camera* camera) const
{
    // The result points into the registry entry, so use it before cameras are added or removed. An
    // unknown camera gives an empty string, never null.
    for (const CameraInfo& info : cameras)
        if (info.camera == camera)
            return info.id.c_str();
    return "";
}

Camera* CameraManager::GetCamera(const String& id) const
{
    for (const CameraInfo& info : cameras)
        if (info.id.Compare(id.c_str()) == 0)
            return info.camera;
    // Unlike GetCameraId, an unknown id gives null, which callers must check.
    return nullptr;
}
