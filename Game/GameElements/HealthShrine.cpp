/*
 * Runs a shrine where a wounded player spends an incense stick to regain life over time. Trigger
 * events reach HandleInside, which shows the prompt, reads the button and starts the healing
 * through SetState. SetState switches the player's control, the animation, smoke and music on and
 * off, while Update times the states and calls Heal. OneTimeInit and OnLevelInit must have set up
 * the settings, smoke, stick model and music for the full effect; the shrine's own model and
 * collision box are built in Create once its level data has been read.
 */
#include "Game/GameElements/HealthShrine.h"

#include "Game/Assets/AssetManager.h"
#include "Game/GameElements/ContextItemRules.h"
#include "Game/GameElements/IrradianceVolume.h"
#include "Game/HUD/Hud.h"
#include "Game/Physics/CollisionObject.h"
#include "Game/Physics/Physics.h"
#include "Game/Player/Player.h"
#include "Game/Player/PlayerAnimationController.h"
#include "Game/Player/PlayerInventory.h"
#include "Game/Player/Weapon/IcePick.h"
#include "Game/VisualFx/MultiParticleSystemEffects.h"
#include "Library/Debug/Debug.h"
#include "Library/GameElements/GeParticleSystem.h"
#include "Library/Graphics/3d/Mesh.h"
#include "Library/Graphics/3d/PropAttributes.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Graphics/Granny/GrannyScene.h"
#include "Library/Input/InputController.h"
#include "Library/Main/Cast.h"
#include "Library/Main/CastManager.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/Math.h"
#include "Library/Math/Matrix4.h"
#include "Library/Platform/Platform.h"
#include "Library/Sound/SoundEngine.h"
#include "Library/Sound/SoundEvent.h"
#include "Library/Text/TextFormat.h"
#include "Library/Text/TextManager.h"

#include <algorithm>

static FactoryRegister<GameElement, HealthShrine> registerHealthShrine("HealthShrine");

namespace
{
constexpr float SHRINE_BOUNDING_RADIUS = 20.0f;
constexpr int SHRINE_CONTEXT_ACTION = 105;
const Vector3 STICK_IN_HAND(-0.04f, 0.0f, -0.1f);

Vector3 ShrineBoxCentre(const AABB& box)
{
    return (box.minVertex + box.maxVertex) * 0.5f;
}
} // namespace

void HealthShrineSettings::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("HealthShrineSettings", name);
    serializer->Update("Healing Time", &healingTime);
    serializer->Update("Healing Factor", &healingFactor);
    serializer->Update("After Healing Time", &afterHealingTime);
    serializer->SectionEnd();
}

HealthShrine::HealthShrine() : TriggerShape(ALL_TYPES), RepositionableObject(this)
{
    SetBoundingSphere(Sphere(Vector3::ZERO, SHRINE_BOUNDING_RADIUS));
    propAttributes = new PropAttributes(this);
    PropAttributes::ConfigureLitProps(*propAttributes, true);
}

HealthShrine::~HealthShrine()
{
    Destroy();
    delete propAttributes;
}

// ---- Class-wide objects -----------------------------------------------------------------------

void HealthShrine::OneTimeInit()
{
    // The cast may be absent; the settings and smoke are created either way, and only their
    // registration depends on it.
    Cast* global = CastManager::Instance().GetCast(String("Global"));
    globalSettings = new HealthShrineSettings();
    smokeParticles = new GeParticleSystem();
    if (global != nullptr)
    {
        global->AddMember(globalSettings, SETTINGS_NAME, false, false);
        global->AddMember(smokeParticles, SMOKE_NAME, false, false);
    }
    else
    {
        globalSettings->SetName(SETTINGS_NAME);
        smokeParticles->SetName(SMOKE_NAME);
    }
    AssetManager& assets = AssetManager::Instance();
    // The asset type applies to what is loaded between push and pop, so the stick counts as a
    // global asset rather than one of the current type.
    assets.PushAssetType(AssetManager::AT_GLOBAL);
    stickModel = assets.CreateGrannyModel(stickModelName, nullptr, GrannyScene::LOADFLAG_DEFAULT);
    assets.PopAssetType();
}

