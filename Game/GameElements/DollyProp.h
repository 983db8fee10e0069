#pragma once
// A scripted actor of staged scenes: an animated model (a character type's
// figure, with its particles, head look-at, eye blink and shadow, or any
// model and mesh pair) that plays its list of animations and moves by one of
// nine movement modes, until a script hands its place over to the real
// character. A figure of the player can carry the two ice picks in its hands.

#include "Editor/EditableSpline.h"
#include "Game/Gameplay/Animatable.h"
#include "Game/Gameplay/Flags.h"
#include "Game/Script/Scripts.h"
#include "Library/GameElements/GameElement.h"
#include "Library/GameElements/GameElementPointer.h"
#include "Library/Graphics/3d/RepositionableObject.h"
#include "Library/Math/Vector3.h"
#include "Library/Util/Color.h"
#include "Library/Util/Fader.h"
#include "Library/Util/Parameters.h"
#include "Library/Util/String.h"

#include <vector>

class AnimationTracker;
class EnemyParticleEffect;
class GrannyModel;
class PropAttributes;

class DollyProp : public GameElement, public RepositionableObject, public Animatable
{
public:
    enum MovementMode
    {
        MOVEMENT_FIX = 0,
        MOVEMENT_FOLLOW_POSITION = 1,
        MOVEMENT_FOLLOW_PLAYER_POSITION = 2,
        MOVEMENT_FOLLOW_PLAYER_ANGLE = 3,
        MOVEMENT_FOLLOW_PLAYER_POSITION_AND_ANGLE = 4,
        MOVEMENT_ANIMATION = 5,
        MOVEMENT_ANIMATION_LOOKAT = 6,
        MOVEMENT_SPLINE = 7,
        MOVEMENT_SPLINE_LOOKAT = 8,
    };

    enum ParameterIndex
    {
        PARAM_USE_ANIM_MOVING_SPEED = 0,
        PARAM_SNAP_TO_GROUND = 1,
        PARAM_MOVING_SPEED = 2,
    };

    struct AnimInfo
    {
        // Interned by the animation system; released with the dolly.
        const char* name = nullptr;
        int loopCount = 0;
    };

    static constexpr int PARAMETER_CAPACITY = 32;
    // More animations than this in level data are taken as a fault of the data.
    static constexpr int MAX_ANIMATIONS = 256;
    // The sector is looked up again once the dolly has moved farther than 0.5.
    static constexpr float SECTOR_DISTANCE_SQR = 0.25f;
    // The ground snap looks from this far above the point ...
    static constexpr float SNAP_ABOVE = 0.5f;
    // ... to this far below it.
    static constexpr float SNAP_BELOW = 4.0f;
    // The head turns at most this far from the bone's own facing (60 degrees).
    static constexpr float MAX_HEAD_TURN = 1.04719755f;
    // Braking at a spline's end never goes below this speed.
    static constexpr float MIN_BRAKING_SPEED = 0.1f;
    // The irradiance is looked up this high above the element.
    static constexpr float IRRADIANCE_HEIGHT = 1.8f;
    static constexpr const char* leftIcePickModelName = "<PP>/Props/Meshes/PRP_Iceaxe02.gr2";
    static constexpr const char* rightIcePickModelName = "<PP>/Props/Meshes/Weapon_Ice_Axe.gr2";
    static constexpr const char* LEFT_HAND_BONE = "jLeftHand";

    DollyProp();
    ~DollyProp() override;

    const char* GetClassName() const override { return "DollyProp"; }
    void Serialize(Serializer* serializer, const char* name) override;
    void SerializeSaveData(Serializer* serializer, const char* name) override;
    bool IsUsingSaveData() const override { return true; }
    void SetPosition(const Vector3& position) override;
    void SetRotation(const Quaternion& rotation) override;
    void Render() override;
    void Update(float dt) override;
    void Reset() override;
    void SetEnabled(bool enabled) override;
    void OnEvent(const GameEvent& event) override;
    Flags* GetFlags() override { return &flags; }
    Fader* GetFader() override { return &fader; }
    Parameters* GetParameters() override { return &parameters; }
    Scripts* GetScripts() override { return &script; }
    GrannyModel* GetModel() override { return model; }
    unsigned GetNumPositionableSubObjects() const override;
    void SetSubPosition(const Vector3& position, unsigned index) override;
    void SetSubRotation(const Quaternion& rotation, unsigned index) override;
    Vector3 GetSubPosition(unsigned index) const override;
    Quaternion GetSubRotation(unsigned index) const override;

