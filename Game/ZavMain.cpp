/*
 * Ties the game's systems together: it initialises and shuts them down, loads settings into casts,
 * creates objects by class name, drives each frame and switches between game states. OneTimeInit
 * walks a table of steps whose order matters, because casts and their members must exist before
 * the settings files are read into them. SwitchImmediately then replaces or restarts the current
 * state, and Update, Render, Render2d and OnMessage forward to that state when there is one. The
 * singletons, the casts and the game pointer are the shared state; OneTimeExit takes them down
 * again, with the casts last.
 */
#include "Game/ZavMain.h"

#include "Game/GameElements/IrradianceVolume.h"
#include "Game/VisualFx/Shaders/DecalShader.h"
#include "Game/VisualFx/Shaders/WaterShader.h"
#include "Game/World/Level.h"
#include "Library/Graphics/ModelStreaming/StreamingModel.h"
#include "Library/Graphics/RenderQueue.h"
#include "Library/Math/Frustum.h"

#include "Game/Assets/AssetManager.h"
#include "Game/Bink/BinkPlayer.h"
#include "Game/Camera/ChaseCameraController.h"
#include "Game/Camera/SensingCameraController.h"
#include "Game/Camera/ThirdPersonCameraController.h"
#include "Game/Character/CharacterManager.h"
#include "Game/Cutscene/CutscenePlayer.h"
#include "Game/Enemy/Enemy.h"
#include "Game/Enemy/EnemyManager.h"
#include "Game/Enemy/EnemyParametersPresets.h"
#include "Game/Enemy/EnemyRendering.h"
#include "Game/Enemy/EnemySettings.h"
#include "Game/Enemy/Shield.h"
#include "Game/GameElements/Fly/FlyManager.h"
#include "Game/GameElements/HealthShrine.h"
#include "Game/GameElements/IrradianceVolume.h"
#include "Game/GameElements/MagicalBarrier.h"
#include "Game/GameElements/SmashableProp.h"
#include "Game/GameElements/Triggers/BalanceFrontTrigger.h"
#include "Game/GameElements/Triggers/ClimbTrigger.h"
#include "Game/GameSettings.h"
#include "Game/GameStates/GameStates.h"
#include "Game/Gameplay/GameSpeedFactor.h"
#include "Game/Gameplay/GhostEntity.h"
#include "Game/Gameplay/NegativePlace.h"
#include "Game/Gameplay/SnowManager.h"
#include "Game/Gameplay/WindSystem.h"
#include "Game/HUD/Hud.h"
#include "Game/Input/ForceFeedback.h"
#include "Game/Input/wii/InputMapperGameVE2.h"
#include "Game/Physics/Physics.h"
#include "Game/Player/InnerMonologue.h"
#include "Game/Player/Oxygen.h"
#include "Game/Player/Player.h"
#include "Game/Player/PlayerInventory.h"
#include "Game/Player/Recorder.h"
#include "Game/Player/States/PlayerGrabbedByEnemyState.h"
#include "Game/Sound/AmbiencePlayer.h"
#include "Game/Sound/LevelSoundSettings.h"
#include "Game/Sound/SoundListenerController.h"
#include "Game/Sound/SoundPresets.h"
#include "Game/Text/GameText.h"
#include "Game/VisualFx/ImageSpaceParameters.h"
#include "Game/VisualFx/MultiParticleSystemEffects.h"
#include "Game/VisualFx/ParticleFxPresets.h"
#include "Game/VisualFx/ScreenFader.h"
#include "Game/VisualFx/VisualFxImageSpace.h"
#include "Game/VisualFx/VisualFxParameters.h"
#include "Game/VisualFx/VisualFxSensing.h"
#include "Game/VisualFx/VisualFxSpells.h"
#include "Game/World/World.h"
#include "Library/AnimationSystem/AnimationSystem.h"
#include "Library/Base/Object.h"
#include "Library/CommonSettings.h"
#include "Library/Debug/Debug.h"
#include "Library/Debug/DebugDisplay.h"
#include "Library/Debug/RunAccount.h"
#include "Library/File/File.h"
#include "Library/File/FileSystem.h"
#include "Library/File/Filename.h"
#include "Library/GameElements/GameElement.h"
#include "Library/GameElements/GeParticleSystem.h"
#include "Library/Graphics/2d/Align2d.h"
#include "Library/Graphics/2d/Render2d.h"
#include "Library/Graphics/3d/MaterialAttributesManager.h"
#include "Library/Graphics/3d/MeshAttributesManager.h"
#include "Library/Graphics/3d/ModelAttributesManager.h"
#include "Library/Graphics/Camera/Camera.h"
#include "Library/Graphics/Camera/CameraManager.h"
#include "Library/Graphics/Camera/ClimbCameraController.h"
#include "Library/Graphics/Camera/PerspectiveController.h"
#include "Library/Graphics/Lighting/ProjectiveShadow.h"
#include "Library/Graphics/Lighting/ShadowManager.h"
#include "Library/Graphics/StandardTechniques.h"
#include "Library/Graphics/Technique.h"
#include "Library/Input/InputController.h"
#include "Library/Input/wii/LiveMovePro.h"
#include "Library/Input/wii/WiiInput.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Main/BinarySerializer.h"
#include "Library/Main/CastManager.h"
#include "Library/Main/GenericFactory.h"
#include "Library/Main/LoadingScreen.h"
#include "Library/Main/MainProgram.h"
#include "Library/Math/Math.h"
#include "Library/Memory/SmartHeap.h"
#include "Library/Menu/Cursor.h"
#include "Library/Menu/Items/MenuModel.h"
#include "Library/Menu/MenuManager.h"
#include "Library/Message/MessageServer.h"
#include "Library/ParticleSystem/FastParticleSystem.h"
#include "Library/Platform/Platform.h"
#include "Library/Sound/MusicPlayer.h"
#include "Library/Sound/SoundEngine.h"
#include "Library/Streaming/ResourceManager.h"
#include "Library/Util/FRect.h"
#include "Library/Util/String.h"
#include "Library/Util/TimeInfo.h"

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace
{

// The streamed models cull by the active level's frustum.
const Frustum* ActiveLevelFrustum()
{
    const Level* level = World::Instance().activeLevel;
    return level != nullptr ? &level->currentCameraFrustum : nullptr;
}

// A camera move re-colours a model's water in calcInterval slices, one per
// call; the slice state belongs to the model.
void HandleWaterMesh(StreamingModel* model, Mesh* mesh)
{
    const Level* level = World::Instance().activeLevel;
    const Camera* camera = CameraManager::Instance().GetActiveCamera(false);
    if (level == nullptr || camera == nullptr)
        return;
    const WaterParameters& water = level->waterParameters;
    // The length is squared, so 0.0001 means a move of more than 0.01 units. Smaller drifts do not
    // restart the colouring, but they add up, because the stored position changes only when the
    // limit is passed.
    if ((camera->position - model->fresnelLastCamPos).SquaredLength() > 0.0001f)
    {
        model->fresnelLastCamPos = camera->position;
        model->fresnelUpdateTriggered = 0;
    }
    // A negative counter marks a finished pass; the model's water then keeps its colours until the
    // camera moves again. An interval of zero or less switches the re-colouring off and keeps a
    // useless slice count away from the shader.
    if (model->fresnelUpdateTriggered < 0 || water.calcInterval <= 0)
        return;
    WaterShader::CalcFresnelInVertexColor(mesh, model->fresnelStartOffset,
                                          static_cast<unsigned>(water.calcInterval), water.fresnelScale,
                                          water.fresnelBias, static_cast<unsigned char>(water.maxAlpha));
    // With calcInterval 4 the counter runs 0, 1, 2, 3 over four calls and is then set to -1. A
    // camera move in between puts it back to 0, so a full set of slices follows the last move.
    if (++model->fresnelUpdateTriggered >= water.calcInterval)
        model->fresnelUpdateTriggered = -1;
}

// This name is compared with the requested state and is also the key the factory creates it by, so
// it has to match the registered state name exactly.
constexpr const char* IN_GAME_STATE = "GameZavState";
constexpr const char* MAIN_MENU_STATE = "MainMenuState";
constexpr int MENU_CLOSE_FLAGS = 5;
constexpr unsigned GHOST_ENTITY_RESERVE = 128;
// Two sizes for the temporary memory during a switch: 524288 for building a new state and 65536
// for restarting the level that is already there.
constexpr int SWITCH_TEMP_HEAP = 0x80000;
constexpr int SAME_LEVEL_TEMP_HEAP = 0x10000;

// The prefix the desktop tools write before class names.
constexpr const char* CLASS_PREFIX = "class ";
// Counts the trailing space too, so "class Enemy" becomes "Enemy". It must change together with
// CLASS_PREFIX.
constexpr size_t CLASS_PREFIX_LENGTH = 6;

// The wind as the particles' wind modes read it.
void ReadParticleWind(ParticleWind& wind)
{
    const WindSystem& system = WindSystem::Instance();
    wind.currentWindStrength = system.currentWindStrength;
    wind.currentWindStrengthExp = system.currentWindStrengthExp;
    wind.direction = system.direction;
    wind.windSpeedVector = system.windSpeedVector;
    wind.windBarrierDirection = system.windBarrierDirection;
    wind.windBarrierActive = system.windBarrierActive;
}

// Used for objects that live on their own, mostly singletons, which go in with both flags false. A
// missing cast or object is passed over silently, so the callers need no checks of their own.
void AddMember(Cast* cast, Object* object, const char* name)
{
    if (cast && object)
        cast->AddMember(object, name, false, false);
}

SmartHeap* AsSmartHeap(Heap* heap)
{
    return dynamic_cast<SmartHeap*>(heap);
}

// Shrinks the first main heap and the string heap where they are smart heaps; for another heap
// type, or none, the cast gives null and the heap is left alone. SwitchImmediately calls this
// between two states, when the old one has released its memory.
void MinimizeHeaps()
{
    Heap* heap1 = nullptr;
    Heap* heap2 = nullptr;
    GetHeaps(heap1, heap2);
    if (SmartHeap* heap = AsSmartHeap(heap1))
        heap->Minimize();
    if (SmartHeap* heap = AsSmartHeap(String::GetHeap()))
        heap->Minimize();
}

// The level of a switch: the first PARAM_LEVEL entry, else no level.
unsigned LevelOf(const GameState::ParamList& params)
{
    for (const GameState::ParamEntry& entry : params)
        if (entry.name == GameState::PARAM_LEVEL)
            return static_cast<unsigned>(entry.value);
    // The same value World holds while no level is loaded, so it can be compared with
    // currentLevelId directly. GetLevelText turns it into an empty title.
    return World::emptyLevelId;
}

// Casts of the level (group GROUP_GAMESTATE) alive at this moment.
unsigned CountLevelCasts()
{
    unsigned count = 0;
    for (const Cast* cast : CastManager::Instance().GetAllCasts())
        if (cast->GetGroup() == Cast::GROUP_GAMESTATE)
            ++count;
    return count;
}

} // namespace

