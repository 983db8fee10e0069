/*
 * Places and steers one game camera according to a mode, which selects an animation path, look-at
 * or look-direction controller. Serialize reads the settings and rebuilds the camera through
 * Destroy and Create; if there is still no camera, the first Update makes it. InitializeMovement
 * then picks the controller, SetActive starts or stops the motion, and Update advances the faders,
 * field of view and movement while the camera manager uses the camera. A static map leads from a
 * camera back to its element. The editor functions number the movable points of each mode, and
 * that numbering must agree between the count and the lookup.
 */
#include "Library/GameElements/CameraElement.h"

#include "Library/Debug/Debug.h"
#include "Library/GameElements/ElementScripts.h"
#include "Library/Graphics/Camera/Camera.h"
#include "Library/Graphics/Camera/CameraManager.h"
#include "Library/Graphics/Camera/CameraPathController.h"
#include "Library/Graphics/Camera/CameraPathLookAtController.h"
#include "Library/Graphics/Camera/LookAtController.h"
#include "Library/Graphics/Camera/LookDirController.h"
#include "Library/Graphics/Camera/PerspectiveController.h"
#include "Library/Graphics/Granny/GrannyScene.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/Math.h"
#include "Library/Math/Matrix3.h"
#include "Library/Util/Color.h"
#include "Library/Util/Parameters.h"

#include <cstring>
#include <vector>

static FactoryRegister<GameElement, CameraElement> registerCameraElement("CameraElement");

// Create adds an entry and Destroy erases it before deleting the camera, so a key does not outlive
// its camera.
std::map<Camera*, CameraElement*> CameraElement::cameraToCameraElement;

namespace
{

// The asset manager's hint before file names (an empty text).
constexpr const char* GRANNY_FILE_HINT = "";
// The legacy "animSpeed" key's value when the file has none.
constexpr float NO_LEGACY_ANIM_SPEED = -10.0f;

float RenderTargetAspect()
{
    const GraphicsManager& graphics = GraphicsManager::Instance();
    // Without a render target the window size is used. A size of 640 by 480 gives about 1.33, and
    // a height of 0 gives 1 instead of a division by zero.
    const RenderTarget* target = graphics.GetRenderTarget();
    const int width = target != nullptr ? target->GetWidth() : graphics.GetWindowWidth();
    const int height = target != nullptr ? target->GetHeight() : graphics.GetWindowHeight();
    return height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.0f;
}

// Sets the start and the dynamic value of a float parameter.
void SetStartAndDynamic(Parameters* parameters, int index, float value)
{
    std::vector<Parameters::Parameter> records(1);
    records[0].data = new unsigned char[sizeof(value)];
    std::memcpy(records[0].data, &value, sizeof(value));
    records[0].dataSize = sizeof(value);
    records[0].parameter = index;
    // Both values are needed: Reset copies the start values over the dynamic ones, so a dynamic
    // value set alone would be lost at the next Reset.
    parameters->SetParameter(&records[0], Parameters::FORCE_START);
    parameters->SetParameter(&records[0], Parameters::FORCE_DYNAMIC);
    Parameters::DestroyParameters(records);
}

// Makes the look-at or look-direction controller (once) the camera's view
// controller, standing at the element; it smooths only with a limit given.
template <class Controller>
void PrepareLookController(Controller*& controller, Camera* camera, bool smooth, float maxPerSecond,
                           const Vector3& position)
{
    // The pointer is taken by reference, so the new controller is stored in the element's own
    // member, where Destroy finds and deletes it. Later calls reuse it and only refresh the
    // smoothing and position.
    if (controller == nullptr)
        controller = new Controller();
    // -1 stands for no limit and switches smoothing off, whatever the parameter asks for.
    if (maxPerSecond != -1.0f)
        controller->SetSmoothMovement(smooth, maxPerSecond);
    else
        controller->SetSmoothMovement(false, -1.0f);
    controller->position = position;
    camera->SetViewController(controller);
}

} // namespace