void HealthShrine::OneTimeExit()
{
    Cast* global = CastManager::Instance().GetCast(String("Global"));
    if (global != nullptr)
    {
        // Both members leave the cast before they are deleted, so that it is not left holding
        // pointers to freed objects.
        global->RemoveMember(globalSettings);
        global->RemoveMember(smokeParticles);
    }
    delete globalSettings;
    globalSettings = nullptr;
    delete smokeParticles;
    smokeParticles = nullptr;
    delete stickModel;
    stickModel = nullptr;
}

void HealthShrine::OnLevelInit()
{
    // An event that still exists is kept, so a repeated call does not create a second one.
    if (musicEvent == nullptr)
        musicEvent = SoundEngine::Instance().CreateEvent(musicName, false);
}

void HealthShrine::OnLevelExit()
{
    // The stick model itself outlives the level and is deleted in OneTimeExit; only its vertex
    // unit is given up here.
    if (stickModel != nullptr)
        stickModel->FreeVertexUnit();
    if (musicEvent != nullptr)
    {
        musicEvent->Stop(true);
        SoundEngine::Instance().ReleaseEvent(musicEvent);
        // The null pointer makes the next OnLevelInit create a new event.
        musicEvent = nullptr;
    }
}

// ---- Level data -------------------------------------------------------------------------------

void HealthShrine::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("HealthShrine", name);
    TriggerShape::Serialize(serializer, name);
    serializer->Hint("Color", "hide");
    serializer->Update("Color", &color);
    serializer->Hint("Model", "modelfile");
    serializer->Update("Model", modelFileName);
    serializer->Update("Model Offset", &modelOffset);
    serializer->Update("Model Rotation", &modelRotation);
    serializer->SectionEnd();
    if (!serializer->IsReading())
        return;
    // Reading can happen on a shrine that already has a model, so the old model and collision box
    // go first; Create would overwrite their pointers.
    Destroy();
    Create();
    // Setting the position and rotation to their own values looks redundant, but it sends them
    // through the overrides below, which bring the model and the collision box into line with the
    // trigger.
    SetPosition(GetPosition());
    SetRotation(GetRotation());
    StoreStartPosition();
}

void HealthShrine::SerializeSaveData(Serializer* serializer, const char* name)
{
    serializer->Section("HealthShrine", name);
    // The locals serve both directions: they are filled from the shrine, then written out or
    // overwritten by the serializer, and copied back only when reading.
    int status = static_cast<int>(statusFlags);
    serializer->Update("statusFlags", &status);
    Vector3 position = GetPosition();
    Quaternion rotation = GetRotation();
    serializer->Update("position", &position);
    serializer->Update("rotation", &rotation);
    TriggerShape::SerializeSaveData(serializer, name);
    serializer->SectionEnd();
    if (!serializer->IsReading())
        return;
    statusFlags = static_cast<unsigned>(status);
    // Going through the setters moves the model and collision box along with the trigger.
    SetPosition(position);
    SetRotation(rotation);
    isSerializingFromSaveGame = true;
}