ZavMain::ZavMain()
{
    // The state classes register themselves with the factory; this keeps
    // their files in the program.
    LinkGameStates();
}

ZavMain::~ZavMain() = default;

// ---- Casts and settings ------------------------------------------------------------------

Cast* ZavMain::CreateCast(const char* name, const char* path, Cast::Group group)
{
    return CastManager::Instance().CreateCast(String(name), String(path), group);
}

// Creates the casts that last for the whole run and puts the singletons into them. No file is read
// here: the paths are kept by the casts until LoadAllSettings reads them, after later steps have
// added further members such as the cameras.
void ZavMain::InitGlobalCasts()
{
    Cast* misc = CreateCast("Misc", "<CP>\\Settings\\misc.txt", Cast::GROUP_PERSISTENT);
    AddMember(misc, &DebugDisplay::Instance(), "Debug Display");
    AddMember(misc, &SoundEngine::Instance(), "SoundEngine");

    Cast* global = CreateCast("Global", "<CP>\\Settings\\global.txt", Cast::GROUP_PERSISTENT);
    AddMember(global, &GameSettings::Instance(), "Game Settings");
    AddMember(global, &CommonSettings::Instance(), "Common Settings");
    AddMember(global, &ForceFeedback::Instance(), "ForceFeedback");
    // The part before the bar is a prefix, in the same "prefix|name" form that CreateFromFactory
    // builds.
    AddMember(global, &PlayerInventory::Instance(), "Inventory|Player Inventory");
    AddMember(global, &InnerMonologue::Instance(), "Inner Monologue");
    AddMember(global, &CutscenePlayer::Instance(), "Cutscene Player");
    AddMember(global, &MusicPlayer::Instance(), "Music Player");
    AddMember(global, &AmbiencePlayer::Instance(), "Ambience Player");

    Cast* enemies = CreateCast("EnemySettings", "<CP>\\Settings\\enemies.txt", Cast::GROUP_PERSISTENT);
    AddMember(enemies, &EnemySettings::Instance(), "Enemy|Enemy Settings");
    AddMember(enemies, &EnemyParametersPresets::Instance(), "Enemyparameter Presets");

    Cast* sound = CreateCast("Sound", "<CP>\\Settings\\soundPresets.txt", Cast::GROUP_PERSISTENT);
    AddMember(sound, &SoundPresetManager::Instance(), "Sound Presets");

    // These three casts start without members.
    CreateCast("Effects", "<CP>\\Settings\\effects.txt", Cast::GROUP_PERSISTENT);
    CreateCast("Particle Presets", "<CP>\\Settings\\particle_presets.txt", Cast::GROUP_PERSISTENT);
    CreateCast("Player", "<CP>\\Settings\\player.txt", Cast::GROUP_PERSISTENT);
    // No file: never loaded (and never saved).
    Cast* menu = CreateCast("Menu", "", Cast::GROUP_PERSISTENT);
    AddMember(menu, &MenuManager::Instance(), "MenuManager");
}