CameraElement::CameraElement()
    : parameters(new Parameters(2)), modelfile("<pp>\\props\\meshes\\camera.gr2"), aspect(RenderTargetAspect()),
      fov(Math::PI / 4.0f), spline(this, true, Vector3::ZERO, Vector3::X_AXIS),
      animatedTargetPositionSpline(this, false, Vector3(-4.0f, 0.0f, -4.0f), Vector3::Z_AXIS),
      referenceSpline(this, false, Vector3(4.0f, 0.0f, 4.0f), Vector3::Z_AXIS), waverTiltMax(Math::PI / 6.0f),
      script(ElementScripts::Create(this))
{
    // No camera is made here. The field of view starts at a quarter of pi, 45 degrees, and its
    // fader is set to the same value so that the first frames do not fade.
    parameters->AddParameter("Anim Speed", 1.0f, PARAM_ANIM_SPEED);
    parameters->AddParameter("Smoothen Movement", false, PARAM_SMOOTHEN_MOVEMENT);
    upAngleOffsetFader.SetFade(0.0f);
    fovFader.SetFade(fov);
    animatedTargetPositionSpline.splineName = "(Target Pos)";
    animatedTargetPositionSpline.splineColor = Color::BLUE;
    referenceSpline.splineName = "(Reference Spline)";
    referenceSpline.splineColor = Color::MAGENTA;
}

CameraElement::~CameraElement()
{
    // The camera goes first, which also takes it out of the map and the manager while the element
    // is still whole.
    Destroy();
    delete script;
    delete parameters;
}

float CameraElement::GetAnimationSpeed() const
{
    return parameters->GetFloat(PARAM_ANIM_SPEED, 1.0f);
}

bool CameraElement::IsSmoothMovementOn() const
{
    return parameters->GetBool(PARAM_SMOOTHEN_MOVEMENT, false);
}

Scripts* CameraElement::GetScripts()
{
    return script != nullptr ? script->GetScripts() : nullptr;
}

void CameraElement::OnEvent(const GameEvent& event)
{
    if (script != nullptr)
        script->OnEvent(event);
}

bool CameraElement::IsLookAtMode(int mode)
{
    // The ranges rely on the order of the mode enumeration: a mode inserted between two bounds
    // becomes a look-at mode without any change here. InitializeMovement tests the two animation
    // modes before it asks this function.
    return mode == CAMMODE_LOOKAT_OBJECT || mode == CAMMODE_LOOKAT_PLAYER ||
           (mode >= CAMMODE_LINEAR && mode <= CAMMODE_SPLINE_LOOKAT_OBJECT) ||
           (mode >= CAMMODE_SPLINE_AXIS_LOOKAT_PLAYER && mode <= CAMMODE_ORBIT_OBJECT);
}

bool CameraElement::IsSplineMode(int mode)
{
    // This also depends on the enumeration's order. The answer decides which keys Serialize
    // handles, how FindSubObject counts its handles and whether SetActive rewinds the motion.
    return (mode >= CAMMODE_SPLINE && mode <= CAMMODE_SPLINE_LOOKAT_OBJECT) ||
           (mode >= CAMMODE_SPLINE_AXIS_LOOKAT_PLAYER && mode <= CAMMODE_SPLINE_TARGET_SPLINE) ||
           mode == CAMMODE_SPLINE_NEAREST_OBJECT || mode == CAMMODE_SPLINE_FRACTION;
}

GameElement* CameraElement::Resolve(const GameElementPointer& pointer)
{
    // Resolving comes before counting, as the count is taken from the resolved list. A pointer
    // that finds several elements yields the first, one that finds none yields null.
    pointer.ResolveGameElements();
    return pointer.GetCount() > 0 ? pointer.GetGameElement(0) : nullptr;
}

// ---- Camera ------------------------------------------------------------------------------------

void CameraElement::Create()
{
    // The camera pointer has to be set before InitializeMovement, which returns at once without
    // one. The element is the owner of the camera and its controllers; Destroy deletes them.
    camera = new Camera();
    cameraToCameraElement[camera] = this;
    perspectiveController = new PerspectiveController(fov, aspect, nearClip, farClip);
    camera->SetProjectionController(perspectiveController);
    InitializeMovement();
    CameraManager::Instance().AddCamera(camera, String(GetName()));
    targetDistance = GetPosition() - targetPosition;
    // Reset returns to this value, so it is taken from the setting each time the camera is built,
    // before any fade can change fov.
    originalFov = fov;
    fovFader.SetFade(fov);
}

