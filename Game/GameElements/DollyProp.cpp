/*
 * Loads, animates, moves and draws a scripted prop, which is either a known character type or a
 * plain model and mesh pair. Reading level data fills the start values, then runs Destroy and
 * Create, which build the model, its animation trackers and its particles and start the movement
 * and the first animation. Update then advances the pose, blends in the head's look-at turn, and
 * moves the prop; Render draws it with the current fade. Save data carries the values that change
 * during play, while Reset goes back to the level's start values.
 */
#include "Game/GameElements/DollyProp.h"

#include "Game/Assets/AssetManager.h"
#include "Game/Character/CharacterManager.h"
#include "Game/Enemy/EnemyParticleEffect.h"
#include "Game/GameElements/IrradianceVolume.h"
#include "Game/Physics/Physics.h"
#include "Game/Player/Player.h"
#include "Game/Player/PlayerBlink.h"
#include "Game/Player/PlayerFootstep.h"
#include "Game/VisualFx/Shaders/GhostShader.h"
#include "Library/AnimationSystem/AnimationSystem.h"
#include "Library/Debug/Debug.h"
#include "Library/GameElements/GameEvent.h"
#include "Library/Graphics/3d/PropAttributes.h"
#include "Library/Graphics/Granny/AnimationTracker.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Graphics/Granny/GrannyScene.h"
#include "Library/Graphics/Granny/GrannySkeleton.h"
#include "Library/Graphics/Lighting/ShadowManager.h"
#include "Library/Graphics/RenderStates.h"
#include "Library/Graphics/Technique.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/Math.h"
#include "Library/Math/Matrix3.h"
#include "Library/Math/Matrix4.h"
#include "Library/Platform/Platform.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>

// Ties the name "DollyProp" to this class during static initialisation, so elements can be created
// from that name.
static FactoryRegister<GameElement, DollyProp> registerDollyProp("DollyProp");