void ZavMain::ExitGlobalCasts()
{
    CastManager& casts = CastManager::Instance();
    for (Cast* cast : casts.GetAllCasts())
        if (cast->GetGroup() == Cast::GROUP_PERSISTENT)
            casts.DestroyCast(cast->GetName());
}

// Loads the settings of the casts in one group and spreads the loading progress evenly over them.
// With four casts each gets a section of 0.25, and the progress is set to 0.25, 0.5, 0.75 and 1.
// The casts are gathered first because the share depends on their number; an empty group returns
// before anything is divided by it.
void ZavMain::LoadAllSettings(Cast::Group group)
{
    std::vector<Cast*> casts;
    for (Cast* cast : CastManager::Instance().GetAllCasts())
        if (cast->GetGroup() == group)
            casts.push_back(cast);
    if (casts.empty())
        return;
    LoadingScreen& loading = LoadingScreen::Instance();
    const float count = static_cast<float>(casts.size());
    float loaded = 0.0f;
    for (Cast* cast : casts)
    {
        // The section confines progress reported while the cast loads to that cast's share. It
        // must be popped before SetProgress, which counts in terms of the whole group.
        loading.PushSection(1.0f / count);
        LoadSettings(cast);
        loading.PopSection();
        loaded += 1.0f;
        loading.SetProgress(loaded / count, false);
    }
}

// Fills a cast from its settings file, preferring the binary form over the text form. A binary
// file that exists but cannot be read or parsed is a fatal error, while a cast with neither file
// just causes a warning and keeps the values it has. Both parsers receive this object along with
// the cast.
void ZavMain::LoadSettings(Cast* cast)
{
    if (!cast || cast->GetPath().IsEmpty())
        return;
    // The binary file sits beside the text file: "misc.txt" is looked up as "misc.bns". The name
    // is then converted to the platform's own form, and that form is used for the test, the
    // opening and the error message.
    const String binaryName = Filename::ChangeFilenameExt(cast->GetPath().c_str(), "bns");
    String decoded;
    String platform;
    Filename::ConvertCommonToPlatform(binaryName, decoded, platform);
    FileSystem& fileSystem = FileSystem::Instance();
    if (fileSystem.FileExists(platform.c_str(), false))
    {
        // Read whole and parsed from memory, so that a file that is not a
        // complete settings file is told apart from one that cannot be opened.
        bool parsed = false;
        if (File* file = fileSystem.OpenRead(platform.c_str(), FileSystem::OPEN_STANDARD))
        {
            std::vector<unsigned char> data(file->Length());
            // An empty file skips the read and counts as 0 of 0 bytes, so it passes the length
            // test and the parser decides about it. A short read fails the length test and is not
            // parsed at all.
            const unsigned read =
                data.empty() ? 0 : file->Read(data.data(), static_cast<unsigned>(data.size()));
            fileSystem.Close(file);
            parsed = read == data.size() &&
                     BinarySerializer::ParseBuffer(data.data(), static_cast<int>(data.size()),
                                                   platform.c_str(), cast, this);
        }
        if (!parsed)
            FatalError("Can't load binary settings file '%s'.\nPlease run windows version first!",
                       platform.c_str());
        // Once a binary file has been found the text file is not consulted, so edits to the text
        // have no effect while a binary version lies next to it.
        return;
    }
    if (!fileSystem.FileExists(cast->GetPath().c_str(), true))
    {
        Warning("ZavMain: the settings file '%s' of cast '%s' is missing\n", cast->GetPath().c_str(),
                cast->GetName().c_str());
        return;
    }
    AsciiSerializer::ParseFile(cast->GetPath().c_str(), cast, this, nullptr);
}

// Writes the enemy settings that differ from the types' own values to the run account, one note
// per line of the description. It has to run after the persistent settings are loaded, or it would
// describe the values from before loading.
void ZavMain::NoteEnemySettings()
{
    RunAccount& account = RunAccount::Instance();
    // Checked first so that the description is not built when nobody records it.
    if (!account.IsEnabled())
        return;
    const std::string changed = EnemySettings::Instance().DescribeChangedValues();
    if (changed.empty())
    {
        account.Note("enemy settings read: every type keeps its own values");
        return;
    }
    size_t start = 0;
    while (start < changed.size())
    {
        // For "a\nb" the first pass finds the break at 1, notes "a" and continues at 2. The second
        // finds none; the oversized length is cut by substr at the end of the text, "b" is noted
        // and start becomes the size, which ends the loop. A trailing line break adds no empty
        // note.
        const size_t end = changed.find('\n', start);
        const std::string line = "enemy settings read: " + changed.substr(start, end - start);
        account.Note(line.c_str());
        start = end == std::string::npos ? changed.size() : end + 1;
    }
}

// ---- Objects by class name ---------------------------------------------------------------

Object* ZavMain::CreateDynamicObject(Cast* cast, const char* className, const char* objectName)
{
    if (!className)
        return nullptr;
    // Strips the prefix once by moving the pointer; the caller's string is not changed.
    if (std::strncmp(className, CLASS_PREFIX, CLASS_PREFIX_LENGTH) == 0)
        className += CLASS_PREFIX_LENGTH;
    // The game element factory is asked first and quietly, since a miss there is normal for plain
    // objects. The object factory is asked second and reports its failure, so an unknown class is
    // reported after both have been tried.
    Object* object = CreateGameElement(cast, className, objectName, nullptr, false);
    if (!object)
        object = CreateObject(cast, className, objectName, nullptr, true);
    if (!object)
        Message("Could not create Dynamic Object\nclass=<%s> name=<%s>\n", className,
                objectName ? objectName : "");
    return object;
}

Object* ZavMain::CreateGameElement(Cast* cast, const char* className, const char* objectName,
                                   const char* prefix, bool reportFailure)
{
    return CreateFromFactory(cast, className, objectName, prefix, reportFailure, true);
}

