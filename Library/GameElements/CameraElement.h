#pragma once
// A camera a level designer places: where it stands, what it looks at and how
// it moves (fixed, following the player or an object, along a spline, along
// an animated path, in a straight line, orbiting), its field of view and
// roll, its importance on the camera stack, its sway and an optional position
// whose sector stays visible while it is active. It owns one camera with a
// perspective projection and the view controller its mode needs, registers
// it with the camera manager under the element's name and, while the manager
// uses the camera, moves it every frame by writing its controllers.

#include "Library/GameElements/ElementSpline.h"
#include "Library/GameElements/GameElement.h"
#include "Library/GameElements/GameElementPointer.h"
#include "Library/Math/Quaternion.h"
#include "Library/Math/Vector3.h"
#include "Library/Util/Fader.h"
#include "Library/Util/SinFader.h"
#include "Library/Util/String.h"

#include <map>

class Camera;
class CameraPathController;
class CameraPathLookAtController;
class ElementScripts;
class LookAtController;
class LookDirController;
class PerspectiveController;

class CameraElement : public GameElement
{
public:
    enum CameraElementMode
    {
        CAMMODE_FIXED = 0,
        CAMMODE_FOLLOW_OBJECT = 1,
        CAMMODE_LOOKAT_OBJECT = 2,
        CAMMODE_FOLLOW_PLAYER = 3,
        CAMMODE_LOOKAT_PLAYER = 4,
        CAMMODE_FOLLOW_PLAYER_ROTATED = 5,
        CAMMODE_ANIMATION = 6,
        CAMMODE_ANIMATION_LOOKAT_PLAYER = 7,
        CAMMODE_LINEAR = 8,
        CAMMODE_LINEAR_PARALLEL = 9,
        CAMMODE_SPLINE = 10,
        CAMMODE_SPLINE_LOOKAT_PLAYER = 11,
        CAMMODE_SPLINE_LOOKAT_POINT = 12,
        CAMMODE_SPLINE_LOOKAT_OBJECT = 13,
        CAMMODE_FOLLOW_OBJECT_ROTATED = 14,
        CAMMODE_SPLINE_AXIS_LOOKAT_PLAYER = 15,
        CAMMODE_SPLINE_AXIS_TARGET_SPLINE = 16,
        CAMMODE_REFERENCE_SPLINE = 17,
        CAMMODE_SPLINE_TARGET_SPLINE = 18,
        CAMMODE_ORBIT_PLAYER = 19,
        CAMMODE_SPLINE_NEAREST_OBJECT = 20,
        CAMMODE_SPLINE_FRACTION = 21,
        CAMMODE_ORBIT_OBJECT = 22,
    };

    // Indices into the element's parameters.
    enum Parameter
    {
        PARAM_ANIM_SPEED = 0,
        PARAM_SMOOTHEN_MOVEMENT = 1,
    };

    static constexpr int PRIORITY = 31;

    CameraElement();
    ~CameraElement() override;

    const char* GetClassName() const override { return "CameraElement"; }
    void Serialize(Serializer* serializer, const char* name) override;
    void SerializeSaveData(Serializer* serializer, const char* name) override;
    bool IsUsingSaveData() const override { return true; }
    void Render() override {}
    void Update(float deltaTime) override;
    void Reset() override;
    // Starts or stops the mode's motion; the camera stack is left alone.
    void SetActive(bool on) override;
    void OnEvent(const GameEvent& event) override;
    Fader* GetFader() override { return &fovFader; }
    Parameters* GetParameters() override { return parameters; }
    Scripts* GetScripts() override;
    int GetPriority() const override { return PRIORITY; }

    unsigned GetNumPositionableSubObjects() const override;
    void SetSubPosition(const Vector3& position, unsigned index) override;
    void SetSubRotation(const Quaternion& rotation, unsigned index) override;
    Vector3 GetSubPosition(unsigned index) const override;
    Quaternion GetSubRotation(unsigned index) const override;

    // Creates, enters and registers the camera.
    void Create();
    void Destroy();
    // Prepares the view controller of the mode.
    void InitializeMovement();
    // To the field of view (radians) over the time, eased.
    void FadeFovWithEase(float fov, float time);
    // To the roll (degrees) over the time.
    void FadeUpAngle(float degrees, float time);
    // The mode's look point; false for modes without one.
    bool ComputeTargetPosition(Vector3& out);
    Vector3 GetTransformedTargetObject() const;
    // Turns the element toward its look point.
    void UpdateRotation();

    // Per-frame movement (the element writes its controllers; the camera
    // manager updates the camera afterwards).
    void UpdateCurrentAnimationSpeed(float deltaTime);
    void UpdateFov(float deltaTime);
    void UpdateMovement(float deltaTime);
    void UpdateSplineMovement(float deltaTime);
    void UpdateWavering(float deltaTime);

    Camera* GetCamera() const { return camera; }
    LookAtController* GetLookAtController() const { return lookAtController; }
    LookDirController* GetLookDirController() const { return lookDirController; }
    PerspectiveController* GetPerspectiveController() const { return perspectiveController; }
    float GetAnimationSpeed() const;
    bool IsSmoothMovementOn() const;