// Builds the model and a box collision object around it. Expects Destroy to have run before, as it
// does not free what the pointers hold. With an empty file name or a failed load the shrine has
// neither model nor box, and the other methods test for that.
void HealthShrine::Create()
{
    BeginAllocGroup(ALLOCGROUP_PROPS);
    aabb = AABB(Vector3::ZERO, Vector3::ZERO);
    if (!modelFileName.IsEmpty())
    {
        model = AssetManager::Instance().CreateGrannyModel(modelFileName.c_str(), nullptr,
                                                           GrannyScene::LOADFLAG_DEFAULT);
        if (model == nullptr)
            Warning("HealthShrine::Create: Loading model '%s' failed!\n", modelFileName.c_str());
    }
    if (model != nullptr)
    {
        model->SetPosition(GetPosition() + modelOffset);
        model->SetRotation(modelRotation * GetRotation());
        model->ComputeBoundingSphere();
        AABB meshes;
        for (int i = 0; i < model->GetMeshCount(); ++i)
            if (const Mesh* mesh = model->GetMesh(i))
                meshes.AddAABB(mesh->GetAABoundingBox());
        // A model without meshes keeps the zero box set above instead of the box that nothing was
        // added to.
        if (model->GetMeshCount() > 0)
            aabb = meshes;
        // The shape takes half extents. Meshes reaching from (-1, 0, -1) to (1, 4, 1) give a half
        // size of (1, 2, 1) and a centre of (0, 2, 0), which is why the box position below adds
        // the centre.
        collisionShape = PhysicsUtil::CreateCollisionShapeBox(aabb.GetDimension() * 0.5f);
        collisionBox = PhysicsUtil::CreateCollisionObject(collisionShape);
        collisionBox->SetRotation(model->GetRotation());
        collisionBox->SetPosition(model->GetPosition() + ShrineBoxCentre(aabb));
        Physics::Instance().AddCollisionObject(collisionBox, false);
    }
    modelFileName = String();
    EndAllocGroup();
}

// Can be called repeatedly, since the pointers are cleared. The collision object leaves the
// physics world before it is deleted, and its shape goes last because the object was built on it.
void HealthShrine::Destroy()
{
    delete model;
    model = nullptr;
    if (collisionBox != nullptr)
    {
        Physics::Instance().RemoveCollisionObject(collisionBox);
        delete collisionBox;
        collisionBox = nullptr;
        delete collisionShape;
        collisionShape = nullptr;
    }
}

// Moves trigger, model and collision box together. The model sits at the position plus
// modelOffset, the box additionally at the centre of the mesh bounds, as in Create.
void HealthShrine::SetPosition(const Vector3& position)
{
    TriggerShape::SetPosition(position);
    if (model == nullptr)
        return;
    model->SetPosition(position + modelOffset);
    if (collisionBox != nullptr)
        collisionBox->SetPosition(position + modelOffset + ShrineBoxCentre(aabb));
}

void HealthShrine::SetRotation(const Quaternion& rotation)
{
    TriggerShape::SetRotation(rotation);
    if (model == nullptr)
        return;
    // The factors stand in the same order as in Create; swapping them would turn the model
    // differently as soon as both rotations are set.
    model->SetRotation(modelRotation * rotation);
    if (collisionBox != nullptr)
        collisionBox->SetRotation(modelRotation * rotation);
}

// Stores the light at the shrine's position in the colour that Serialize keeps and Render passes
// to the technique.
void HealthShrine::BakeIrradiance()
{
    color = IrradianceVolume::GetIrradiance(GetPosition());
}

// ---- Healing ----------------------------------------------------------------------------------

void HealthShrine::OnEvent(const GameEvent& event)
{
    ContextItemRules::HandleEvent(*this, isSerializingFromSaveGame, event,
                                  [&]
                                  {
                                      if (event.type == GameEvent::TYPE_TRIGGERINSIDE)
                                          HandleInside();
                                  });
}