Object* ZavMain::CreateObject(Cast* cast, const char* className, const char* objectName, const char* prefix,
                              bool reportFailure)
{
    return CreateFromFactory(cast, className, objectName, prefix, reportFailure, false);
}

// Shared by CreateGameElement and CreateObject, which differ in the factory they pick. It finds
// the cast, creates the object, settles its name and hands it to the cast. Null comes back when
// there is no cast to hold the object or the factory does not create one; in both cases no cast
// has been changed.
Object* ZavMain::CreateFromFactory(Cast* cast, const char* className, const char* objectName,
                                   const char* prefix, bool reportFailure, bool gameElement)
{
    // Without a given cast the object goes to the "Level" cast, so such calls depend on that cast
    // being present. The check comes before creation, so nothing has to be undone on failure.
    Cast* target = cast ? cast : CastManager::Instance().GetCast(String("Level"));
    if (!target)
    {
        // Nothing would own the object.
        Warning("Cannot create '%s': no cast to hold it\n", className);
        return nullptr;
    }
    // Books the allocations of the new object under the level's class instances. The group is
    // closed before the null test, so that a failed creation cannot leave it open.
    BeginAllocGroup(ALLOCGROUP_LEVEL_CLASS_INSTANCES);
    Object* object = gameElement ? GenericFactory<GameElement>::Instance()->Create(className, reportFailure)
                                 : GenericFactory<Object>::Instance()->Create(className, reportFailure);
    EndAllocGroup();
    if (!object)
        return nullptr;

    String name;
    if (objectName && *objectName)
    {
        name = objectName;
    }
    else
    {
        // Temporary memory is available while SwitchImmediately has set a size for it. The name
        // search then places its short-lived strings there; outside a switch, and for plain
        // objects, they use the normal heap.
        const bool temporary = gameElement && GetTempMemSize() > 0;
        if (temporary)
            PushHint(HEAPHINT_MEM1_TEMP, false);
        // An unnamed "Torch" is searched with the stem "Torch_", and the manager supplies the next
        // name for that stem.
        const String numbered =
            CastManager::Instance().FindNextObjectName(String::Create("%s_", className).c_str());
        name = numbered.c_str(); // copied out of the temporary heap
        // Popped under the same condition as the push, to keep the hints balanced. The final name
        // below is then built outside the temporary memory.
        if (temporary)
            PopHint();
    }
    // Prefix "Enemy" and name "Guard" give "Enemy|Guard". An empty prefix counts as none.
    if (prefix && *prefix)
        name = String::Create("%s|%s", prefix, name.c_str());
    // Unlike the singletons added through AddMember, an object made here goes in with both flags
    // true.
    target->AddMember(object, name.c_str(), true, true);
    return object;
}

// ---- One-time initialisation -----------------------------------------------------------------

bool ZavMain::IsEnemyElement(const GameElement* element)
{
    // The cast accepts null and gives false for it. ShadowManager calls this through a hook, so
    // the library can recognise enemies without knowing the Enemy class.
    return dynamic_cast<const Enemy*>(element) != nullptr;
}