namespace
{
// The first and last entries match MOVEMENT_FIX and MOVEMENT_SPLINE_LOOKAT, the bounds Serialize
// checks. The chosen entry is handled as an integer mode, so the order here has to stay in step
// with the MOVEMENT_ values.
constexpr const char* MOVEMENT_MODE_HINT =
    "combobox [Fix][Follow Position][Player Position][Player Angle][Player "
    "Position/Angle][Animation][Animation Lookat][Spline][Spline Lookat]";

// Old character file names of level data and the files that replaced them.
struct LegacyModelName
{
    const char* oldName;
    // Both replacements take the place of the matched part alone; a path or suffix around the old
    // name is kept.
    const char* newModel;
    const char* newMesh;
};
// The first row whose old name occurs in the model name wins, so a more specific name would have
// to stand before a shorter one it contains.
constexpr LegacyModelName LEGACY_MODEL_NAMES[] = {
    {"farmer01_all", "newFarmer/ENMY_F01_V1_model", "newFarmer/ENMY_F01_V1_mesh"},
    {"holvar_all", "dravin_model", "dravin_mesh"},
    {"HOLVAR_model", "dravin_model", "dravin_mesh"},
};

// Character types that hold ice picks.
bool DollyCarriesIcePicks(int type)
{
    return type == CHARACTER_PLAYER || type == CHARACTER_TAMSEK || type == CHARACTER_TAMSEK_MOUNTAIN;
}

// Guards the casts to unsigned before a type is handed to CharacterManager: a negative type would
// otherwise turn into a huge index.
bool IsDollyCharacterType(int type)
{
    return type >= 0 && type < NUM_CHARACTERS;
}

std::string DollyLowerCase(const char* text)
{
    // A null text becomes an empty string, since building a std::string from a null pointer is
    // undefined.
    std::string lower = text != nullptr ? text : "";
    // The lambda takes unsigned char because tolower is undefined for negative values, which plain
    // char can give for bytes above 127.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// The first occurrence of the old name (any case) in the text replaced by the new one.
String DollyReplaceIgnoringCase(const String& text, const char* oldName, const char* newName)
{
    std::string value = text.c_str();
    // The search runs on lower-case copies, but lowering keeps one character for one character, so
    // the position found is also right in the original text. Without a match the text comes back
    // unchanged.
    const size_t at = DollyLowerCase(value.c_str()).find(DollyLowerCase(oldName));
    if (at != std::string::npos)
        value.replace(at, std::string(oldName).size(), newName);
    return String(value.c_str());
}

} // namespace

// The fader starts at 1, fully shown. The parameters are registered here, before any level data is
// read, because Serialize and the save data address them by their PARAM_ ids.
DollyProp::DollyProp()
    : RepositionableObject(this), script(this), parameters(PARAMETER_CAPACITY),
      spline(this, true, Vector3::ZERO, Vector3::X_AXIS), fader(1.0f), flags(this)
{
    parameters.AddParameter("Use Anim Moving Speed", false, PARAM_USE_ANIM_MOVING_SPEED);
    parameters.AddParameter("SnapToGround", false, PARAM_SNAP_TO_GROUND);
    parameters.AddParameter("Moving Speed", 1.0f, PARAM_MOVING_SPEED);
    // It has a key of its own.
    parameters.SetSerializable(PARAM_MOVING_SPEED, false);
    // Owned by the prop and freed in the destructor, not in Destroy, so the attributes survive
    // when the model is rebuilt.
    propAttributes = new PropAttributes(this);
    CharacterManager::Instance().ConfigurePropAttributes(CHARACTER_INVALID, *propAttributes);
    fadeTime = animationCrossFadeTime;
}

DollyProp::~DollyProp()
{
    // Destroy goes first because it clears the trackers that were made from the animation names;
    // the names are released last.
    Destroy();
    delete propAttributes;
    delete pathModel;
    ReleaseAnimationNames();
}

const char* DollyProp::NameForReports() const
{
    // The result goes into %s formats, where a null pointer would be undefined, so a nameless prop
    // reports an empty string.
    return GetName() != nullptr ? GetName() : "";
}

void DollyProp::ReleaseAnimationNames()
{
    for (AnimInfo& info : animation)
    {
        AnimationSystem::ReleaseName(info.name);
        // Cleared so that a later pass over the list does not release the same name twice.
        info.name = nullptr;
    }
}

// ---- Level data and save data -------------------------------------------------------------------

void DollyProp::SerializeAnimations(Serializer* serializer)
{
    const bool reading = serializer->IsReading();
    int count = animationsCount;
    serializer->Update("Animations Count", &count);
    if (reading)
    {
        // At least one entry is kept, so a stored 0 becomes 1 and PlayFirstAnimation finds an
        // entry 0, even if its name is empty.
        if (count < 1)
        {
            count = 1;
            serializer->Hint("Animations Count", "changed");
        }
        if (count > MAX_ANIMATIONS)
        {
            Error("DollyProp %s: \"Animations Count\" %d is more than %d\n", NameForReports(), count,
                  MAX_ANIMATIONS);
            count = MAX_ANIMATIONS;
        }
        // The count decides how many keys follow, so the serializer is told when it differs from
        // the one held before.
        if (count != animationsCount)
            serializer->Hint("Animations Count", "changed");
        animationsCount = count;
    }
    // Names in entries about to be cut off are released before the resize drops them. Going from 5
    // animations to 3, entries 3 and 4 are released here and entries 0 to 2 stay.
    for (size_t i = static_cast<size_t>(animationsCount); i < animation.size(); ++i)
        AnimationSystem::ReleaseName(animation[i].name);
    animation.resize(static_cast<size_t>(animationsCount));
    char key[32];
    for (int i = 0; i < animationsCount; ++i)
    {
        AnimInfo& info = animation[static_cast<size_t>(i)];
        String name(info.name != nullptr ? info.name : "");
        // The keys count from 1 while the list counts from 0: entry 0 is stored as "Animation 1"
        // with "Anim Loop Count 1".
        std::snprintf(key, sizeof(key), "Animation %d", i + 1);
        serializer->Hint(key, AssetManager::GRANNY_FILE_HINT);
        serializer->Update(key, name);
        if (reading)
        {
            AnimationSystem::ReleaseName(info.name);
            info.name = AnimationSystem::GetName(name.c_str());
        }
        std::snprintf(key, sizeof(key), "Anim Loop Count %d", i + 1);
        serializer->Update(key, &info.loopCount);
    }
}

// Serves both reading and writing. Values that need checking or a setter pass through locals and
// are taken over only when reading. The order matters: the movement mode and the reference point
// flag must be known before the keys that depend on them, and the model is rebuilt once the values
// it needs are in.
void DollyProp::Serialize(Serializer* serializer, const char* name)
{
    const bool reading = serializer->IsReading();
    serializer->Section("DollyProp", name);
    GameElement::Serialize(serializer, name);
    Vector3 position = GetPosition();
    Quaternion rotation = GetRotation();

    serializer->Hint("Model", AssetManager::GRANNY_FILE_HINT);
    serializer->Update("Model", modelName);
    serializer->Hint("Mesh", AssetManager::GRANNY_FILE_HINT);
    serializer->Update("Mesh", meshName);
    // Stored one higher than the internal type. A stored 1 gives type 0 and a stored
    // NUM_CHARACTERS gives the last type; a stored 0 or anything above the range gives
    // CHARACTER_INVALID.
    int type = characterType + 1;
    serializer->Hint("Character Type", CharacterManager::Instance().GetComboBoxString(true).c_str());
    serializer->Update("Character Type", &type);
    if (reading)
        characterType = type >= 1 && IsDollyCharacterType(type - 1) ? type - 1 : CHARACTER_INVALID;
    PropAttributes::SerializeWithDefault(serializer, defaultPropAttributes, propAttributes);
    serializer->Update("UseDefaultParticles", &useDefaultParticles);
    SerializeAnimations(serializer);
    serializer->Update("Position", &position);
    serializer->Update("Rotation", &rotation);
    serializer->Update("use y root movement", &useYRootAnimation);
    serializer->Update("Irradiance Offset", &irradianceOffset);

    int mode = movementMode;
    serializer->Hint("Movement Mode", MOVEMENT_MODE_HINT);
    serializer->Update("Movement Mode", &mode);
    if (reading)
    {
        // An unknown mode is reported and replaced by the fixed one, so the switch below and the
        // later movement code work with a mode in range.
        if (mode < MOVEMENT_FIX || mode > MOVEMENT_SPLINE_LOOKAT)
        {
            Error("DollyProp %s: movement mode %d is not known, the dolly stays\n", NameForReports(), mode);
            mode = MOVEMENT_FIX;
        }
        if (mode != movementMode)
            serializer->Hint("Movement Mode", "changed");
        movementMode = mode;
    }
    float speed = 0.0f;
    // The start value is written, not the current one, so a speed changed during play does not
    // leak into the level data.
    parameters.GetStartValue(PARAM_MOVING_SPEED, &speed, sizeof(speed));
    serializer->Update("Moving Speed", &speed);
    if (reading)
        parameters.SetValue(PARAM_MOVING_SPEED, speed);
    serializer->Update("Loop Count", &moveLoopCount);
    serializer->Update("Ease In", &easeInTime);
    serializer->Update("Ease Out", &easeOutTime);
    // The set of keys depends on the mode just read. A new mode with settings of its own needs a
    // case here, or its settings are neither stored nor loaded.
    switch (movementMode)
    {
    case MOVEMENT_FOLLOW_PLAYER_POSITION:
    case MOVEMENT_FOLLOW_PLAYER_POSITION_AND_ANGLE:
        serializer->Update("Target Offset", &targetOffset);
        break;
    case MOVEMENT_FOLLOW_POSITION:
        serializer->Update("Target Position", &targetPosition);
        parameters.Serialize(serializer, "Parameters", false);
        serializer->Update("Orientate With Path", &orientateWithPath);
        break;
    case MOVEMENT_ANIMATION:
    case MOVEMENT_ANIMATION_LOOKAT:
        serializer->Hint("Path Anim-File", AssetManager::GRANNY_FILE_HINT);
        serializer->Update("Path Anim-File", pathAnimationFilename);
        serializer->Hint("Path Model-File", AssetManager::GRANNY_FILE_HINT);
        serializer->Update("Path Model-File", pathModelFilename);
        break;
    case MOVEMENT_SPLINE:
    case MOVEMENT_SPLINE_LOOKAT:
        parameters.Serialize(serializer, "Parameters", false);
        serializer->Update("Orientate With Path", &orientateWithPath);
        spline.Serialize(serializer, name);
        break;
    default:
        break;
    }
    const bool usedReference = useReferencePoint;
    serializer->Update("Use Reference Point", &useReferencePoint);
    // Switching the flag adds or removes the two keys below, so the serializer is told about the
    // change.
    if (usedReference != useReferencePoint)
        serializer->Hint("Use Reference Point", "changed");
    if (useReferencePoint)
    {
        serializer->Update("Keep Updating Reference Offset", &permanentUpdateOfReferenceOffset);
        serializer->Update("Reference Point", &referencePoint);
    }
    serializer->Hint("Script", "script");
    serializer->Update("Script", &script);
    serializer->Update("Animation Crossfade Time", &animationCrossFadeTime);
    fadeTime = animationCrossFadeTime;
    serializer->Update("Enable Moving Speed Easing", &easeWhenSettingMovingSpeed);
    serializer->Update("Moving Speed Easing Speed", &easeSpeed);
    serializer->Update("LookAt Object", startLookAtObject);
    serializer->Update("LookAt Offset", &lookAtOffset);
    serializer->Update("Use LookAt", &startUseLookAtObject);
    serializer->Update("Use BoundingSphere as ShadowSphere", &useBoundingSphereAsShadowSphere);
    serializer->Update("Show IcePicks", &showIcePicks);

    if (reading)
    {
        // Old file names are looked at only if no valid character type was given. If they lead to
        // a known character, the type takes over and the names are emptied below, because Create
        // builds characters from the type alone.
        if (!IsDollyCharacterType(characterType))
            ApplyLegacyModelNames();
        if (IsDollyCharacterType(characterType))
        {
            modelName = String();
            meshName = String();
        }
        // The old model, trackers and particles must go before Create overwrites the pointers to
        // them.
        Destroy();
        Create();
        // Applied after Create so that the setters place the new model along with the element;
        // Create itself used the position held before.
        SetPosition(position);
        SetRotation(rotation);
        StoreStartPosition();
        startPosition = GetStartPosition();
        // The start values come from level data; the current ones may be changed later by
        // SetLookAtObject and SetUseLookatObject. The weight jumps straight to its end value, so a
        // freshly loaded prop does not ease its head round.
        lookAtObject = startLookAtObject;
        useLookAtObject = startUseLookAtObject;
        lookAtFader.SetFade(useLookAtObject ? 1.0f : 0.0f);
        // The status follows the technique: one that needs alpha sorting marks the prop as
        // transparent, any other clears the mark left by an earlier load.
        if (Technique* technique = propAttributes->GetTechnique())
        {
            if (technique->NeedsAlphaSorting())
                SetStatus(STATUS_TRANSPARENT, true);
            else
                ClearStatus(STATUS_TRANSPARENT, true);
        }
    }
    serializer->SectionEnd();
    if (reading)
        SetUpShadow();
}

void DollyProp::ApplyLegacyModelNames()
{
    for (const LegacyModelName& legacy : LEGACY_MODEL_NAMES)
    {
        if (DollyLowerCase(modelName.c_str()).find(DollyLowerCase(legacy.oldName)) == std::string::npos)
            continue;
        // The mesh name is derived from the old model name, so it must be set before the model
        // name is replaced. With "props/HOLVAR_model" the third row matches, giving the mesh
        // "props/dravin_mesh" and then the model "props/dravin_model".
        meshName = DollyReplaceIgnoringCase(modelName, legacy.oldName, legacy.newMesh);
        modelName = DollyReplaceIgnoringCase(modelName, legacy.oldName, legacy.newModel);
        break;
    }
    // Runs even when no row matched, since current file names can belong to a character too.
    characterType = CharacterManager::Instance().FindMatchingCharacter(meshName.c_str(), modelName.c_str());
}

// Brings the prop's shadow in line with its character type. Types that need no shadow lose their
// caster, and player types take the resolution of the player's own shadow. Without a player, or
// with a resolution of 0, a prop that casts no shadow is left alone.
void DollyProp::SetUpShadow()
{
    ShadowManager& shadows = ShadowManager::Instance();
    Player* player = Player::singletonPointer;
    const unsigned playerResolution = player != nullptr ? shadows.GetShadowResolution(player) : 0;
    const bool playerType = CharacterManager::IsPlayerCharacter(characterType);
    if (HasStatus(STATUS_CAST_SHADOW))
    {
        if (!CharacterManager::NeedsShadows(characterType))
        {
            // The status and the manager's list of casters change together; Update relies on the
            // status when it refreshes the sphere.
            ClearStatus(STATUS_CAST_SHADOW, true);
            shadows.RemoveCaster(this);
        }
        else if (playerType && playerResolution > 0)
        {
            shadows.ChangeShadowResolution(this, playerResolution);
        }
        return;
    }
    if (!playerType || playerResolution == 0)
        return;
    // The caster's sphere: level data gave none.
    if (shadowData == nullptr)
    {
        shadowData = new ShadowData();
        shadowData->shadowSphere = boundingSphere;
    }
    shadowData->shadowMapResolution = static_cast<int>(playerResolution);
    SetStatus(STATUS_CAST_SHADOW, true);
    shadows.AddCaster(this, playerResolution);
}

// Stores what can change during play: status, script, placement, progress, speed, look-at and
// animation. Level settings such as the model or the movement mode are absent, so the level data
// must have been read first.
void DollyProp::SerializeSaveData(Serializer* serializer, const char* name)
{
    const bool reading = serializer->IsReading();
    serializer->Section("DollyProp", name);
    int status = static_cast<int>(statusFlags);
    serializer->Update("statusFlags", &status);
    script.SerializeSaveData(serializer, "Script");
    Vector3 position = GetPosition();
    Quaternion rotation = GetRotation();
    serializer->Update("position", &position);
    serializer->Update("rotation", &rotation);
    serializer->Update("coveredDistance", &coveredDistance);
    serializer->Update("currentMovingSpeed", &currentMovingSpeed);
    serializer->Update("LookAt Object", lookAtObject);
    serializer->Update("LookAt Offset", &lookAtOffset);
    serializer->Update("Use LookAt", &useLookAtObject);
    fader.Serialize(serializer, "fader");
    // The parameters go through locals because they are reached through getters and setters; the
    // locals are written back after the early return that ends a save.
    bool useAnimSpeed = parameters.GetBool(PARAM_USE_ANIM_MOVING_SPEED);
    bool snap = parameters.GetBool(PARAM_SNAP_TO_GROUND);
    float speed = parameters.GetFloat(PARAM_MOVING_SPEED);
    serializer->Update("Use Anim Moving Speed", &useAnimSpeed);
    serializer->Update("SnapToGround", &snap);
    serializer->Update("Moving Speed", &speed);
    Animatable::SerializeSaveData(serializer, "Animatable");
    serializer->SectionEnd();
    if (!reading)
        return;
    statusFlags = static_cast<unsigned>(status);
    parameters.SetValue(PARAM_USE_ANIM_MOVING_SPEED, useAnimSpeed);
    parameters.SetValue(PARAM_SNAP_TO_GROUND, snap);
    parameters.SetValue(PARAM_MOVING_SPEED, speed);
    // The setters are used so that the model follows the restored placement.
    SetPosition(position);
    SetRotation(rotation);
    script.Reset();
    // Only the on/off choice is saved, not how far a fade had come. A prop saved halfway through
    // turning its head is restored at the end of that turn.
    lookAtFader.SetFade(useLookAtObject ? 1.0f : 0.0f);
}

// ---- Creation -----------------------------------------------------------------------------------

void DollyProp::Create()
{
    // Begins an allocation group that EndAllocGroup must close, so an early return between the two
    // would leave it open.
    BeginAllocGroup(ALLOCGROUP_DOLLIES);
    CharacterManager& characters = CharacterManager::Instance();
    const bool isCharacter = IsDollyCharacterType(characterType);
    if (isCharacter)
    {
        model = characters.CreateModel(static_cast<unsigned>(characterType));
        // Particles belong to character types and are made only with a model and with the level's
        // consent; both pointers may stay null, and UpdateParticles checks for that.
        if (model != nullptr && useDefaultParticles)
            characters.CreateEnemyParticleEffects(static_cast<unsigned>(characterType), this, normalParticles,
                                                  sensingParticles);
    }
    else if (!modelName.IsEmpty() && !meshName.IsEmpty())
    {
        // A plain prop needs both names. With either one missing the model stays null, and Update
        // and Render then leave early.
        model = AssetManager::Instance().CreateGrannyModelMesh(modelName.c_str(), meshName.c_str(), nullptr,
                                                               GrannyScene::LOADFLAG_DEFAULT);
    }
    if (model != nullptr)
    {
        model->EnableVda(true);
        model->SetPosition(GetPosition());
        model->SetRotation(GetRotation());
        SetBoundingSphere(model->GetBoundingSphere());
        const GrannySkeleton* skeleton = model->GetSkeleton();
        const char* head =
            isCharacter ? characters.GetHeadBoneName(static_cast<unsigned>(characterType)) : nullptr;
        // Stays -1 for plain props and for characters without a head bone, which switches off the
        // look-at in Update.
        headBoneIndex = skeleton != nullptr && head != nullptr ? skeleton->FindBone(head) : -1;
        for (const AnimInfo& info : animation)
        {
            // Unnamed entries are allowed in the level data and get no tracker.
            if (info.name == nullptr || info.name[0] == '\0')
                continue;
            if (AddAnimationTracker(model, String(info.name)) < 0)
                Error("Could not add animation to model at dollyprop: %s\n", NameForReports());
        }
    }
    if (defaultPropAttributes)
        characters.ConfigurePropAttributes(characterType, *propAttributes);
    InitializeMovement();
    fadeTime = animationCrossFadeTime;
    PlayFirstAnimation();
    EndAllocGroup();
    // The names have served their purpose once the model exists, so they are emptied here.
    modelName = String();
    meshName = String();
}

void DollyProp::PlayFirstAnimation()
{
    if (animation.empty())
        return;
    currentAnimation = 0;
    PlayAnimation(0, 1.0f, animation[0].loopCount, 0.0f);
}

// Takes down what Create and the ice picks built, and sets the pointers to null so that it can run
// again, as it does on each read and in the destructor.
void DollyProp::Destroy()
{
    delete normalParticles;
    normalParticles = nullptr;
    delete sensingParticles;
    sensingParticles = nullptr;
    if (model != nullptr)
        model->EnableVda(false);
    // The animation state and the trackers were set up on this model, so they are cleared before
    // it is deleted.
    ResetAnimatable();
    trackers.clear();
    delete model;
    model = nullptr;
    DestroyIcePicks();
    headBoneIndex = -1;
}

// ---- Life cycle ---------------------------------------------------------------------------------

void DollyProp::Reset()
{
    GameElement::Reset();
    script.Reset();
    fader.Reset();
    flags.Reset();
    ResetAnimatable();
    // The start values are copied back before the movement and the first animation begin again, so
    // both restart with the level's settings and not with those a script left behind.
    parameters.CopyStartToDynamicValues();
    InitializeMovement();
    PlayFirstAnimation();
    yRootOffset = 0.0f;
    lookAtFader.SetFade(startUseLookAtObject ? 1.0f : 0.0f);
}

void DollyProp::SetEnabled(bool enabled)
{
    // Nothing is done when the state stays the same, so the movement is not restarted by enabling
    // a prop that is already enabled.
    if (enabled == IsEnabled())
        return;
    Player* player = Player::singletonPointer;
    PlayerFootstep* footsteps = player != nullptr ? player->footsteps : nullptr;
    if (enabled)
    {
        // A prop that plays the player takes over the footsteps while it is enabled; disabling it
        // hands them back to the player's own model.
        if (characterType == CHARACTER_PLAYER && model != nullptr && footsteps != nullptr)
            footsteps->SetModel(model);
        InitializeMovement();
    }
    else
    {
        if (characterType == CHARACTER_PLAYER && footsteps != nullptr)
            footsteps->SetModel(player->GetModel());
        DestroyIcePicks();
    }
    GameElement::SetEnabled(enabled);
    // Comes after the base call because UpdateParticles asks IsEnabled. The effects thus switch
    // with the prop at once and do not wait for its next update.
    UpdateParticles(0.1f);
}

void DollyProp::OnEvent(const GameEvent& event)
{
    script.OnEvent(event);
}

void DollyProp::SetUseLookatObject(bool use, float time)
{
    useLookAtObject = use;
    // The weight glides to its new end over the given time. When switching off, Update goes on
    // aiming at the target until the weight reaches 0, so the head eases back.
    lookAtFader.FadeTo(use ? 1.0f : 0.0f, time);
}

void DollyProp::SetLookAtObject(GameElementPointer object)
{
    lookAtObject = object;
}

float DollyProp::GetMovingSpeed() const
{
    return parameters.GetFloat(PARAM_MOVING_SPEED);
}

// ---- Placement ----------------------------------------------------------------------------------

void DollyProp::SetPosition(const Vector3& position)
{
    GameElement::SetPosition(position);
    // The model keeps a placement of its own, so both have to be moved; moving the element alone
    // would leave the drawn model behind.
    if (model != nullptr)
        model->SetPosition(position);
}

void DollyProp::SetRotation(const Quaternion& rotation)
{
    GameElement::SetRotation(rotation);
    if (model != nullptr)
        model->SetRotation(rotation);
}

// The sub-objects are numbered with the prop or the spline points first and the reference point
// last. Following a position with a reference point gives 3: index 0 is the prop, 1 the target and
// 2 the reference point.
unsigned DollyProp::GetNumPositionableSubObjects() const
{
    unsigned count = 1;
    if (movementMode == MOVEMENT_FOLLOW_POSITION)
        count = 2;
    else if (movementMode == MOVEMENT_SPLINE || movementMode == MOVEMENT_SPLINE_LOOKAT)
        count = spline.GetPointCount();
    return useReferencePoint ? count + 1 : count;
}

void DollyProp::SetSubPosition(const Vector3& position, unsigned index)
{
    // Checked first because the reference point's index depends on the mode: it is the last index,
    // whatever the count before it.
    if (useReferencePoint && index + 1 == GetNumPositionableSubObjects())
    {
        referencePoint = position;
        return;
    }
    if (movementMode == MOVEMENT_SPLINE || movementMode == MOVEMENT_SPLINE_LOOKAT)
    {
        // Point 0 of the spline also moves the dolly.
        spline.SetPoint(index, position);
        return;
    }
    if (index == 0)
        SetPosition(position);
    else
        targetPosition = position;
}

Vector3 DollyProp::GetSubPosition(unsigned index) const
{
    if (useReferencePoint && index + 1 == GetNumPositionableSubObjects())
        return referencePoint;
    if (movementMode == MOVEMENT_SPLINE || movementMode == MOVEMENT_SPLINE_LOOKAT)
        return spline.GetPoint(index);
    return index == 0 ? GetPosition() : targetPosition;
}

void DollyProp::SetSubRotation(const Quaternion& rotation, unsigned)
{
    // There is one rotation for the whole prop, so the index does not matter.
    SetRotation(rotation);
}

Quaternion DollyProp::GetSubRotation(unsigned) const
{
    return GetRotation();
}

// ---- Particles and ice picks --------------------------------------------------------------------

void DollyProp::UpdateParticles(float dt)
{
    const bool shown = IsEnabled() && IsVisible();
    // A hidden or disabled prop counts as not sensed, which turns both effects off. When it is
    // shown, exactly one of the two is active, depending on whether the player is sensing.
    const bool sensing =
        shown && Player::singletonPointer != nullptr && Player::singletonPointer->IsSensing();
    if (sensingParticles != nullptr)
        sensingParticles->SetActive(sensing);
    if (normalParticles != nullptr)
        normalParticles->SetActive(shown && !sensing);
    // The effects are updated even when inactive, after their new state has been set.
    if (sensingParticles != nullptr)
        sensingParticles->Update(dt);
    if (normalParticles != nullptr)
        normalParticles->Update(dt);
}

// Makes whichever pick is still missing and looks up the left hand's bone. Types that carry no
// picks leave with the pointers null, which UpdateIcePicks then reports.
void DollyProp::CreateIcePicks()
{
    if (!DollyCarriesIcePicks(characterType))
        return;
    AssetManager& assets = AssetManager::Instance();
    if (leftIcePick == nullptr)
        leftIcePick = assets.CreateGrannyModel(leftIcePickModelName, nullptr, GrannyScene::LOADFLAG_DEFAULT);
    if (rightIcePick == nullptr)
        rightIcePick =
            assets.CreateGrannyModel(rightIcePickModelName, nullptr, GrannyScene::LOADFLAG_DEFAULT);
    // A bone index that was found is kept, so the skeleton is not searched again when the picks
    // are made anew.
    if (playerLeftHandIndex != -1)
        return;
    if (model == nullptr)
    {
        Error("%s: Trying to get left hand bone index, but model is NULL!", NameForReports());
        return;
    }
    const GrannySkeleton* skeleton = model->GetSkeleton();
    playerLeftHandIndex = skeleton != nullptr ? skeleton->FindBone(LEFT_HAND_BONE) : -1;
}

void DollyProp::DestroyIcePicks()
{
    delete leftIcePick;
    leftIcePick = nullptr;
    delete rightIcePick;
    rightIcePick = nullptr;
}

void DollyProp::UpdateIcePicks()
{
    if (model == nullptr)
        return;
    if (leftIcePick == nullptr || rightIcePick == nullptr)
        CreateIcePicks();
    if (leftIcePick == nullptr || rightIcePick == nullptr || playerLeftHandIndex < 0)
    {
        Error("%s : Show Ice Picks activated, but invalid character", NameForReports());
        return;
    }
    Matrix4 hand;
    model->GetPosedBoneMatrix(playerLeftHandIndex, hand);
    const Quaternion r = model->GetRotation();
    const Vector3 p = model->GetPosition();
    // The bone's matrix is relative to the model, so the model's rotation and position are applied
    // on top to reach world space. The small offset is turned with the hand and therefore keeps
    // the pick in the grip in any pose.
    const Quaternion handTurn = r * Quaternion(hand.GetRotation());
    const Vector3 leftAt = p + r * hand.GetTranslation() + handTurn * Vector3(-0.1f, -0.03f, -0.12f);
    const Quaternion leftTurn =
        handTurn * Quaternion(Vector3::X_AXIS, Math::HALF_PI) * Quaternion(Vector3::Y_AXIS, Math::HALF_PI);
    leftIcePick->SetMatrix(Matrix4(leftAt, leftTurn));
    // Without a player to supply the attachment data, the right pick stays at the model's own
    // place and rotation.
    Vector3 rightAt = p;
    Quaternion rightTurn = r;
    if (Player::singletonPointer != nullptr)
        Player::singletonPointer->GetAttachmentData(model, Player::ATTACHMENT_WEAPON_BONE, rightAt,
                                                    rightTurn);
    rightIcePick->SetMatrix(Matrix4(rightAt, rightTurn));
}

// ---- Drawing ------------------------------------------------------------------------------------

void DollyProp::Render()
{
    if (model == nullptr)
        return;
    const float fade = fader.GetValue();
    // At a fade of 0 nothing would be seen, so drawing is skipped. This happens before the model
    // is moved or the shader factors are changed, so there is nothing to restore.
    if (std::fabs(fade) <= Math::FLOAT_EPSILON)
    {
        model->FreeVertexUnit();
        return;
    }
    const Vector3 position = model->GetPosition();
    // The root height is added just for drawing and taken back at the end; without that step the
    // offset would add up from frame to frame.
    if (useYRootAnimation)
        model->SetPosition(position + Vector3(0.0f, yRootOffset, 0.0f));
    if (showIcePicks)
        UpdateIcePicks();
    // Asked after UpdateIcePicks, so picks made in this very frame are drawn too, and a failed
    // creation leaves them out.
    const bool picks = showIcePicks && leftIcePick != nullptr && rightIcePick != nullptr;
    float savedColor = 0.0f;
    float savedAlpha = 0.0f;
    float savedDistort = 0.0f;
    // These factors are global to the shader. They are saved here and put back after drawing, or
    // the fade of this prop would spill over to whatever is drawn next.
    GhostShader::GetGlobalFactors(savedColor, savedAlpha, savedDistort);
    float alpha = 1.0f;
    float distort = 0.0f;
    GhostShader::ComputeFactors(fade, alpha, distort);
    GhostShader::SetGlobalFactors(1.0f, alpha, distort);
    if (HasStatus(STATUS_RENDERING_SHADOW))
    {
        RenderStatesBuffer states;
        // In the shadow pass the fade scales a white constant, so a fade of 0.5 gives half of
        // white and the shadow fades along with the prop.
        states.Set(RenderStates::COMBINER_CONSTANT, Color::WHITE * fade, 0);
        model->Render();
        if (picks)
        {
            leftIcePick->Render();
            rightIcePick->Render();
        }
        states.Reset();
    }
    else
    {
        // The light is sampled above the element's own position, not the raised model, so the root
        // offset does not change the lighting. The level's offset is added before the fade is set
        // as alpha, so it cannot alter the alpha.
        Color color =
            IrradianceVolume::GetIrradiance(GetPosition() + Vector3(0.0f, IRRADIANCE_HEIGHT, 0.0f)) +
            irradianceOffset;
        color.alpha = fade;
        if (Technique* technique = propAttributes->PrepareTechnique(&color, nullptr))
        {
            PropAttributes::RenderModel(
                model, technique, CharacterManager::Instance().NeedsSeparateAlphaRendering(characterType));
            if (picks)
            {
                PropAttributes::RenderModel(leftIcePick, technique, false);
                PropAttributes::RenderModel(rightIcePick, technique, false);
            }
        }
    }
    GhostShader::SetGlobalFactors(savedColor, savedAlpha, savedDistort);
    if (useYRootAnimation)
        model->SetPosition(position);
}

// ---- Update -------------------------------------------------------------------------------------

GameElement* DollyProp::ResolveLookAtObject() const
{
    // The reference is resolved at each request and yields the first element found, or null if
    // there is none.
    lookAtObject.ResolveGameElements();
    return lookAtObject.GetCount() > 0 ? lookAtObject.GetGameElement(0) : nullptr;
}

float DollyProp::GetHeadTurn() const
{
    const GrannySkeleton* skeleton = model != nullptr ? model->GetSkeleton() : nullptr;
    if (skeleton == nullptr || headBoneIndex < 0 || headBoneIndex >= skeleton->GetBoneCount())
        return 0.0f;
    Matrix4 bone;
    model->GetPosedBoneMatrix(headBoneIndex, bone);
    const Vector3 facing = bone.GetDir();
    // A head facing straight up or down has no direction in the horizontal plane, so no turn can
    // be measured and 0 is returned.
    if (facing.x * facing.x + facing.z * facing.z <= Math::FLOAT_EPSILON)
        return 0.0f;
    // The posed bones are the model's own: its forward is +z.
    return Math::GetAngleDifference(0.0f, Math::GetAngleY(facing));
}

// Sums up placement and look-at in one line of text. Angles are kept in radians and converted
// here: a yaw of half pi is shown as 90.0 degrees.
String DollyProp::Describe() const
{
    const Vector3 at = GetPosition();
    const GameElement* target = ResolveLookAtObject();
    const char* targetName =
        target != nullptr && target->GetName() != nullptr ? target->GetName() : "nothing";
    return String::Create(
        "at (%.2f, %.2f, %.2f), facing %.1f degrees, head turned %.1f degrees, look-at weight "
        "%.2f toward %s",
        static_cast<double>(at.x), static_cast<double>(at.y), static_cast<double>(at.z),
        static_cast<double>(Math::GetAngleY(GetRotation()) * 180.0f / Math::PI),
        static_cast<double>(GetHeadTurn() * 180.0f / Math::PI), static_cast<double>(lookAtFader.GetValue()),
        targetName);
}

void DollyProp::Update(float dt)
{
    const Vector3 position = GetPosition();
    // The sector is determined again only after the prop has moved far enough from the place of
    // the last check. Comparing squared lengths avoids a square root in each frame.
    if ((position - sectorIdPosition).SquaredLength() > SECTOR_DISTANCE_SQR)
    {
        DetermineSectorId();
        sectorIdPosition = position;
    }
    // Stands before the model check, so a fade also runs on for a prop without a model.
    fader.Update(dt);
    if (model == nullptr)
        return;
    UpdateAnimatable(dt);
    lookAtFader.Update(dt);
    const float weight = lookAtFader.GetValue();
    // The target is resolved only if there is a head to turn and a weight to turn it with. Since a
    // head index exists only for valid character types, the cast of the type below is in range as
    // well.
    GameElement* target =
        headBoneIndex >= 0 && std::fabs(weight) > Math::FLOAT_EPSILON ? ResolveLookAtObject() : nullptr;
    if (target != nullptr)
    {
        // The world pose is held back while the animation advances, so the head can be turned in
        // between. It is then built once from the finished pose; building it earlier would leave
        // the head's turn out.
        model->updateWorldPose = false;
        model->Update(dt);
        model->updateWorldPose = true;
        LookatPosition(
            headBoneIndex, target->GetPosition() + lookAtOffset, weight,
            CharacterManager::Instance().HeadBoneZOffsetRotation(static_cast<unsigned>(characterType)));
        model->UpdateWorldPose();
    }
    else
    {
        model->Update(dt);
    }
    UpdateMovement(dt);
    UpdateParticles(dt);
    // The bounding sphere can change as the prop moves, so its shadow sphere is refreshed each
    // frame when the level asks for it.
    if (HasStatus(STATUS_CAST_SHADOW) && useBoundingSphereAsShadowSphere && shadowData != nullptr)
        shadowData->shadowSphere = boundingSphere;
    if (CharacterManager::NeedsEyeBlink(characterType))
        PlayerBlink::Instance().UpdateModel(model);
}