    void Create();
    void Destroy();

    void InitializeMovement();
    void StartPathMovement();
    void UpdateCurrentMovingSpeed(float dt);
    void UpdateMovement(float dt);
    Vector3 SnapToGround(const Vector3& point);
    void LookAtPlayer();
    void RotateWithAnimation(float yaw);
    void OrientateWithPathDirection(const Vector3& direction);
    void LookatPosition(int boneIndex, const Vector3& target, float weight, float roll);
    // Where it stands and faces, how far its head is turned from its body
    // (degrees, towards +x positive) and towards what, for the run's account.
    String Describe() const;
    // The head's turn from the body's facing as the model is posed now, radians
    // in (-pi, pi]; 0 without a head.
    float GetHeadTurn() const;

    float GetCurrentMovingSpeed() const { return currentMovingSpeed; }
    // Fades the look-at weight to 1 (use) or 0 over time seconds.
    void SetUseLookatObject(bool use, float time);
    void SetLookAtObject(GameElementPointer object);

    void UpdateParticles(float dt);
    void CreateIcePicks();
    void DestroyIcePicks();
    void UpdateIcePicks();

    // While reading level data without a character type: the old character
    // names in "Model" become their current files, then the type is looked up.
    void ApplyLegacyModelNames();
    // The moving speed in use (parameter "Moving Speed").
    float GetMovingSpeed() const;

    Scripts script;
    Parameters parameters;
    EditableSpline spline;
    Fader fader;
    Flags flags;
    String modelName;
    String meshName;
    int characterType = -1;
    int animationsCount = 1;
    std::vector<AnimInfo> animation;
    GrannyModel* model = nullptr; // owned
    bool defaultPropAttributes = true;
    bool useDefaultParticles = true;
    PropAttributes* propAttributes = nullptr; // owned
    int movementMode = MOVEMENT_FIX;
    Vector3 targetPosition = Vector3::ZERO;
    float coveredDistance = 0.0f;
    int currentAnimation = 0;
    Vector3 targetOffset = Vector3::ZERO;
    Vector3 startPosition = Vector3::ZERO;
    float currentMovingSpeed = 0.0f;
    int moveLoopCount = 1;
    float easeInTime = 0.0f;
    float easeOutTime = 0.0f;
    bool orientateWithPath = false;
    int currentLoopCount = 0;
    bool permanentUpdateOfReferenceOffset = false;
    bool useReferencePoint = false;
    Vector3 referencePoint = Vector3::ZERO;
    Vector3 referenceOffset = Vector3::ZERO;
    String pathAnimationFilename;
    String pathModelFilename = "<pp>\\props\\meshes\\camera.gr2";
    GrannyModel* pathModel = nullptr; // owned
    AnimationTracker* pathAnimationTracker = nullptr;
    Vector3 pathCameraStartOffset = Vector3::ZERO;
    float offsetRotation = 0.0f;
    float animationCrossFadeTime = 0.2f;
    bool easeWhenSettingMovingSpeed = false;
    float easeSpeed = 2.0f;
    bool useYRootAnimation = false;
    float yRootOffset = 0.0f;
    Color irradianceOffset = Color::BLACK;
    bool startUseLookAtObject = false;
    bool useLookAtObject = false;
    bool useBoundingSphereAsShadowSphere = true;
    GameElementPointer startLookAtObject;
    GameElementPointer lookAtObject;
    Vector3 lookAtOffset = Vector3::ZERO;
    Fader lookAtFader{1.0f};
    Vector3 sectorIdPosition = Vector3::ZERO;
    int headBoneIndex = -1;
    EnemyParticleEffect* normalParticles = nullptr;  // owned
    EnemyParticleEffect* sensingParticles = nullptr; // owned
    bool showIcePicks = false;
    GrannyModel* leftIcePick = nullptr;  // owned
    GrannyModel* rightIcePick = nullptr; // owned
    int playerLeftHandIndex = -1;

private:
    void PlayFirstAnimation();
    void ReleaseAnimationNames();
    void SetUpShadow();
    void SerializeAnimations(Serializer* serializer);
    // Mode 1 and the spline modes: past the end, the next pass or the end.
    void ApplyLoopRule(float length);
    GameElement* ResolveLookAtObject() const;
    const char* NameForReports() const;
    // The bone's local orientation slerped toward the rotation (wii/).
    void BlendBoneOrientation(int bone, const Quaternion& target, float weight);
};