// Hands out the start-up work as a table of names and functions, so that a caller can run the
// steps one by one. The order is part of the contract: global casts come first, cameras before the
// player, both before the player's cameras, and the settings are loaded after the members that
// receive them have joined their casts.
std::span<const ZavMain::Step> ZavMain::GetOneTimeInitSteps()
{
    // Static storage keeps the array alive after the return, which the span needs because it does
    // not own the steps. The lambdas capture nothing and reach ZavMain through their argument.
    static constexpr Step steps[] = {
        {"ZavMain::InitGlobalCasts", [](ZavMain& m, unsigned) { m.InitGlobalCasts(); }},
        {"AssetManager::Init", [](ZavMain&, unsigned) { AssetManager::Instance().Init(); }},
        {"AnimationSystem::Init", [](ZavMain&, unsigned) { AnimationSystem::Instance().Init(); }},
        {"Physics::Init", [](ZavMain&, unsigned) { Physics::Instance().Init(); }},
        {"World::Init", [](ZavMain&, unsigned) { World::Instance().Init(); }},
        {"CameraManager::AddToGlobalCast",
         [](ZavMain&, unsigned) { CameraManager::Instance().AddToGlobalCast(); }},
        {"ClimbTrigger::AddCamerasToCast", [](ZavMain&, unsigned) { ClimbTrigger::AddCamerasToCast(); }},
        {"BalanceFrontTrigger::AddCameraToCast",
         [](ZavMain&, unsigned) { BalanceFrontTrigger::AddCameraToCast(); }},
        {"PlayerGrabbedByEnemyState::AddHoldCamerasToCast",
         [](ZavMain&, unsigned) { PlayerGrabbedByEnemyState::AddHoldCamerasToCast(); }},
        {"VisualFxSpells::Init", [](ZavMain&, unsigned) { VisualFxSpells::Instance().Init(); }},
        {"VisualFxImageSpace::Init", [](ZavMain&, unsigned) { VisualFxImageSpace::Instance().Init(); }},
        {"ImageSpaceParameters::AddToGlobalCast",
         [](ZavMain&, unsigned)
         {
             // Runs after VisualFxImageSpace::Init and copes with there being no parameters
             // object.
             if (ImageSpaceParameters* parameters = VisualFxImageSpace::Instance().GetParameters())
                 parameters->AddToGlobalCast();
         }},
        {"VisualFxSensing::Init", [](ZavMain&, unsigned) { VisualFxSensing::Instance().Init(); }},
        {"MultiParticleSystemEffects::Init",
         [](ZavMain&, unsigned) { MultiParticleSystemEffects::Instance().Init(); }},
        {"VisualFxParameters::Init", [](ZavMain&, unsigned) { VisualFxParameters::Instance().Init(); }},
        {"VisualFxParameters::AddToGlobalCast",
         [](ZavMain&, unsigned) { VisualFxParameters::Instance().AddToGlobalCast(); }},
        {"ParticleFxPresets::Init", [](ZavMain&, unsigned) { ParticleFxPresets::Instance().Init(); }},
        {"CutscenePlayer::Reset", [](ZavMain&, unsigned) { CutscenePlayer::Instance().Reset(); }},
        {"EnemyManager::Init", [](ZavMain&, unsigned) { EnemyManager::Instance().Init(); }},
        {"PlayerInventory::Init",
         [](ZavMain&, unsigned)
         {
             PlayerInventory::Instance().Init();
             // The menus rock their models as the inventory says.
             MenuModel::readHoveringConfig = [](float& xSpeed, float& xAmplitude, float& ySpeed, float& yAmplitude)
             { PlayerInventory::Instance().GetHoveringConfig(xSpeed, xAmplitude, ySpeed, yAmplitude); };
         }},
        {"InnerMonologue::Init", [](ZavMain&, unsigned) { InnerMonologue::Instance().Init(); }},
        {"Oxygen::Init", [](ZavMain&, unsigned) { Oxygen::Instance().Init(); }},
        {"Recorder::Init", [](ZavMain&, unsigned) { Recorder::Instance().Init(); }},
        {"IrradianceVolume::OneTimeInit", [](ZavMain&, unsigned) { IrradianceVolume::OneTimeInit(); }},
        {"GhostEntity::ReserveEntities",
         [](ZavMain&, unsigned) { GhostEntity::allEntities.reserve(GHOST_ENTITY_RESERVE); }},
        {"WindSystem::Init", [](ZavMain&, unsigned) { WindSystem::Instance().Init(); }},
        {"NegativePlace::Init", [](ZavMain&, unsigned) { NegativePlace::Instance().Init(); }},
        {"EnemySettings::OneTimeInit", [](ZavMain&, unsigned) { EnemySettings::Instance().OneTimeInit(); }},
        {"Shield::Init", [](ZavMain&, unsigned) { Shield::Instance().Init(); }},
        {"Hud::Init",
         [](ZavMain&, unsigned)
         {
             // The HUD is initialised before its two permanent items are created in it.
             Hud& hud = Hud::Instance();
             hud.Init();
             hud.CreateItem(Hud::HUD_HEALTH_AND_CHARGE, "");
             hud.CreateItem(Hud::HUD_SAVE_MESSAGE, "");
         }},
        {"LiveMovePro::Init", [](ZavMain&, unsigned) { LiveMovePro::Instance().Init(); }},
        {"SoundEngine::Init",
         [](ZavMain&, unsigned)
         {
             SoundEngine& sound = SoundEngine::Instance();
             // The address is passed instead of the value, because the settings file is read in a
             // later step and may still change the factor.
             sound.SetInventoryVolumeFactorSource(&GameSettings::Instance().inventoryVolumeFactor);
             // The engine runs during the remaining steps and is shut down by the last one.
             // SwitchImmediately starts it again with the same arguments and adds the same sound
             // project.
             sound.Init(false, SOUND_MEMORY);
         }},
        {"SoundEngine::AddSoundProject",
         [](ZavMain&, unsigned) { SoundEngine::Instance().AddSoundProject(SOUND_PROJECT, false); }},
        {"FlyManager::Init", [](ZavMain&, unsigned) { FlyManager::Instance().Init(); }},
        {"SnowManager::Init", [](ZavMain&, unsigned) { SnowManager::Instance().Init(); }},
        {"GameText::Init",
         [](ZavMain&, unsigned) { GameText::Instance().Init(FRect(50.0f, 50.0f, 600.0f, 400.0f), 60.0f); }},
        {"Oxygen::SetName", [](ZavMain&, unsigned) { Oxygen::Instance().SetName("Oxygen Bottle"); }},
        {"ZavMain::HookRendering",
         [](ZavMain&, unsigned)
         {
             // The render queue borrows two of the game's shaders.
             RenderQueue::buildDepthBiasProj = &DecalShader::BuildDepthBiasProj;
             RenderQueue::configureLight = &IrradianceVolume::ConfigureLight;
             // These hooks let library code call into the game without including its headers.
             // ActiveLevelFrustum looks the level up at each call, so it follows level changes and
             // gives null between levels.
             StreamingModel::activeFrustum = &ActiveLevelFrustum;
             StreamingModel::isWaterMesh = &WaterShader::IsWaterMesh;
             StreamingModel::handleWater = &HandleWaterMesh;
         }},
        {"ResourceManager::SetAllocFailedCallback",
         [](ZavMain& m, unsigned)
         {
             // Binds the callback to this object. A failed streaming allocation then travels
             // through OnStreamingAllocFailed to the world and on to the active level.
             ResourceManager::Instance().SetAllocFailedCallback(
                 Delegate<bool, void>(&m, &ZavMain::OnStreamingAllocFailed));
         }},
        {"ZavMain::InitInput",
         [](ZavMain& m, unsigned)
         {
             // Owned here: the input controller is given the pointer, and OneTimeExit unregisters
             // the mapper before deleting it.
             m.inputMapper = new InputMapperGameVE2();
             InputController::Instance().RegisterInputMapper(m.inputMapper);
             WiiInput::Instance().SetMaxActiveControllers(1);
         }},
        {"CharacterManager::Init", [](ZavMain&, unsigned) { CharacterManager::Instance().Init(); }},
        {"ZavMain::CreateAttributeManagers",
         [](ZavMain&, unsigned)
         {
             MaterialAttributesManager::Instance();
             MeshAttributesManager::Instance();
             ModelAttributesManager::Instance();
         }},
        {"LevelSoundSettings::Init", [](ZavMain&, unsigned) { LevelSoundSettings::Instance().Init(); }},
        {"ProjectiveShadow::OneTimeInit",
         [](ZavMain&, unsigned)
         {
             ProjectiveShadow::OneTimeInit();
             // Set here as well so that the shadow manager has its enemy test before the first
             // state runs.
             ShadowManager::isEnemy = &ZavMain::IsEnemyElement;
         }},
        {"ZavMain::HookParticles",
         [](ZavMain&, unsigned)
         {
             // The fade amount and the rendering flag change during play, so they are supplied as
             // functions that read the current value instead of being copied once.
             GeParticleSystem::senseFadeAmount = [] { return VisualFxSensing::Instance().GetFadeAmount(); };
             GeParticleSystem::isInParticleRendering = [] { return EnemyRendering::isInParticleRendering; };
             GeParticleSystem::queueParticles = &EnemyRendering::QueueParticles;
             FastParticleSystem::readWind = &ReadParticleWind;
         }},
        {"Technique::CreateAll",
         [](ZavMain&, unsigned)
         {
             // Every registered technique is created now, so that none is created during play.
             LitVertexColorsTechnique::sensingFadeAmount = []
             { return VisualFxSensing::Instance().GetFadeAmount(); };
             // The sensing hook above is set before this loop, so it is already in place while the
             // techniques are created.
             const GenericFactory<Technique>::Registry& techniques =
                 GenericFactory<Technique>::Instance()->GetRegistry();
             // Walks the registry by key and asks for each technique by name; the returned object
             // is not needed here.
             for (auto it = techniques.Begin(); it != techniques.End(); ++it)
                 Technique::GetTechnique(it.GetKey());
         }},
        {"ZavMain::InitCameras", [](ZavMain& m, unsigned) { m.InitCameras(); }},
        {"Player::CreatePlayer", [](ZavMain&, unsigned) { Player::CreatePlayer(); }},
        {"ZavMain::InitPlayerCameras", [](ZavMain& m, unsigned) { m.InitPlayerCameras(); }},
        {"SmashableProp::OneTimeInit", [](ZavMain&, unsigned) { SmashableProp::OneTimeInit(); }},
        {"MagicalBarrier::OneTimeInit", [](ZavMain&, unsigned) { MagicalBarrier::OneTimeInit(); }},
        {"HealthShrine::OneTimeInit", [](ZavMain&, unsigned) { HealthShrine::OneTimeInit(); }},
        {"GameSpeedFactor::Init", [](ZavMain&, unsigned) { GameSpeedFactor::Instance().Init(); }},
        {"ZavMain::LoadAllSettings",
         [](ZavMain& m, unsigned)
         {
             // Placed late in the table because the files fill members of the persistent casts,
             // among them the camera controllers and singletons added by earlier steps. The notes
             // on enemy settings follow directly and read the loaded values.
             m.LoadAllSettings(Cast::GROUP_PERSISTENT);
             m.NoteEnemySettings();
         }},
        {"MultiParticleSystemEffects::InitAfterLoading",
         [](ZavMain&, unsigned) { MultiParticleSystemEffects::Instance().InitAfterLoading(); }},
        {"MenuManager::LoadMenuPermanent",
         [](ZavMain&, unsigned)
         {
             AssetManager& assets = AssetManager::Instance();
             // Loads the inventory menu under the global asset type. The type is a stack, so the
             // pop below must stay paired with this push or later loads would run under the wrong
             // type.
             assets.PushAssetType(AssetManager::AT_GLOBAL);
             MenuManager::Instance().LoadMenuPermanent("Inventory");
             MessageServer::Instance().Reset();
             assets.PopAssetType();
         }},
        // Every game state starts the sound engine anew.
        {"SoundEngine::Exit", [](ZavMain&, unsigned) { SoundEngine::Instance().Exit(true); }},
    };
    return steps;
}