void CameraElement::Destroy()
{
    if (camera == nullptr)
        return;
    // The map and the manager let go of the camera before it is deleted, and the camera is deleted
    // before the controllers it was given.
    cameraToCameraElement.erase(camera);
    CameraManager::Instance().RemoveCamera(camera);
    delete camera;
    delete perspectiveController;
    delete lookDirController;
    delete lookAtController;
    delete pathController;
    delete pathLookatController;
    // The null pointers make a second call harmless and tell InitializeMovement to build new
    // controllers, which is how changed model or animation names take effect.
    camera = nullptr;
    perspectiveController = nullptr;
    lookDirController = nullptr;
    lookAtController = nullptr;
    pathController = nullptr;
    pathLookatController = nullptr;
}

float CameraElement::DensitySpeed(unsigned arc) const
{
    // A segment of no length has no speed rather than an endless one.
    const float length = spline.GetArcLength(arc);
    // A speed of 2 gives 0.25 on a segment of length 8 and 0.5 on one of length 4, so shorter
    // segments get the higher value.
    return length > 0.0f ? GetAnimationSpeed() / length : 0.0f;
}

void CameraElement::ResetDensitySpeed()
{
    currentSplineSpeedWithPointDensity.SetFade(DensitySpeed(0));
}

void CameraElement::InitializeMovement()
{
    if (camera == nullptr)
        return;
    // Every call starts the path again from its beginning, with the density speed of the first
    // segment.
    coveredDistance = 0.0f;
    ResetDensitySpeed();
    const Vector3 position = GetPosition();
    if (cameraMode == CAMMODE_ANIMATION)
    {
        // The file names are used only when the controller is first made. Later calls change its
        // speed, loop and offsets but not its files; for new files the camera must go through
        // Destroy first.
        if (pathController == nullptr)
            pathController = new CameraPathController(modelfile.c_str(), animationfile.c_str());
        camera->SetViewController(pathController);
        pathController->loop = loopCameraAnimation ? 0 : 1;
        pathController->SetSpeed(GetAnimationSpeed());
        // The animation offset is added to the element's position only if asked for. With an
        // offset of (0, 1, 0) and the element at (5, 0, 0), the path is shifted by (5, 1, 0) or by
        // (0, 1, 0) alone.
        pathController->offsetPosition = animationOffsetPosition + (useCameraPositionAsOffset ? position : Vector3::ZERO);
        pathController->offsetRotation = animationOffsetRotation;
        if (!animationBoneName.IsEmpty())
            pathController->SetCameraBoneName(animationBoneName.c_str());
    }
    else if (cameraMode == CAMMODE_ANIMATION_LOOKAT_PLAYER)
    {
        if (pathLookatController == nullptr)
            pathLookatController = new CameraPathLookAtController(modelfile.c_str(), animationfile.c_str());
        camera->SetViewController(pathLookatController);
        pathLookatController->loop = loopCameraAnimation ? 0 : 1;
        pathLookatController->SetSpeed(GetAnimationSpeed());
        pathLookatController->offsetPosition =
            animationOffsetPosition + (useCameraPositionAsOffset ? position : Vector3::ZERO);
    }
    else if (IsLookAtMode(cameraMode))
    {
        PrepareLookController(lookAtController, camera, IsSmoothMovementOn(), maxMovementPerSecond, position);
    }
    else
    {
        // Any mode that is neither animated nor a look-at mode ends here, including a value
        // unknown to the tests above.
        PrepareLookController(lookDirController, camera, IsSmoothMovementOn(), maxMovementPerSecond, position);
    }
}

// ---- States ------------------------------------------------------------------------------------