// Handles one event with the player inside the trigger. The prompt and the button rely on the
// facing test of the previous event, and the test for the next one is made at the end.
void HealthShrine::HandleInside()
{
    Player* player = Player::singletonPointer;
    if (lookedLastFrame && player != nullptr)
    {
        TextManager& texts = TextManager::Instance();
        Hud& hud = Hud::Instance();
        hud.DisplayAButton(texts.GetText(PROMPT_TEXT_ID, 0), 0.0f, false);
        if (InputController::Instance().ReadInput(SHRINE_CONTEXT_ACTION, 0) != 0.0f)
        {
            const bool hasStick = PlayerInventory::Instance().HasItem(PlayerInventory::ITEM_INCENSE_STICK);
            // The stick is spent only if the player is wounded; otherwise a text tells which of
            // the two conditions failed, the missing stick taking precedence.
            if (hasStick && player->IsWounded())
            {
                MultiParticleSystemEffects::Instance().EmitSingleEffect(
                    MultiParticleSystemEffects::EFFECT_PLAYER_HEAL, 0, GetPosition(), 1.0f, nullptr, Vector3::ZERO);
                SetState(STATE_HEALING);
            }
            else
            {
                hud.DisplayContextText(texts.GetText(hasStick ? NOT_WOUNDED_TEXT_ID : NO_STICK_TEXT_ID, 0));
            }
        }
    }
    // Runs after the button check, so a healing started just above already clears the flag and the
    // button cannot start it again while it lasts.
    lookedLastFrame = false;
    if (player != nullptr && state != STATE_HEALING && ContextItemRules::IsFreeForPrompt(*player))
        lookedLastFrame = ContextItemRules::FacingDot(*player, GetPosition()) > MIN_FACING_DOT;
}

// Performs the side effects of entering a state and restarts stateTime. Entering the current state
// does nothing, so the stick is not spent twice and the timer is not reset.
void HealthShrine::SetState(State newState)
{
    if (newState == state)
        return;
    Player* player = Player::singletonPointer;
    PlayerAnimationController* animation = player != nullptr ? player->animationController : nullptr;
    switch (newState)
    {
    case STATE_HEALING:
    {
        PlayerInventory& inventory = PlayerInventory::Instance();
        inventory.RemoveItem(PlayerInventory::ITEM_INCENSE_STICK);
        if (player != nullptr)
            player->EnterRemoteControlState(false);
        if (animation != nullptr)
            animation->PlayAnimation(PlayerAnimationController::ANIM_HEALTH_SHRINE, false);
        if (smokeParticles != nullptr)
            smokeParticles->SetActive(true);
        // Counted after the removal, so the text tells what remains: 0, 1 or a larger number each
        // have their own text, and the count fills its placeholder.
        const int left = inventory.GetItemCount(PlayerInventory::ITEM_INCENSE_STICK);
        const int textId = left == 0 ? NO_STICK_TEXT_ID : left == 1 ? ONE_STICK_TEXT_ID : STICKS_TEXT_ID;
        Hud::Instance().DisplayGodText(FillTextArguments(TextManager::Instance().GetText(textId, 0), {left}).c_str(),
                                       TEXT_TIME);
        if (musicEvent != nullptr)
            musicEvent->FadeIn(MUSIC_FADE_IN_TIME, true);
        break;
    }
    case STATE_AFTER_HEALING:
        if (player != nullptr)
            player->LeaveRemoteControlState(PlayerStateMachine::STATE_MOVEMENT);
        if (animation != nullptr)
            animation->PlayAnimation(PlayerAnimationController::ANIM_IDLE, false);
        if (smokeParticles != nullptr)
            smokeParticles->SetActive(false);
        // The fade takes as long as Update waits before it goes on to idle.
        if (musicEvent != nullptr && globalSettings != nullptr)
            musicEvent->FadeOut(globalSettings->afterHealingTime);
        break;
    case STATE_IDLE:
        // Going straight from healing to idle, as Reset can, first passes through the
        // after-healing state, so that the player gets control back and the smoke and music end.
        // The nested call sets state, and the outer one then overwrites it with idle.
        if (state != STATE_AFTER_HEALING)
            SetState(STATE_AFTER_HEALING);
        break;
    default:
        return;
    }
    // Assigned only after the switch, because the idle case needs to see the old state.
    state = newState;
    stateTime = 0.0f;
}