// Runs the steps in table order. The second argument is not used by any of them, so 0 is passed.
void ZavMain::OneTimeInit()
{
    for (const Step& step : GetOneTimeInitSteps())
        step.run(*this, 0);
}

// Shuts down in roughly the reverse order of the start. The menus close and the game state exits
// first, while the systems they use still exist; the casts go last, because steps in between still
// take members out of them.
void ZavMain::OneTimeExit()
{
    MenuManager::Instance().CloseAllMenus(MENU_CLOSE_FLAGS);
    ExitGameState();
    MenuManager::Instance().Exit();
    SmashableProp::OneTimeExit();
    MagicalBarrier::OneTimeExit();
    HealthShrine::OneTimeExit();
    Shield::Instance().Exit();
    // The player goes before the cameras, since InitPlayerCameras gave it pointers to them.
    ExitPlayer();
    ExitCameras();
    Technique::DestroyAllTechniques();
    ProjectiveShadow::OneTimeExit();
    CharacterManager::Instance().Exit();
    if (inputMapper)
    {
        // Unregistered before the delete, so the input controller is not left with a pointer to
        // freed memory.
        InputController::Instance().UnregisterInputMapper(inputMapper);
        delete inputMapper;
        inputMapper = nullptr;
    }
    GameText::Instance().Exit();
    FlyManager::Instance().Exit();
    SnowManager::Instance().Exit();
    SoundListenerController::Instance().Exit();
    LiveMovePro& liveMove = LiveMovePro::Instance();
    liveMove.EndAutomaticClassification();
    liveMove.Exit();
    Hud::Instance().Exit();
    // Swapping with an empty vector also releases the storage reserved at start-up, which clear()
    // would keep. The entities themselves are not deleted by this.
    std::vector<GhostEntity*>().swap(GhostEntity::allEntities);
    EnemySettings::Instance().OneTimeExit();
    NegativePlace::Instance().Exit();
    WindSystem::Instance().Exit();
    Recorder::Instance().Exit();
    Oxygen::Instance().Exit();
    InnerMonologue::Instance().Exit();
    PlayerInventory::Instance().Exit();
    EnemyManager::Instance().Exit();
    ParticleFxPresets::Instance().Exit();
    VisualFxParameters::Instance().Exit();
    MultiParticleSystemEffects::Instance().Exit();
    VisualFxSensing::Instance().Exit();
    VisualFxImageSpace::Instance().Exit();
    VisualFxSpells::Instance().Exit();
    ClimbTrigger::RemoveCameras();
    BalanceFrontTrigger::RemoveCamera();
    PlayerGrabbedByEnemyState::RemoveHoldCameras();
    World::Instance().Exit();
    Physics::Instance().Exit();
    AnimationSystem::Instance().Exit();
    AssetManager::Instance().Exit();
    GameSpeedFactor::Instance().Exit();
    // ExitCameras looks up the "Global" cast to take its controllers out, so the persistent casts
    // must survive until after it.
    ExitGlobalCasts();
    CastManager::Instance().Clear();
}

// ---- Cameras -----------------------------------------------------------------------------------