void CameraElement::SetActive(bool on)
{
    active = on;
    if (!on)
    {
        // Only the two animation modes have something to stop. The other modes keep their position
        // and covered distance, so a spline camera can go on from there if it is not set to reset
        // on activation.
        if (cameraMode == CAMMODE_ANIMATION && pathController != nullptr)
            pathController->StopAnimation();
        if (cameraMode == CAMMODE_ANIMATION_LOOKAT_PLAYER && pathLookatController != nullptr)
            pathLookatController->StopAnimation();
        return;
    }
    // The speed starts from zero with easeIn set, so each activation eases in anew, even if the
    // camera was already active.
    currentAnimationSpeed = 0.0f;
    easeIn = true;
    const int loop = loopCameraAnimation ? 0 : 1;
    if (cameraMode == CAMMODE_ANIMATION && pathController != nullptr)
    {
        // The controller is made by InitializeMovement. If the camera has not been created yet,
        // the pointer is null and no animation is started here.
        pathController->StartAnimation(GrannyScene::CreateTrackerName(animationfile.c_str()).c_str(), 0.0f);
        pathController->loop = loop;
    }
    else if (cameraMode == CAMMODE_ANIMATION_LOOKAT_PLAYER && pathLookatController != nullptr)
    {
        pathLookatController->StartAnimation(GrannyScene::CreateTrackerName(animationfile.c_str()).c_str(), 0.0f);
        pathLookatController->loop = loop;
    }
    else if (cameraMode == CAMMODE_LINEAR || cameraMode == CAMMODE_LINEAR_PARALLEL)
    {
        // A linear move begins again at the element's own position, not where the last activation
        // left it.
        interpolatedPosition = GetPosition();
    }
    else if (IsSplineMode(cameraMode) && cameraMode != CAMMODE_SPLINE_FRACTION && resetSplineCameraOnActivate)
    {
        // Both distances and the segment speed are rewound together; the speed belongs to the
        // first segment and would not fit a position further along. The fraction mode is left out
        // of the rewind.
        coveredDistance = 0.0f;
        actualCoveredDistance = 0.0f;
        ResetDensitySpeed();
    }
}

void CameraElement::Update(float deltaTime)
{
    // Creation waits for the first update if no settings were read, since the manager can only be
    // asked about an existing camera.
    if (camera == nullptr)
        Create();
    // A camera neither stacked nor switched from or to costs nothing.
    if (!CameraManager::Instance().IsCameraCurrentlyUsed(camera))
        return;
    CameraController* view = camera->GetViewController();
    const bool smooth = IsSmoothMovementOn();
    // The parameter can change while the camera runs. The controller is told only when its state
    // differs, without being rebuilt.
    if (view != nullptr && view->IsSmoothMovementEnabled() != smooth)
        view->SetSmoothMovementEnabled(smooth);
    // The faders stand after the early return, so a fade on an unused camera does not advance and
    // goes on once the camera is used again.
    upAngleOffsetFader.Update(deltaTime);
    UpdateFov(deltaTime);
    UpdateCurrentAnimationSpeed(deltaTime);
    UpdateMovement(deltaTime);
    UpdateWavering(deltaTime);
}

void CameraElement::Reset()
{
    GameElement::Reset();
    if (script != nullptr)
        script->Reset();
    InitializeMovement();
    active = false;
    // The field of view goes back to the value Create recorded and the up angle to its setting.
    // SetFade replaces any fade still running, so nothing drifts on after the reset.
    fov = originalFov;
    fovFader.SetFade(fov);
    upAngleOffsetFader.SetFade(upAngleOffset);
    parameters->CopyStartToDynamicValues();
    if (camera != nullptr)
        camera->Reset();
}

void CameraElement::FadeFovWithEase(float target, float time)
{
    easeFovStarted = true;
    // The value is taken before the new fade begins. If an earlier fade has got as far as 0.6, the
    // easing starts from 0.6 and not from the value that fade began with.
    startEaseFadeValue = fovFader.GetValue();
    fovFader.FadeTo(target, time);
}

void CameraElement::FadeUpAngle(float degrees, float time)
{
    // Only the fader moves. The upAngleOffset setting stays as it is, so Reset can bring it back.
    upAngleOffsetFader.FadeTo(degrees, time);
}

void CameraElement::UpdateRotation()
{
    Vector3 lookPoint;
    // Without a target point the rotation stays as it is. Otherwise the element is turned along
    // the unit vector from its position to that point.
    if (!ComputeTargetPosition(lookPoint))
        return;
    Vector3 direction = lookPoint - GetPosition();
    direction.Normalize();
    SetRotation(Quaternion(Math::MatrixFromVectorRotation(direction)));
}

// ---- Element map -------------------------------------------------------------------------------

CameraElement* CameraElement::GetCameraElement(Camera* cam)
{
    // The lookup uses find, so asking for a camera made elsewhere returns null and adds no entry.
    const auto it = cameraToCameraElement.find(cam);
    return it == cameraToCameraElement.end() ? nullptr : it->second;
}

bool CameraElement::IsSectorIndicatorAvailable(Camera* cam)
{
    const CameraElement* element = GetCameraElement(cam);
    return element != nullptr && element->hasSectorIndicator;
}