    // The element of a camera; null for cameras that belong to none.
    static CameraElement* GetCameraElement(Camera* camera);
    static bool IsSectorIndicatorAvailable(Camera* camera);
    // Vector3::ZERO for cameras of no element.
    static const Vector3& GetSectorIndicator(Camera* camera);
    // The editor's buttons; nothing in the game.
    static bool OnBtnClick(Object* object, int button);
    void EditDebugCamera() {}

    Parameters* parameters;
    float originalFov = 0.0f;
    int cameraMode = CAMMODE_FIXED;
    Vector3 targetPosition = Vector3::ZERO;
    // Element position - target position.
    Vector3 targetDistance = Vector3::ZERO;
    Vector3 linearDestinationPosition = Vector3::ZERO;
    Vector3 interpolatedPosition = Vector3::ZERO;
    Vector3 targetOffset = Vector3::ZERO;
    bool useLocalCoordinatesForOffset = false;
    GameElementPointer targetObject;
    bool debugSetCamera = false;
    Vector3 referenceAxisStart = Vector3::ZERO;
    Vector3 referenceAxisEnd = Vector3::ZERO;
    String animationfile;
    String modelfile;
    // The eased travel speed.
    float currentAnimationSpeed = 0.0f;
    Vector3 animationOffsetPosition = Vector3::ZERO;
    Vector3 otpPlayerOffset = Vector3::ZERO;
    Quaternion animationOffsetRotation = Quaternion::IDENTITY;
    // Animated modes: add the element position to the path offset; orbit modes: "use fixed angle".
    bool useCameraPositionAsOffset = false;
    bool loopCameraAnimation = false;
    float easeInTime = 0.0f;
    float easeOutTime = 0.0f;
    String animationBoneName;
    // Accelerating; false once easing out.
    bool easeIn = true;
    bool resetSplineCameraOnActivate = true;
    bool cameraSpeedRelativeToSplinePointDensity = false;
    Fader currentSplineSpeedWithPointDensity{1.0f};
    float aspect;
    float nearClip = 0.1f;
    float farClip = 10000.0f;
    // Roll about the view axis, degrees.
    float upAngleOffset = 0.0f;
    SinFader upAngleOffsetFader;
    // Radians.
    float fov;
    Fader fovFader{1.0f};
    bool easeFovStarted = false;
    float startEaseFadeValue = 0.0f;
    bool active = false;
    ElementSpline spline;
    ElementSpline animatedTargetPositionSpline;
    ElementSpline referenceSpline;
    // Arc length travelled on the spline.
    float coveredDistance = 0.0f;
    // Spline look-at-point mode: look point relative to the camera; orbit modes: "attach".
    bool useTargetPointAsOffset = false;
    bool hasSectorIndicator = false;
    Vector3 sectorIndicator = Vector3::ZERO;
    bool selectPVSSector = false;
    // Used when scripts push the camera.
    int importance = 0;
    float waverTimer = 0.0f;
    Vector3 waverSpeed = Vector3::ZERO;
    Vector3 waverExtent = Vector3::ZERO;
    // Radians.
    float waverTiltMax;
    float maxMovementPerSecond = -1.0f;
    float actualCoveredDistance = 0.0f;
    // The fraction of CAMMODE_SPLINE_FRACTION, 0-1 (the player's hold state drives it).
    float timeOnSpline = 0.0f;
    GameElementPointer orientThroughGE;
    Vector3 orientThroughGEOffset = Vector3::ZERO;
    bool orientThroughGEUseRelativePosition = false;
    Vector3 orientThroughGERelativePosition = Vector3(0.0f, 0.0f, 3.0f);

private:
    // What an editor handle addresses: the element, a spline point or a value; nothing when all are unset.
    struct SubObject
    {
        bool element = false;
        ElementSpline* spline = nullptr;
        unsigned point = 0;
        Vector3* value = nullptr;
    };
    SubObject FindSubObject(unsigned index);

    static bool IsLookAtMode(int mode);
    static bool IsSplineMode(int mode);
    static bool IsAnimatedMode(int mode) { return mode == CAMMODE_ANIMATION || mode == CAMMODE_ANIMATION_LOOKAT_PLAYER; }
    void SerializeAnimationSpeed(Serializer* serializer);
    // The density mode's speed for the arc of the covered distance (0 for an arc of no length).
    float DensitySpeed(unsigned arc) const;
    void ResetDensitySpeed();
    // The first element of a pointer, if it resolves.
    static GameElement* Resolve(const GameElementPointer& pointer);
    void UpdateStraightLine(float deltaTime);
    void UpdateOrbit();
    void ApplyRoll(float degrees);

    Camera* camera = nullptr;
    LookDirController* lookDirController = nullptr;
    LookAtController* lookAtController = nullptr;
    CameraPathController* pathController = nullptr;
    CameraPathLookAtController* pathLookatController = nullptr;
    PerspectiveController* perspectiveController = nullptr;
    ElementScripts* script;

    static std::map<Camera*, CameraElement*> cameraToCameraElement;
};