void ZavMain::InitCameras()
{
    // One projection for all the player's cameras; built with 2 and 2000 and
    // then set to its real clip range.
    perspectiveController = new PerspectiveController(Math::PI / 4.0f, 1.333f, 2.0f, 2000.0f);
    perspectiveController->nearClip = 0.1f;
    perspectiveController->farClip = 10000.0f;

    // The five controllers below share the one projection object, which is why ExitCameras deletes
    // it once, in the same list as the view controllers.
    thirdPersonController = new ChaseCameraController(perspectiveController);
    combatController = new ThirdPersonCameraController(perspectiveController);
    sensingController = new SensingCameraController(perspectiveController);
    enemyGrabbedController = new SensingCameraController(perspectiveController);
    freeCameraController = new SensingCameraController(perspectiveController);
    // The climb controllers take no projection; their cameras still receive the shared one in the
    // loop below.
    climbUpController = new ClimbCameraController();
    climbDownController = new ClimbCameraController();

    struct CameraSetup
    {
        // A reference to the ZavMain member, so that the loop stores the new camera directly in
        // thirdPersonCamera, combatCamera and the others.
        Camera*& camera;
        const char* objectName;
        const char* managerName;
        CameraController* view;
    };
    // The combat camera is driven by the chase controller; the third-person
    // controller only joins the cast and follows the player's target.
    const CameraSetup setups[] = {
        {thirdPersonCamera, "ThirdPersonCamera", "PlayerCamera", thirdPersonController},
        {combatCamera, "CombatCamera", "CombatCamera", thirdPersonController},
        {sensingCamera, "SensingCamera", "SensingCamera", sensingController},
        {enemyGrabbedCamera, "EnemyGrabbedCamera", "EnemyGrabbedCamera", enemyGrabbedController},
        {freeCamera, "FreeCamera", "FreeCamera", freeCameraController},
        {climbUpCamera, "ClimbUpCamera", "ClimbUpCamera", climbUpController},
        {climbDownCamera, "ClimbDownCamera", "ClimbDownCamera", climbDownController},
    };
    CameraManager& cameras = CameraManager::Instance();
    for (const CameraSetup& setup : setups)
    {
        setup.camera = new Camera();
        setup.camera->SetName(setup.objectName);
        setup.camera->SetViewController(setup.view);
        setup.camera->SetProjectionController(perspectiveController);
        // The manager name may differ from the object name: the camera called "ThirdPersonCamera"
        // is registered as "PlayerCamera".
        cameras.AddCamera(setup.camera, String(setup.managerName));
    }

    // The player's controllers are game elements too, each with two Object
    // bases: the view controller's is the cast member.
    Cast* global = CastManager::Instance().GetCast(String("Global"));
    // The element type does real work here: converting to CameraController* selects the base
    // through which the object joins the cast. ExitCameras removes the controllers through the
    // same pointer type.
    const std::pair<CameraController*, const char*> members[] = {
        {thirdPersonController, "PlayerCamera"},   {combatController, "CombatCamera"},
        {sensingController, "SensingCamera"},      {enemyGrabbedController, "EnemyGrabbedCamera"},
        {freeCameraController, "FreeCamera"},      {climbUpController, "ClimbUpCamera"},
        {climbDownController, "ClimbDownCamera"},
    };
    for (const auto& member : members)
        AddMember(global, member.first, member.second);
}

// Assigns one camera to each of seven player modes. InitCameras and Player::CreatePlayer must both
// have run: without a player nothing is assigned, and before InitCameras there would be no cameras
// to assign.
void ZavMain::InitPlayerCameras()
{
    Player* player = Player::singletonPointer;
    if (!player)
        return;
    player->SetCameraForMode(thirdPersonCamera, Player::CAMERA_DEFAULT);
    player->SetCameraForMode(combatCamera, Player::CAMERA_COMBAT);
    player->SetCameraForMode(sensingCamera, Player::CAMERA_SENSING);
    player->SetCameraForMode(enemyGrabbedCamera, Player::CAMERA_ENEMY_GRABBED);
    player->SetCameraForMode(freeCamera, Player::CAMERA_FREE);
    player->SetCameraForMode(climbUpCamera, Player::CAMERA_CLIMB_UP);
    player->SetCameraForMode(climbDownCamera, Player::CAMERA_CLIMB_DOWN);
}

// Undoes InitCameras in stages: the cameras leave the manager, the controllers leave the cast and
// are deleted, and the cameras are deleted last. It can run with pointers that are null, as the
// tests and delete allow for that.
void ZavMain::ExitCameras()
{
    CameraManager& cameras = CameraManager::Instance();
    // Holds the addresses of the members, so the last loop can both delete the cameras and set the
    // members to null.
    Camera** all[] = {&thirdPersonCamera, &combatCamera,  &sensingCamera,  &enemyGrabbedCamera,
                      &freeCamera,        &climbUpCamera, &climbDownCamera};
    for (Camera** camera : all)
        if (*camera)
            cameras.RemoveCamera(*camera);
    cameras.Reset();

    Cast* global = CastManager::Instance().GetCast(String("Global"));
    CameraController* controllers[] = {thirdPersonController,  combatController,     sensingController,
                                       enemyGrabbedController, freeCameraController, climbUpController,
                                       climbDownController,    perspectiveController};
    for (CameraController* controller : controllers)
    {
        if (global && controller)
            global->RemoveMember(controller);
        delete controller;
    }
    // Update tests these pointers before using them, so they must not keep the addresses of
    // deleted controllers.
    thirdPersonController = nullptr;
    combatController = nullptr;
    sensingController = nullptr;
    enemyGrabbedController = nullptr;
    freeCameraController = nullptr;
    climbUpController = nullptr;
    climbDownController = nullptr;
    perspectiveController = nullptr;
    for (Camera** camera : all)
    {
        delete *camera;
        *camera = nullptr;
    }
}

void ZavMain::ExitPlayer()
{
    // Deleting null does nothing, so this also works when no player was created.
    delete Player::singletonPointer;
}

// ---- Per frame ---------------------------------------------------------------------------------

void ZavMain::Update(float dt)
{
    // Takes the frame time from TimeInfo instead of dt, so the settling updates of a state switch
    // do not pass their artificial step on to it.
    LiveMovePro::Instance().Update(TimeInfo::Instance().deltaTime);

    if (Player* player = Player::singletonPointer)
    {
        // The camera controllers receive the player's position from before the state's update, so
        // they have a valid target while the state runs.
        const Vector3 position = player->GetPosition();
        const Vector3 direction = player->GetDirection();
        if (thirdPersonController)
            thirdPersonController->SetTarget(position, direction);
        if (combatController)
            combatController->SetTarget(position, direction);
        // The three sensing controllers have the same type, so one loop serves them; a missing one
        // is skipped.
        for (SensingCameraController* controller :
             {sensingController, enemyGrabbedController, freeCameraController})
            if (controller)
                controller->SetTarget(position, direction);
    }

    if (game)
        game->Update(dt);

    if (thirdPersonController)
    {
        // The state may have activated this controller and moved the player in the same update.
        // The target is therefore set again from the player's present position before OnActivated
        // runs, which would otherwise start from the older one.
        if (thirdPersonController->gotActivatedThisFrame)
        {
            if (Player* player = Player::singletonPointer)
                thirdPersonController->SetTarget(player->GetPosition(), player->GetDirection());
            thirdPersonController->OnActivated(nullptr);
        }
        // Cleared whether or not it was set, so that one activation is handled in one frame.
        thirdPersonController->gotActivatedThisFrame = false;
    }

    EnemyManager::Instance().Update(dt);
    MenuManager& menus = MenuManager::Instance();
    // Menus run on the system time, not on the dt the game is updated with.
    menus.Update(TimeInfo::Instance().systemDeltaTime);

    Cursor& cursor = Cursor::Instance();
    // The cursor shows while a menu is in front, except when a system message has paused the game.
    // The choice is made anew in each update, so closing the menu hides it.
    if (menus.GetFrontMenu() && !GameSettings::Instance().gamePausedBecauseSystemMessage)
        cursor.ShowCursor(0.0f);
    else
        cursor.HideCursor(0.0f);
    cursor.Update(dt);

    PlayerInventory::Instance().Update(dt);
}