const Vector3& CameraElement::GetSectorIndicator(Camera* cam)
{
    const CameraElement* element = GetCameraElement(cam);
    // A camera without an element yields the zero vector, which could also be a real position;
    // IsSectorIndicatorAvailable tells the two apart. The reference points into the element and is
    // valid only as long as that lives.
    return element != nullptr ? element->sectorIndicator : Vector3::ZERO;
}

bool CameraElement::OnBtnClick(Object*, int)
{
    return true;
}

// ---- Editor handles ----------------------------------------------------------------------------

unsigned CameraElement::GetNumPositionableSubObjects() const
{
    // The numbers follow the order in FindSubObject, and a new mode needs both. The element itself
    // is handle 0 outside the spline modes, followed by the target and, in the linear modes, the
    // destination. In the spline modes the points of the curves come first.
    const unsigned points = spline.GetPointCount();
    const unsigned targetPoints = animatedTargetPositionSpline.GetPointCount();
    switch (cameraMode)
    {
    case CAMMODE_FIXED:
    case CAMMODE_FOLLOW_OBJECT:
    case CAMMODE_FOLLOW_PLAYER:
    case CAMMODE_FOLLOW_PLAYER_ROTATED:
    case CAMMODE_FOLLOW_OBJECT_ROTATED:
    case CAMMODE_ORBIT_PLAYER:
    case CAMMODE_ORBIT_OBJECT:
        return 2;
    case CAMMODE_LINEAR:
    case CAMMODE_LINEAR_PARALLEL:
        return 3;
    case CAMMODE_SPLINE:
    case CAMMODE_SPLINE_LOOKAT_PLAYER:
    case CAMMODE_SPLINE_LOOKAT_OBJECT:
        return points;
    case CAMMODE_SPLINE_LOOKAT_POINT:
        return points + 1;
    case CAMMODE_SPLINE_AXIS_LOOKAT_PLAYER:
    case CAMMODE_SPLINE_NEAREST_OBJECT:
        return points + 2;
    case CAMMODE_SPLINE_AXIS_TARGET_SPLINE:
        return points + targetPoints + 2;
    case CAMMODE_REFERENCE_SPLINE:
    case CAMMODE_SPLINE_TARGET_SPLINE:
        return points + targetPoints + referenceSpline.GetPointCount();
    case CAMMODE_SPLINE_FRACTION:
        return points + targetPoints;
    default:
        return 1;
    }
}

CameraElement::SubObject CameraElement::FindSubObject(unsigned index)
{
    // The result names one of three things: the element itself, a point of a spline, or a vector
    // member to read or write. If none is set, the index has no handle; reading it gives zero and
    // writing it moves nothing.
    SubObject handle;
    const int m = cameraMode;
    if (m == CAMMODE_SPLINE || m == CAMMODE_SPLINE_LOOKAT_PLAYER || m == CAMMODE_SPLINE_LOOKAT_OBJECT)
    {
        // Every index is a point of the spline (outside its nodes it reads zero).
        handle.spline = &spline;
        handle.point = index;
        return handle;
    }
    if (m == CAMMODE_SPLINE_LOOKAT_POINT)
    {
        if (index < spline.GetPointCount())
        {
            handle.spline = &spline;
            handle.point = index;
        }
        else if (index == spline.GetPointCount())
        {
            handle.value = &targetPosition;
        }
        return handle;
    }
    if (IsSplineMode(m))
    {
        // The mode's splines in order, then the two axis points, then nothing.
        ElementSpline* splines[3] = {&spline, nullptr, nullptr};
        // This choice has to match the spline counts added up in GetNumPositionableSubObjects, or
        // the handles after the first spline would shift.
        if (m == CAMMODE_SPLINE_AXIS_TARGET_SPLINE || m == CAMMODE_REFERENCE_SPLINE ||
            m == CAMMODE_SPLINE_TARGET_SPLINE || m == CAMMODE_SPLINE_FRACTION)
            splines[1] = &animatedTargetPositionSpline;
        if (m == CAMMODE_REFERENCE_SPLINE || m == CAMMODE_SPLINE_TARGET_SPLINE)
            splines[2] = &referenceSpline;
        for (ElementSpline* candidate : splines)
        {
            if (candidate == nullptr)
                continue;
            const unsigned count = candidate->GetPointCount();
            if (index < count)
            {
                handle.spline = candidate;
                handle.point = index;
                return handle;
            }
            // Each spline passed over takes its points off the index. With 4 spline points and 3
            // target points, index 5 becomes 1 and names target point 1, while index 7 becomes 0
            // and names the start of the axis.
            index -= count;
        }
        if (index == 0)
            handle.value = &referenceAxisStart;
        else if (index == 1)
            handle.value = &referenceAxisEnd;
        return handle;
    }
    if (index == 0)
        handle.element = true;
    else
        handle.value = index == 1 ? &targetPosition : &linearDestinationPosition;
    // Any index above 1 leads to the linear destination. Only the linear modes count three
    // handles, so the others do not reach it within their count.
    return handle;
}