// Gives the player the part of the healing that falls to dt. With a maximum life of 100, a factor
// of 0.5 and a healing time of 5 seconds, a step of 0.1 gives 50 * 0.02 = 1 point.
void HealthShrine::Heal(float dt)
{
    Player* player = Player::singletonPointer;
    if (player == nullptr || globalSettings == nullptr)
        return;
    if (player->icePick != nullptr)
        player->icePick->SetVisible(false);
    const float share = player->currentMaximumLife * globalSettings->healingFactor;
    // A healing time of 0 or less would divide by it: the whole share comes at once.
    const float part = globalSettings->healingTime > 0.0f ? dt / globalSettings->healingTime : 1.0f;
    player->Heal(share * part);
}

void HealthShrine::Update(float dt)
{
    TriggerShape::Update(dt);
    if (model != nullptr)
        model->Update(dt);
    stateTime += dt;
    if (state == STATE_HEALING && globalSettings != nullptr)
    {
        const float healingTime = globalSettings->healingTime;
        if (healingTime <= 0.0f)
        {
            Warning("HealthShrine: \"Healing Time\" %g is not above 0: the whole share heals at once\n",
                    static_cast<double>(healingTime));
            SetState(STATE_AFTER_HEALING);
        }
        else if (stateTime > healingTime)
        {
            // Cuts the last step to the time that was left, so the parts add up to one whole
            // share: with a healing time of 3, a stateTime of 3.02 and a dt of 0.05, only 0.03
            // still counts. This must come before SetState, which resets stateTime to 0.
            dt = std::max(0.0f, dt - (stateTime - healingTime));
            SetState(STATE_AFTER_HEALING);
        }
        // Also runs on the frame that has just switched to after-healing, otherwise the last part
        // of the share would be lost.
        Heal(dt);
    }
    if (state == STATE_AFTER_HEALING && globalSettings != nullptr && stateTime > globalSettings->afterHealingTime)
        SetState(STATE_IDLE);
    if (state != STATE_IDLE && stickModel != nullptr)
        stickModel->Update(dt);
}

void HealthShrine::Reset()
{
    TriggerShape::Reset();
    // Interrupts a running healing with its full cleanup; an idle shrine is left as it is.
    SetState(STATE_IDLE);
}

Matrix4 HealthShrine::StickMatrix(const Matrix4& attachment)
{
    // Applied from left to right: the offset in the stick's own space, a half turn about y, then
    // the hand. The half turn flips x and z, so the stick's origin ends up at (0.04, 0, 0.1)
    // relative to the hand.
    return Matrix4::CreateTranslation(STICK_IN_HAND) * Matrix4::CreateRotationY(Math::PI) * attachment;
}

void HealthShrine::Render()
{
    TriggerShape::Render();
    // The shadow pass ends here, so neither the shrine nor the stick is drawn in it.
    if (model == nullptr || HasStatus(STATUS_RENDERING_SHADOW))
        return;
    Player* player = Player::singletonPointer;
    if (state != STATE_IDLE && player != nullptr)
    {
        Vector3 at;
        Quaternion turn;
        // The hand moves with the animation, so smoke and stick are placed anew on each rendered
        // frame while the shrine is not idle.
        player->GetAttachmentData(player->GetModel(), Player::ATTACHMENT_WEAPON_BONE, at, turn);
        if (smokeParticles != nullptr)
        {
            smokeParticles->SetPosition(at);
            smokeParticles->SetRotation(turn);
        }
        if (stickModel != nullptr)
            stickModel->SetMatrix(StickMatrix(Matrix4(at, turn)));
    }
    Technique* technique = propAttributes->PrepareTechnique(&color, nullptr);
    if (technique == nullptr)
        return;
    PropAttributes::RenderModel(model, technique, false);
    // The stick disappears as soon as healing ends, although its matrix is still updated until the
    // shrine is idle. It shares the shrine's technique and therefore its baked colour.
    if (state == STATE_HEALING && stickModel != nullptr)
        PropAttributes::RenderModel(stickModel, technique, false);
}