void ZavMain::Render()
{
    if (game)
        game->Render();
}

// Draws the flat layers from back to front between one Begin and End. The state's own picture
// comes first, then video and cutscene, then the screen fader, so a fade covers those; text,
// menus, letter box, cursor and loading fade follow and lie above it. Moving a call changes what
// covers what. The global scope prefix is needed because this method has the same name as the
// class.
void ZavMain::Render2d()
{
    ::Render2d& render2d = ::Render2d::Instance();
    render2d.Begin(true);
    if (game)
        game->Render2d();
    BinkPlayer::Instance().Render();
    CutscenePlayer::Instance().Render();
    ScreenFader::Instance().Render2d();
    GameText::Instance().Render2dAboveAll();
    MenuManager::Instance().Render();
    if (CommonSettings::Instance().letterBox)
        RenderLetterBox();
    Cursor::Instance().Render();
    LoadingScreen::Instance().RenderFading();
    render2d.End();
}

// Covers the borders of the screen with two equal black bars so that the area between them has the
// chosen aspect. The bars are horizontal when the screen is narrower than that aspect and vertical
// otherwise.
void ZavMain::RenderLetterBox()
{
    const float width = std::floor(Align2d::currentSize.x);
    const float height = std::floor(Align2d::currentSize.y);
    const float aspect = CommonSettings::Instance().letterBoxAspect;
    // Keeps the divisions below away from zero and rejects sizes that make no picture.
    if (width <= 0.0f || height <= 0.0f || aspect <= 0.0f)
        return;
    ::Render2d& render2d = ::Render2d::Instance();
    if (width / height < aspect)
    {
        // For 640 x 480 and an aspect of 1.6 the picture is 400 high, so each bar is (480 - 400) *
        // 0.5 = 40, at the top from 0 and at the bottom from 440.
        const float bar = (height - width / aspect) * 0.5f;
        render2d.RenderQuad(FRect(0.0f, 0.0f, width, bar), Color::BLACK);
        render2d.RenderQuad(FRect(0.0f, height - bar, width, bar), Color::BLACK);
    }
    else
    {
        // For 1000 x 500 and an aspect of 1.5 the picture is 750 wide, so each bar is 125. A
        // screen that already has the aspect comes here too and gets bars of width 0.
        const float bar = (width - aspect * height) * 0.5f;
        render2d.RenderQuad(FRect(0.0f, 0.0f, bar, height), Color::BLACK);
        render2d.RenderQuad(FRect(width - bar, 0.0f, bar, height), Color::BLACK);
    }
}

// ---- Switching ---------------------------------------------------------------------------------

void ZavMain::ExitGameState()
{
    if (!game)
        return;
    // The member is cleared before Exit runs, so an update, a draw call or a message arriving
    // meanwhile finds no state instead of one that is half closed.
    GameState* state = game;
    game = nullptr;
    state->Exit();
    delete state;
}

// Changes to the named state, or restarts the in-game state when it is asked for the level already
// loaded. The short way calls SameLevelInit on the existing state; the full way exits the old
// state, restarts the sound engine and builds a new state from the factory. Both ways then meet
// for the closing steps: two settling updates, the end of the loading screen and the release of
// the input.
void ZavMain::SwitchImmediately(const char* name, const GameState::ParamList& params)
{
    const String target(name ? name : "");
    const unsigned level = LevelOf(params);
    World& world = World::Instance();
    LoadingScreen& loading = LoadingScreen::Instance();
    SoundEngine& sound = SoundEngine::Instance();

    // The request is read and cleared at once, so it applies to this switch alone. It forces the
    // full way even when the level is the same.
    const bool rebuild = isLevelRebuildRequested;
    isLevelRebuildRequested = false;
    if (target == IN_GAME_STATE && game && level == world.currentLevelId && !rebuild)
    {
        // A loading screen that is already up is kept and not begun again.
        if (!loading.IsActive())
            loading.BeginLoading(1.0f, world.GetLevelText(level).c_str());
        SetTempMemSize(SAME_LEVEL_TEMP_HEAP);
        game->SameLevelInit();
    }
    else
    {
        // The old state goes first, while the sound engine is still running for it. The sound
        // project is unloaded next and the engine shut down after that.
        ExitGameState();
        sound.UnloadSoundProject(SOUND_PROJECT);
        sound.OnLevelExit();
        sound.Exit(true);
        // Shrinking makes sense at this point, after the old state has freed its memory and before
        // the new one allocates. The memory check then sees the heaps between the two states.
        MinimizeHeaps();
        MainProgram::CheckMemory(target.c_str());
        // The main menu is entered without starting a loading screen here.
        if (!loading.IsActive() && target != MAIN_MENU_STATE)
            loading.BeginLoading(1.0f, world.GetLevelText(level).c_str());
        SetTempMemSize(SWITCH_TEMP_HEAP);
        game = GenericFactory<GameState>::Instance()->Create(target.c_str(), true);
        // The parameters are handed over before Init, which runs further down. If the factory
        // creates no state, game stays null and the remaining steps still run, so the sound engine
        // is restarted either way.
        if (game)
            game->SetInitParameters(params);
        // Comes before the new state's Init, so that the state finds a running engine with the
        // sound project added.
        sound.Init(false, SOUND_MEMORY);
        sound.AddSoundProject(SOUND_PROJECT, false);
        if (game)
            game->Init();
    }

    GameElement::DeclareAllGameElementsInitialized();
    RunAccount::Instance().StateEntered(target.c_str(), CountLevelCasts());
    // Ends the temporary memory that either branch set up. From here on CreateFromFactory sees
    // size 0 and builds its names on the normal heap.
    SetTempMemSize(0);
    // Two updates with a fixed step let the new state settle before the loading screen ends. They
    // go through the whole of Update, including cameras, enemies and menus.
    Update(SETTLING_STEP);
    Update(SETTLING_STEP);
    if (loading.IsActive())
        loading.EndLoading();
    // Switched on after both ways, whatever the value was before.
    InputController::Instance().enabled = true;
}

// Passes the message to the current state and drops it when there is none. The result is 0 in
// either case, so it does not tell whether the message was handled.
int ZavMain::OnMessage(int id, void* data)
{
    if (game)
        game->OnMessage(id, data);
    return 0;
}

// Target of the resource manager's callback set in OneTimeInit. It returns true even when no level
// is active and the world had nothing to pass the call to.
bool ZavMain::OnStreamingAllocFailed()
{
    World::Instance().OnStreamingAllocFailed();
    return true;
}