void CameraElement::SetSubPosition(const Vector3& position, unsigned index)
{
    const SubObject handle = FindSubObject(index);
    if (handle.element)
        SetPosition(position);
    else if (handle.spline != nullptr)
        handle.spline->SetPoint(handle.point, position);
    else if (handle.value != nullptr)
        *handle.value = position;
    // Moving the element or its target changes the line of sight, so the rotation is worked out
    // again after every edit.
    UpdateRotation();
}

Vector3 CameraElement::GetSubPosition(unsigned index) const
{
    // The lookup is not const because its pointers can be written through. The cast does no harm
    // here, as the handle is only read.
    const SubObject handle = const_cast<CameraElement*>(this)->FindSubObject(index);
    if (handle.element)
        return GetPosition();
    if (handle.spline != nullptr)
        return handle.spline->GetPoint(handle.point);
    return handle.value != nullptr ? *handle.value : Vector3::ZERO;
}

void CameraElement::SetSubRotation(const Quaternion& rotation, unsigned)
{
    // The index is ignored: all handles of an element share its one rotation.
    SetRotation(rotation);
}

Quaternion CameraElement::GetSubRotation(unsigned) const
{
    return GetRotation();
}

// ---- Settings ----------------------------------------------------------------------------------

void CameraElement::SerializeAnimationSpeed(Serializer* serializer)
{
    float legacy = NO_LEGACY_ANIM_SPEED;
    // The old key is looked for only when reading text from disk. Neither binary data nor writing
    // touches it.
    const bool oldText = serializer->IsReading() && serializer->IsSerializingToDisk() && !serializer->IsBinary();
    if (oldText)
        serializer->Update("animSpeed", &legacy);
    parameters->Serialize(serializer, "Parameters", false);
    // The old value is applied after the parameters are read, so it wins over them: a file with an
    // animSpeed of 2.5 ends with 2.5 as both start and dynamic value. The value -10 itself counts
    // as a missing key.
    if (oldText && legacy != NO_LEGACY_ANIM_SPEED)
        SetStartAndDynamic(parameters, PARAM_ANIM_SPEED, legacy);
}

void CameraElement::Serialize(Serializer* serializer, const char* name)
{
    const bool reading = serializer->IsReading();
    const bool toDisk = serializer->IsSerializingToDisk();
    const int mode = cameraMode;
    serializer->Section("CameraElement", name);
    GameElement::Serialize(serializer, name);
    // Position and the smoothing flag pass through locals, because they are kept behind setters.
    // They are stored only at the end, and only when reading.
    Vector3 position = GetPosition();
    serializer->Update("Position", &position);

    serializer->Section("PerspectiveSettings", "Unknown");
    serializer->Update("fov", &fov);
    serializer->Update("upAngleOffset", &upAngleOffset);
    serializer->Update("importance", &importance);
    bool smooth = IsSmoothMovementOn();
    serializer->Update("Smoothen Movement", &smooth);
    serializer->Update("Max distance per second", &maxMovementPerSecond);
    serializer->SectionEnd();

    serializer->Update("cameraMode", &cameraMode);
    // The old mode was noted before any key was handled, so this reports a mode that was changed
    // by the serializer.
    if (cameraMode != mode)
        serializer->Hint("changed", "");
    // The keys below follow the mode as read.
    const int m = cameraMode;

    serializer->Section("AnimatedCam", "Unknown");
    if (IsAnimatedMode(m))
    {
        serializer->Hint(GRANNY_FILE_HINT, "");
        serializer->Update("animationFile", animationfile);
        serializer->Hint(GRANNY_FILE_HINT, "");
        serializer->Update("modelfile", modelfile);
        SerializeAnimationSpeed(serializer);
        serializer->Update("animOffsetPosition", &animationOffsetPosition);
        serializer->Update("animOffsetRotation", &animationOffsetRotation);
        serializer->Update("useCameraPositionAsOffset", &useCameraPositionAsOffset);
        serializer->Update("loop Animation", &loopCameraAnimation);
        serializer->Update("easeInTime", &easeInTime);
        serializer->Update("easeOutTime", &easeOutTime);
        serializer->Update("bone index", animationBoneName);
    }
    serializer->SectionEnd();

    if (m == CAMMODE_LINEAR || m == CAMMODE_LINEAR_PARALLEL)
    {
        serializer->Update("linearDestinationPosition", &linearDestinationPosition);
        SerializeAnimationSpeed(serializer);
        serializer->Update("easeInTime", &easeInTime);
        serializer->Update("easeOutTime", &easeOutTime);
    }
    if (IsSplineMode(m))
    {
        SerializeAnimationSpeed(serializer);
        serializer->Update("easeInTime", &easeInTime);
        serializer->Update("easeOutTime", &easeOutTime);
        serializer->Update("Reset Spline Camera OnActivate", &resetSplineCameraOnActivate);
        serializer->Update("Speed relative to Spline-Point density", &cameraSpeedRelativeToSplinePointDensity);
        spline.Serialize(serializer, "Spline");
        // The target spline is handled for the same four modes that give it handles in
        // FindSubObject.
        if (m == CAMMODE_SPLINE_AXIS_TARGET_SPLINE || m == CAMMODE_REFERENCE_SPLINE ||
            m == CAMMODE_SPLINE_TARGET_SPLINE || m == CAMMODE_SPLINE_FRACTION)
            animatedTargetPositionSpline.Serialize(serializer, "Target Spline");
        if (m == CAMMODE_REFERENCE_SPLINE)
            referenceSpline.Serialize(serializer, "Reference Spline");
        if (m == CAMMODE_SPLINE_AXIS_LOOKAT_PLAYER || m == CAMMODE_SPLINE_AXIS_TARGET_SPLINE ||
            m == CAMMODE_SPLINE_TARGET_SPLINE || m == CAMMODE_SPLINE_NEAREST_OBJECT)
        {
            serializer->Update("referenceAxisStart", &referenceAxisStart);
            serializer->Update("referenceAxisEnd", &referenceAxisEnd);
        }
        if (m == CAMMODE_SPLINE_LOOKAT_POINT)
            serializer->Update("Use target position as offset", &useTargetPointAsOffset);
    }

    // These are raw mode values, so the lists here and below must be kept in step with the
    // enumeration. The entries differ from each other, so a key is handled at most once. Modes 1,
    // 14, 19 and 22 are in both lists and have a target position as well as a target object.
    const int withTargetPosition[] = {0, 1, 3, 5, 8, 9, 12, 14, 19, 22};
    for (int candidate : withTargetPosition)
        if (m == candidate)
            serializer->Update("targetPosition", &targetPosition);
    serializer->Update("targetOffset", &targetOffset);
    serializer->Update("use local coordinate offset", &useLocalCoordinatesForOffset);
    const int withTargetObject[] = {1, 2, 13, 14, 15, 19, 20, 22};
    for (int candidate : withTargetObject)
        if (m == candidate)
            serializer->Update("targetObject", targetObject);
    if (m == CAMMODE_ORBIT_PLAYER)
    {
        // The orbit modes reuse two flags under other names: the one for the animation's position
        // offset means a fixed angle here, and the one for the target point offset means
        // attachment. A value set in one mode therefore carries over when the mode changes.
        serializer->Update("use fixed angle", &useCameraPositionAsOffset);
        serializer->Update("attach to player", &useTargetPointAsOffset);
        serializer->Update("otp Player Offset", &otpPlayerOffset);
    }
    if (m == CAMMODE_ORBIT_OBJECT)
    {
        serializer->Update("Orient Through GameElement", orientThroughGE);
        serializer->Update("GameElement Offset", &orientThroughGEOffset);
        serializer->Update("use fixed angle", &useCameraPositionAsOffset);
        serializer->Update("attach to GameElement", &useTargetPointAsOffset);
        serializer->Update("otp GameElement Offset", &otpPlayerOffset);
        serializer->Update("Use Relative Position", &orientThroughGEUseRelativePosition);
        serializer->Update("Relative Cam Position", &orientThroughGERelativePosition);
    }
    if (reading && toDisk && !serializer->IsBinary())
    {
        String targetName;
        // Text files may name the target under this separate key. A name found here replaces the
        // targetObject read above, an empty one leaves it alone.
        serializer->Update("targetObjectName", targetName);
        if (!targetName.IsEmpty())
            targetObject = targetName;
    }
    if (!toDisk)
        serializer->Update("debugSetCamera", &debugSetCamera);
    serializer->Hint("hide", "");
    serializer->Update("HasIndicatorPosition", &hasSectorIndicator);
    serializer->Hint("hide", "");
    serializer->Update("IndicatorPosition", &sectorIndicator);
    if (!toDisk)
    {
        // The level's sectors are the game's: the editor shows whether one is chosen.
        String sector(hasSectorIndicator ? "<SET>" : "<NOT SET>");
        serializer->Update("Current PVS Sector", sector);
        if (selectPVSSector)
        {
            serializer->Update("Finish Selection", &OnBtnClick, this, 5);
        }
        else
        {
            serializer->Update("Select PVS Sector", &OnBtnClick, this, 3);
            if (hasSectorIndicator)
                serializer->Update("Clear PVS Sector", &OnBtnClick, this, 4);
        }
        if (m == CAMMODE_FIXED)
        {
            serializer->Update("Snapshot Editor-Cam", &OnBtnClick, this, 0);
            serializer->Update("Copy Fixed-Cam Into Editor-Cam", &OnBtnClick, this, 1);
        }
        if (m >= CAMMODE_SPLINE_AXIS_TARGET_SPLINE && m <= CAMMODE_SPLINE_TARGET_SPLINE)
            serializer->Update("Snapshot and Add Editor-Cam", &OnBtnClick, this, 2);
    }
    if (script != nullptr)
        serializer->Update("Script", script);

    serializer->Section("Wavering", "Unknown");
    serializer->Update("waverSpeed", &waverSpeed);
    serializer->Update("waverExtent", &waverExtent);
    // The key holds degrees while the member holds radians: the default of a sixth of pi is
    // written as 30. When writing, the line below merely converts the same value back.
    float tiltDegrees = Math::ToDegrees(waverTiltMax);
    serializer->Update("waverMaxTilt", &tiltDegrees);
    waverTiltMax = Math::ToRadians(tiltDegrees);
    serializer->SectionEnd();
    serializer->SectionEnd();

    // Writing ends here. What follows changes the element and would tear down a running camera if
    // it were done on every save.
    if (!reading)
        return;
    // This only reports the bad limit; loading goes on with the value as read. The value -1 for no
    // limit is reported too when smoothing is on.
    if (smooth && maxMovementPerSecond <= 0.0f)
        Error("%s: Smooth Movement set, MaxDistancePerSecond has invalid value: %f\n", GetName() ? GetName() : "",
              static_cast<double>(maxMovementPerSecond));
    // The parameter is set before the camera is built, because InitializeMovement reads it when it
    // prepares the controller.
    parameters->SetValue(PARAM_SMOOTHEN_MOVEMENT, smooth);
    // The camera is rebuilt with the new settings and registered again.
    Destroy();
    Create();
    // Create has just run with the old position, so whatever depends on the position is computed
    // again below.
    SetPosition(position);
    if (!toDisk)
    {
        SetRotation(GetRotation());
        UpdateRotation();
    }
    // The second call hands the new position to the controllers made by Create; it reuses them and
    // builds no new ones.
    InitializeMovement();
    targetDistance = GetPosition() - targetPosition;
    // The angle jumps to the setting instead of fading to it from the value before loading.
    upAngleOffsetFader.SetFade(upAngleOffset);
}

// Saves the progress of the motion, not the settings. The active flag is written directly because
// SetActive could set the covered distance, just restored, back to zero.
void CameraElement::SerializeSaveData(Serializer* serializer, const char* name)
{
    serializer->Section("CameraElement", name);
    serializer->Update("CoveredDistance", &coveredDistance);
    // Restored without starting the motion.
    serializer->Update("Is Active", &active);
    // An element whose camera has not been created yet has no camera section, so the data depends
    // on whether the camera exists at the time.
    if (camera != nullptr)
        camera->SerializeSaveData(serializer, "Camera");
    serializer->SectionEnd();
}
