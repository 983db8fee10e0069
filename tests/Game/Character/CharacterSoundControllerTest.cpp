// The character and player sound controllers on a test project: variants by
// id, stopping, footsteps by ground, gait, camera distance and overrides.
#include "Game/Character/CharacterSoundController.h"
#include "Game/Physics/CharacterController/CharacterController.h"
#include "Game/Player/Player.h"
#include "Game/Player/PlayerSoundController.h"
#include "Game/Player/States/PlayerBaseState.h"
#include "Game/Sound/LevelSoundSettings.h"
#include "Library/Graphics/Camera/Camera.h"
#include "Library/Graphics/Camera/CameraManager.h"
#include "Library/Math/Random.h"
#include "tests/Game/Physics/PhysicsTestSupport.h"
#include "tests/Library/Sound/SoundFixture.h"
#include "tests/Support/ReportCapture.h"

#include <memory>

namespace SoundTest
{
namespace
{

// Event ids given to the project's events, and so the event numbers a preset entry points to. The
// sound ids the tests play, such as 53 and 54, are a separate numbering: the index into
// soundIdNames.
constexpr int BREATH_A = 40; // ZAV_01/Sfx/Character/breath_a
constexpr int BREATH_B = 41;
constexpr int BREATH_C = 42;
constexpr int SUSTAIN = 43; // loops, parameter "sustain"
constexpr int LOOP = 44;    // loops, no parameter
constexpr int FIRST_FOOTSTEP_ID = 100;
// Footstep ids run in walk, run pairs in this order, so stone gets 100 and 101, wood 102 and 103,
// and ice 106 and 107. Carpet and the snows are left out, and the override test relies on carpet
// having no event. Stone has to stay, because it also stands in for mud and for a player with no
// ground set.
const char* const GROUNDS[] = {"stone", "wood", "gravel", "ice"};

SoundProjectDesc CharacterProject()
{
    SoundProjectDesc d = Project();
    const uint32_t category = d.CategoryIndex("sfx");
    const uint32_t character = d.AddGroup("Character", 0, 1000);
    auto add = [&](const char* name, int id, uint32_t group, bool loop, bool sustain)
    {
        SoundProjectDesc::Event e;
        e.name = name;
        e.id = uint32_t(id);
        e.group = group;
        e.category = category;
        e.loop = loop;
        // One-shots last 1.0, so the waits of 15 frames in Silence and in the followed-event test
        // are long enough to see them end. Loops get 0 and run until they are stopped.
        e.duration = loop ? 0.0f : 1.0f;
        // This parameter is the one difference between the events "sustained" and "loop", and it
        // decides how StopSound ends them.
        if (sustain)
            e.parameters = {{"sustain", 0.0f, 1.0f}};
        d.AddEvent(e);
    };
    add("breath_a", BREATH_A, character, false, false);
    add("breath_b", BREATH_B, character, false, false);
    add("breath_c", BREATH_C, character, false, false);
    add("sustained", SUSTAIN, character, true, true);
    add("loop", LOOP, character, true, false);
    const uint32_t footsteps = d.AddGroup("footsteps", 0, 1000);
    int id = FIRST_FOOTSTEP_ID;
    for (const char* ground : GROUNDS)
    {
        // Each ground gets its own group under "footsteps", giving paths such as
        // ZAV_01/Sfx/footsteps/wood/footstep_run. The two event names repeat in each group, so
        // only the group and the id tell one ground's events from another's.
        const uint32_t group = d.AddGroup(ground, footsteps, 100);
        add("footstep_walk", id++, group, false, false);
        add("footstep_run", id++, group, false, false);
    }
    return d;
}

// Runs the sound engine on CharacterProject and offers helpers to build a preset and to ask the
// kit's host what is running. The tests look at both sides: the controller's own fields, and the
// instances the host holds.
class CharacterSoundTest : public SoundEngineTest
{
protected:
    void SetUp() override
    {
        OSSetVirtualClock(true);
        // The project has to be on the disc and the disc set as the DVD root before
        // AddSoundProject opens ZAV_01.fev. A failed load stops the test here through the
        // assertion, before a missing event could be mistaken for a controller that plays nothing.
        WriteTestSoundProject(disc, CharacterProject());
        DVDSetRoot(disc.String().c_str());
        sound.emplace(true);
        ASSERT_TRUE(engine.AddSoundProject("ZAV_01.fev", false));
    }
    // The preset: each pair is a sound id and an event number.
    static SoundSetting Setting(std::initializer_list<std::pair<int, int>> entries)
    {
        // An id given more than once keeps all its entries, which is how a sound gets variants:
        // {{53, BREATH_A}, {53, BREATH_B}} becomes two pairs that share category 53, with
        // numEvents 2.
        SoundSetting setting;
        for (const auto& [id, event] : entries)
        {
            SoundSetting::CategoryNamePair pair;
            pair.category = id;
            pair.eventId = event;
            setting.events.push_back(pair);
        }
        // The count is a field of its own beside the vector, so it has to be set after the last
        // push_back to agree with it.
        setting.numEvents = static_cast<int>(setting.events.size());
        return setting;
    }
    // Takes the host's own count for the path, without the playing-state check that Playing makes.
    int LiveInstances(const char* path) const { return SoundKitHost::InstanceCount(path); }
    // Instances of the event the kit still plays.
    static int Playing(const char* path)
    {
        int count = 0;
        for (const SoundKitInstance& i : SoundKitHost::Instances())
            if (i.path == path && (i.state & FMOD_EVENT_STATE_PLAYING) != 0)
                ++count;
        return count;
    }
};

// A few ids spread over the table, with its last entry at 102 and its size pinned to 103. A preset
// stores the bare number, so a name inserted in the middle would shift the later ids and make
// existing presets play other sounds.
TEST_F(CharacterSoundTest, SoundIdsAreNamedInTheirTableOrder)
{
    struct Case
    {
        int id;
        const char* name;
    };
    for (const Case& c : {Case{0, "en_approach"}, Case{53, "pl_breath"}, Case{61, "pl_shoo_control"},
                          Case{80, "pl_hurt"}, Case{102, "pl_damage_power_up"}})
        EXPECT_STREQ(CharacterSoundController::soundIdNames[c.id], c.name) << c.id;
    EXPECT_EQ(CharacterSoundController::SOUND_ID_COUNT, 103);
}

TEST_F(CharacterSoundTest, EverySoundIdAndEachGroundsFootstepsHaveTheirNames)
{
    const char* const names[] = {
        "en_approach", "en_retreat", "en_suck_hurt_player", "en_suck_interrupted", "en_sucking",
        "en_suck_kill_player", "en_weakspot_destroyed", "en_suck_start", "en_hooked_interrupted",
        "en_hooked_energy_transfer_stopped", "en_symbol_ripped", "en_symbol_destroyed", "pl_symbol_destroyed",
        "en_redeemed", "en_die", "en_barier_hit", "en_stomp", "en_taunt", "pl_instant_push", "pl_suck_death",
        "pl_spell_interrupt", "in_ghost_appearance", "in_suck_wiggle_off", "in_spell_interrupt",
        "enemy_stun_started", "enemy_stun_ended", "in_symbol1_rippable", "in_symbol2_rippable",
        "in_symbol3_rippable", "in_symbols_ripped", "in_rip_failed", "in_destroy_symbol1", "in_destroy_symbol2",
        "in_destroy_symbol3", "in_destroy_failed", "en_skill_push", "en_skill_melee_short", "en_skill_melee_long",
        "en_skill_ranged_start", "en_skill_ranged_move", "en_skill_ranged_hit", "en_skill_ranged_fail",
        "en_skill_sweep", "en_driveby_hit", "en_skill_blindfold", "en_skill_ligthning_prepare",
        "en_skill_ligthning_control", "en_skill_lightning_hit", "in_sense", "in_symbol_appear",
        "in_symbol_final_appear", "in_destroy_symbol_push", "in_destroy_symbol_slash", "pl_breath",
        "pl_breath_sensing", "pl_breath_panic", "en_barier_destroyed", "en_skill_ranged_charge",
        "pl_flapping_clothes", "pl_melee_swing", "pl_melee_holster", "pl_shoo_control", "pl_shoot_hit",
        "pl_shoot_puff_out", "en_hit_ranged", "en_hit_melee", "en_symbols_visible", "en_materialize",
        "en_dematerialize", "pl_melee_recoil", "en_hit_grabbed", "en_melee", "en_quickmelee", "pl_hit_by_melee",
        "in_suck_prepare", "en_dodge_aim", "pl_shoot_zapper", "pl_shoot_rocket_launcher", "pl_shoot_shotgun",
        "pl_shoot_no_ammo", "pl_hurt", "en_move", "en_scream", "en_driveby_prepare", "en_driveby_drive",
        "en_jump_start", "en_jump_land", "pl_symbol_combo_done", "en_hurt", "en_recharge", "en_push",
        "en_smash_attack", "en_smash_stop", "en_smash_stuck", "en_stuck_attacked", "en_swoop", "en_wind_attack",
        "en_recover_start", "en_recover_stop", "en_strafe", "en_smash_stuck_free", "pl_pickaxe_hit_enemy",
        "pl_damage_power_up",};
    // Compares the two lengths at compile time. A name added to just one of the lists then stops
    // the build, instead of letting the loop below read past the shorter one.
    static_assert(sizeof(names) / sizeof(names[0]) == CharacterSoundController::SOUND_ID_COUNT);
    for (int id = 0; id < CharacterSoundController::SOUND_ID_COUNT; ++id)
        EXPECT_STREQ(CharacterSoundController::soundIdNames[id], names[id]) << id;

    const struct
    {
        GameSettings::GroundType ground;
        const char* running;
        const char* walking;
    } grounds[] = {
        {GameSettings::GROUND_CARPET, "ZAV_01/Sfx/footsteps/carpet/footstep_run", "ZAV_01/Sfx/footsteps/carpet/footstep_walk"},
        {GameSettings::GROUND_MUD, "ZAV_01/Sfx/footsteps/stone/footstep_run", "ZAV_01/Sfx/footsteps/stone/footstep_walk"},
        {GameSettings::GROUND_WOOD, "ZAV_01/Sfx/footsteps/wood/footstep_run", "ZAV_01/Sfx/footsteps/wood/footstep_walk"},
        {GameSettings::GROUND_GRAVEL, "ZAV_01/Sfx/footsteps/gravel/footstep_run", "ZAV_01/Sfx/footsteps/gravel/footstep_walk"},
        {GameSettings::GROUND_STONE, "ZAV_01/Sfx/footsteps/stone/footstep_run", "ZAV_01/Sfx/footsteps/stone/footstep_walk"},
        {GameSettings::GROUND_SNOW_DEEP, "ZAV_01/Sfx/footsteps/snow_med/footstep_run", "ZAV_01/Sfx/footsteps/snow_med/footstep_walk"},
        {GameSettings::GROUND_SNOW_COMPACT, "ZAV_01/Sfx/footsteps/snow_thin/footstep_run", "ZAV_01/Sfx/footsteps/snow_thin/footstep_walk"},
        {GameSettings::GROUND_ICE, "ZAV_01/Sfx/footsteps/ice/footstep_run", "ZAV_01/Sfx/footsteps/ice/footstep_walk"},
    };
    static_assert(sizeof(grounds) / sizeof(grounds[0]) == GameSettings::GROUND_COUNT);
    // Each row carries its own ground value and the tables are indexed by it, so the order of the
    // rows is free. Mud shares the stone events, deep snow uses snow_med and compact snow uses
    // snow_thin, which is why eight grounds lead to seven folders.
    for (const auto& row : grounds)
    {
        EXPECT_STREQ(PlayerSoundController::groundSoundNamesRunning[row.ground], row.running) << row.ground;
        EXPECT_STREQ(PlayerSoundController::groundSoundNamesWalking[row.ground], row.walking) << row.ground;
    }
}

TEST_F(CharacterSoundTest, VariantsNeverRepeatTheLastOne)
{
    CharacterSoundController controller;
    SoundSetting two = Setting({{53, BREATH_A}, {53, BREATH_B}});
    controller.ApplySoundSetting(&two);
    // A fixed seed makes the picks the same on each run. With two variants and no repeats the six
    // picks have to alternate, so a single repeat anywhere shows up between neighbours.
    Random::Seed(7);
    std::vector<int> picks;
    for (int i = 0; i < 6; ++i)
    {
        controller.PlaySound(53, false, 1.0f);
        picks.push_back(controller.lastPlayedSound[53]);
    }
    for (size_t i = 1; i < picks.size(); ++i)
        EXPECT_NE(picks[i], picks[i - 1]) << i;

    SoundSetting three = Setting({{54, BREATH_A}, {54, BREATH_B}, {54, BREATH_C}});
    controller.ApplySoundSetting(&three);
    // Avoiding repeats could also be met by swapping between two of the three variants for good.
    // The set catches that: after 30 plays it must hold three different picks. The start value of
    // -1 lets the first pick pass the comparison, as there is nothing before it to repeat.
    std::set<int> seen;
    int last = -1;
    for (int i = 0; i < 30; ++i)
    {
        controller.PlaySound(54, false, 1.0f);
        const int pick = controller.lastPlayedSound[54];
        EXPECT_NE(pick, last) << i;
        last = pick;
        seen.insert(pick);
    }
    EXPECT_EQ(seen.size(), 3u);
}

TEST_F(CharacterSoundTest, OnlyIfSilentWaitsForThePlayingSound)
{
    CharacterSoundController controller;
    SoundSetting setting = Setting({{53, LOOP}});
    controller.ApplySoundSetting(&setting);
    controller.PlaySound(53, false, 0.5f);
    Frame();
    ASSERT_TRUE(controller.IsPlaying(53));
    // The volume shows whether a play request was carried out. With the flag set the playing loop
    // keeps 0.5 and the request for 0.9 is dropped; without the flag the same event object takes
    // 0.9. A loop is used so that the sound cannot run out between the two calls.
    SoundEvent* event = controller.GetSoundEvent(53);
    controller.PlaySound(53, true, 0.9f);
    EXPECT_FLOAT_EQ(event->volume, 0.5f);
    controller.PlaySound(53, false, 0.9f);
    EXPECT_FLOAT_EQ(event->volume, 0.9f);
}

TEST_F(CharacterSoundTest, SustainedLoopsAreKeyedOffOthersFade)
{
    CharacterSoundController controller;
    SoundSetting setting = Setting({{53, SUSTAIN}, {54, LOOP}});
    controller.ApplySoundSetting(&setting);
    controller.PlaySound(53, false, 1.0f);
    controller.PlaySound(54, false, 1.0f);
    Frame();
    Frame();
    ASSERT_EQ(Playing("ZAV_01/Sfx/Character/sustained"), 1);
    // Both pointers are fetched before the stop, because afterwards the controller no longer
    // counts 53 as playing and the fadeOut flags are still to be read.
    SoundEvent* sustained = controller.GetSoundEvent(53);
    SoundEvent* looping = controller.GetSoundEvent(54);
    // Both sounds are stopped with the same fade time of 1.0, yet they end differently. The one
    // with the "sustain" parameter is not marked as fading and is gone from the kit two frames
    // later, while the plain loop is marked fadeOut and still plays then.
    EXPECT_TRUE(controller.StopSound(53, 1.0f));
    EXPECT_TRUE(controller.StopSound(54, 1.0f));
    EXPECT_FALSE(controller.IsPlaying(53)); // handed to the engine
    EXPECT_FALSE(sustained->fadeOut);
    EXPECT_TRUE(looping->fadeOut);
    Frame();
    Frame();
    EXPECT_EQ(Playing("ZAV_01/Sfx/Character/sustained"), 0); // released at once
    EXPECT_EQ(Playing("ZAV_01/Sfx/Character/loop"), 1);      // still fading
    // StopSound reports whether it had something to stop. The first call for 53 already let the
    // sound go, so the second returns false.
    EXPECT_FALSE(controller.StopSound(53, 1.0f));
}

TEST_F(CharacterSoundTest, IdsOutsideTheTableAndMissingEventsPlayNothing)
{
    CharacterSoundController controller;
    // Four entries that must stay silent: 103 is one past the last sound id, -1 lies below the
    // first, 53 names an event the project does not have, and 54 carries -1 in place of an event
    // number.
    SoundSetting setting = Setting({{103, BREATH_A}, {-1, BREATH_B}, {53, 999}, {54, -1}});
    controller.ApplySoundSetting(&setting);
    // The two bad ids go through playing with and without control, the query and the stop.
    // Applying the preset above must also cope with them, since its entries carry the same ids.
    for (int id : {103, -1})
    {
        controller.PlaySound(id, false, 1.0f);
        controller.PlaySoundWithoutControl(id, Vector3(1e6f, 1e6f, 1e6f), 1.0f, true);
        EXPECT_FALSE(controller.IsPlaying(id));
        EXPECT_FALSE(controller.StopSound(id, 0.0f));
    }
    Frame();
    EXPECT_TRUE(SoundKitHost::Instances().empty());
    ScopedReportCapture reports;
    controller.PlaySoundWithoutControl(53, Vector3(1e6f, 1e6f, 1e6f), 1.0f, true);
    EXPECT_TRUE(reports.Contains(ReportLevel::Warning, "Sound event 999 not found\n"));
    // Cleared so that the warning about event 999 cannot answer the next check. An unknown event
    // number is worth a report, while an entry of -1 is a deliberate silence and gives none.
    reports.Clear();
    controller.PlaySoundWithoutControl(54, Vector3(1e6f, 1e6f, 1e6f), 1.0f, true); // silence: no report
    EXPECT_FALSE(reports.Contains(ReportLevel::Warning, "not found"));
    EXPECT_TRUE(controller.runningUncontrolledEvents.empty());
}

TEST_F(CharacterSoundTest, FollowedEventsAreReleasedWhenTheyEnd)
{
    CharacterSoundController controller;
    SoundSetting setting = Setting({{53, BREATH_A}});
    controller.ApplySoundSetting(&setting);
    controller.PlaySoundWithoutControl(53, Vector3(1e6f, 1e6f, 1e6f), 1.0f, true);
    ASSERT_EQ(controller.runningUncontrolledEvents.size(), 1u);
    // Each pass moves the engine first and the controller second, so Update can notice that the
    // event has ended and drop it from the list. The limit of 15 passes turns an event that is
    // never released into a failed check instead of an endless loop.
    for (int i = 0; i < 15 && !controller.runningUncontrolledEvents.empty(); ++i)
    {
        Frame();
        controller.Update(0.1f);
    }
    EXPECT_TRUE(controller.runningUncontrolledEvents.empty());
    // While deactivated, the controller ignores PlaySound altogether. After Activate the same call
    // plays again without the preset being applied anew.
    controller.Deactivate();
    controller.PlaySound(53, false, 1.0f);
    EXPECT_FALSE(controller.IsPlaying(53));
    controller.Activate();
    controller.PlaySound(53, false, 1.0f);
    EXPECT_TRUE(controller.IsPlaying(53));
}

// The player on a camera, with ground bytes under its capsule.
class PlayerFootstepSoundTest : public CharacterSoundTest
{
protected:
    void SetUp() override
    {
        // The base comes first, as it starts the engine, and physics is up before the player is
        // created. TearDown deletes the player before it shuts physics down again.
        CharacterSoundTest::SetUp();
        Physics::Instance().Init();
        player = Player::CreatePlayer();
        CameraManager::Instance().AddCamera(&camera, String("Test"));
        CameraManager::Instance().PushCameraAndSetActive(&camera, false, 0.0f, 0, 0.0f);
        // The mode is static and chooses between run and walk events, so tests that do not set it
        // get the run footstep.
        PlayerBaseState::movementMode = PlayerBaseState::MOVEMENT_RUN;
    }
    void TearDown() override
    {
        delete player;
        CameraManager::Instance().RemoveCamera(&camera);
        CameraManager::Instance().Reset();
        // Physics lets go of each mesh while the unique_ptr still keeps it alive. Clearing the
        // vector first would leave physics with pointers to freed meshes.
        for (const auto& mesh : meshes)
            Physics::Instance().RemoveStaticTriangleMesh(mesh.get());
        meshes.clear();
        Physics::Instance().Exit();
        // The level volumes live in a singleton and the movement mode is static, so both outlast
        // the test. Without this reset the stone volume of 0.8 from the distance test would carry
        // over into later ones.
        LevelSoundSettings& level = LevelSoundSettings::Instance();
        for (int g = 0; g < GameSettings::GROUND_COUNT; ++g)
            level.footstepRunVolume[g] = level.footstepWalkVolume[g] = 1.0f;
        PlayerBaseState::movementMode = PlayerBaseState::MOVEMENT_WALK_FAST;
        CharacterSoundTest::TearDown();
    }
    // One triangle under the player whose corners carry the bytes; the
    // capsule stands at the barycentric weights given.
    void StandOn(unsigned char a, unsigned char b, unsigned char c, float wa, float wb)
    {
        ColbinMesh mesh;
        const uint32_t first = mesh.AddVertex(0, 0, 0);
        const uint32_t second = mesh.AddVertex(1, 0, 0);
        mesh.AddTriangle(first, second, mesh.AddVertex(0, 0, 1));
        mesh.attributes = {a, b, c};
        mesh.models.push_back({"Floor", 0, 1});
        const std::vector<uint8_t> file = BuildColbin(mesh);
        meshes.push_back(std::make_unique<StaticTriangleMesh>(file.data(), file.size(), "test.colbin"));
        // The corners lie at (0,0,0), (1,0,0) and (0,0,1), so the weighted point is (wb, 0, 1 - wa
        // - wb). For weights 0.5 and 0.45 that is (0.45, 0, 0.05), which leaves 0.05 for the third
        // corner.
        player->parameters.InitCharacterController(*player->characterController,
                                                   Vector3(wb, 0.0f, 1.0f - wa - wb));
        player->characterController->UpdateGroundAttrBytes(meshes.back().get(), 0);
    }
    void CameraAt(float distance)
    {
        Matrix4 view;
        // Puts the eye on the negative z axis looking at the origin. The Update with a zero step
        // lets the controller take in the new camera without moving its footstep timer.
        view.BuildLookAt(Vector3(0, 0, -distance), Vector3::ZERO, Vector3::Y_AXIS);
        camera.SetViewMatrix(view);
        player->soundController->Update(0.0f);
    }
    void Footstep()
    {
        // Clears the wait between footfalls so that the step is not refused. The frame afterwards
        // lets the engine start the event before a test looks at the host's instances.
        player->soundController->playFootstepTimer = 0.0f;
        player->soundController->PlayFootStep(Vector3::ZERO, Vector3::Z_AXIS);
        Frame();
    }
    float VolumeOf(const char* path) const
    {
        for (const SoundKitInstance& i : SoundKitHost::Instances())
            if (i.path == path)
                return i.volume;
        // A negative value means no instance exists, as opposed to 0, which is an instance playing
        // at no volume. Tests therefore check for less than 0 to prove a step was left out, and
        // for at least 0 to prove it sounded.
        return -1.0f;
    }
    void Silence()
    {
        // Lets the one-shots of the last step run out, so the next VolumeOf cannot find an old
        // instance with the same path.
        for (int i = 0; i < 15; ++i)
            Frame();
    }

    Player* player = nullptr;
    Camera camera;
    std::vector<std::unique_ptr<StaticTriangleMesh>> meshes;
};

TEST_F(PlayerFootstepSoundTest, FootstepsFadeWithTheCameraDistance)
{
    // No ground is set in this test, and the step sounds as stone. The distance factor multiplies
    // the level's volume: 0.8 stays whole at 2, halves to 0.4 at 13 and drops to 0 at 25, where an
    // instance still exists.
    LevelSoundSettings::Instance().footstepRunVolume[GameSettings::GROUND_STONE] = 0.8f;
    struct Case
    {
        float distance;
        float volume; // -1: nothing plays
    };
    for (const Case& c : {Case{2.0f, 0.8f}, Case{13.0f, 0.4f}, Case{25.0f, 0.0f}})
    {
        CameraAt(c.distance);
        Footstep();
        EXPECT_NEAR(VolumeOf("ZAV_01/Sfx/footsteps/stone/footstep_run"), c.volume, 1e-4f) << c.distance;
        Silence();
    }
    // The distance is the player's own from the camera, not the origin's.
    player->SetPosition(Vector3(0, 0, 4));
    // The player stands at z 4 and the camera at z -9, which makes 13 between them and the halved
    // volume of 0.4. Measured from the origin it would be 9. The position is set first because
    // CameraAt runs the controller's Update.
    CameraAt(9.0f);
    Footstep();
    EXPECT_NEAR(VolumeOf("ZAV_01/Sfx/footsteps/stone/footstep_run"), 0.4f, 1e-4f) << "13 m away";
}

TEST_F(PlayerFootstepSoundTest, EachGroundAboveATenthSoundsByItsWeight)
{
    CameraAt(1.0f);
    StandOn(28, 252, 255, 0.5f, 0.45f); // wood, gravel, ice (0.05)
    Footstep();
    // The weight itself becomes the volume and is not scaled up for the ground that was dropped:
    // wood stays at 0.5 and gravel at 0.45, though they add up to 0.95. Ice with 0.05 is below a
    // tenth and starts no event.
    EXPECT_NEAR(VolumeOf("ZAV_01/Sfx/footsteps/wood/footstep_run"), 0.5f, 1e-3f);
    EXPECT_NEAR(VolumeOf("ZAV_01/Sfx/footsteps/gravel/footstep_run"), 0.45f, 1e-3f);
    EXPECT_LT(VolumeOf("ZAV_01/Sfx/footsteps/ice/footstep_run"), 0.0f);
    Silence();

    // Mud sounds like stone, and so does a byte of no ground.
    StandOn(128, 128, 77, 0.5f, 0.5f);
    PlayerBaseState::movementMode = PlayerBaseState::MOVEMENT_WALK_SLOW;
    Footstep();
    EXPECT_NEAR(VolumeOf("ZAV_01/Sfx/footsteps/stone/footstep_walk"), 1.0f, 1e-3f);
    // Two corners carry the same byte at weight 0.5 each and the third has weight 0. Equal grounds
    // are added together into one step at 1.0, not two steps at 0.5.
    EXPECT_EQ(SoundKitHost::Instances().size(), 1u);
    Silence();

    // A faint ground ahead of the loud one in the ground order is left out too.
    StandOn(28, 255, 255, 0.05f, 0.5f); // wood 0.05, ice 0.95
    Footstep();
    EXPECT_LT(VolumeOf("ZAV_01/Sfx/footsteps/wood/footstep_walk"), 0.0f);
    // Two ice corners add up, 0.5 and 1 - 0.05 - 0.5 = 0.45, giving 0.95.
    EXPECT_NEAR(VolumeOf("ZAV_01/Sfx/footsteps/ice/footstep_walk"), 0.95f, 1e-3f);
}

TEST_F(PlayerFootstepSoundTest, OverridesReplaceOneGaitOfOneGround)
{
    CameraAt(1.0f);
    StandOn(255, 255, 255, 0.3f, 0.3f);
    PlayerSoundController& sounds = *player->soundController;
    {
        // The name is overwritten before the step is taken, so the override can find its event
        // only if the controller kept a copy of the text and not the pointer.
        std::string scriptName = "ZAV_01/Sfx/footsteps/wood/footstep_run";
        sounds.OverrideFootstepSound(true, GameSettings::GROUND_ICE, true, scriptName.c_str());
        scriptName.assign(scriptName.size(), 'x'); // the script's text is gone
    }
    Footstep();
    EXPECT_GE(VolumeOf("ZAV_01/Sfx/footsteps/wood/footstep_run"), 0.0f);
    EXPECT_LT(VolumeOf("ZAV_01/Sfx/footsteps/ice/footstep_run"), 0.0f);
    Silence();
    // The override was given for running only, so the fast walk still plays the ice event.
    PlayerBaseState::movementMode = PlayerBaseState::MOVEMENT_WALK_FAST;
    Footstep();
    EXPECT_GE(VolumeOf("ZAV_01/Sfx/footsteps/ice/footstep_walk"), 0.0f);
    Silence();
    // With the first argument false the override is removed and the name is not needed, hence the
    // null. The next running step is back on ice.
    sounds.OverrideFootstepSound(false, GameSettings::GROUND_ICE, true, nullptr);
    PlayerBaseState::movementMode = PlayerBaseState::MOVEMENT_RUN;
    Footstep();
    EXPECT_GE(VolumeOf("ZAV_01/Sfx/footsteps/ice/footstep_run"), 0.0f);
    Silence();

    // Carpet, the first of the grounds, has no footstep in this project: a
    // script's override is what it plays.
    StandOn(240, 240, 240, 0.3f, 0.3f);
    PlayerBaseState::movementMode = PlayerBaseState::MOVEMENT_WALK_SLOW;
    Footstep();
    EXPECT_TRUE(SoundKitHost::Instances().empty());
    Silence();
    sounds.OverrideFootstepSound(true, GameSettings::GROUND_CARPET, false, "ZAV_01/Sfx/footsteps/gravel/footstep_walk");
    Footstep();
    EXPECT_NEAR(VolumeOf("ZAV_01/Sfx/footsteps/gravel/footstep_walk"), 1.0f, 1e-3f);
}

// A script's override for a ground beyond the eight is refused: no ground's
// footstep changes, at either pace.
TEST_F(PlayerFootstepSoundTest, AnOverrideForAGroundBeyondTheTableChangesNoGround)
{
    PlayerSoundController& sounds = *player->soundController;
    // Copies the names of all eight grounds at both paces into strings, 16 in all, so that the
    // comparison is by text and the earlier list cannot change along with the controller.
    auto names = [&sounds]
    {
        std::vector<std::string> all;
        for (int g = 0; g < GameSettings::GROUND_COUNT; ++g)
            for (const bool running : {false, true})
                all.emplace_back(sounds.FootstepEventName(static_cast<GameSettings::GroundType>(g), running));
        return all;
    };
    const std::vector<std::string> before = names();
    // Tries the first value past the table, the undefined ground and 15, each at both paces.
    // Writing any of them unchecked would land outside the table, and asking for the name of such
    // a ground gives null.
    for (const int ground : {int(GameSettings::GROUND_COUNT), int(GameSettings::GROUND_UNDEFINED), 15})
        for (const bool running : {false, true})
            sounds.OverrideFootstepSound(true, static_cast<GameSettings::GroundType>(ground), running,
                                         "ZAV_01/Sfx/footsteps/gravel/footstep_walk");
    EXPECT_EQ(names(), before);
    EXPECT_EQ(sounds.FootstepEventName(GameSettings::GROUND_COUNT, true), nullptr);
}

TEST_F(PlayerFootstepSoundTest, FootfallsComeAtMostEveryFifthOfASecond)
{
    CameraAt(1.0f);
    PlayerSoundController& sounds = *player->soundController;
    // PlayFootStep is called directly, because the Footstep helper clears the timer and would hide
    // the limit. The second call in the same instant is refused, which leaves one instance.
    sounds.playFootstepTimer = 0.0f;
    sounds.PlayFootStep(Vector3::ZERO, Vector3::Z_AXIS);
    sounds.PlayFootStep(Vector3::ZERO, Vector3::Z_AXIS);
    Frame(0.01f);
    EXPECT_EQ(LiveInstances("ZAV_01/Sfx/footsteps/stone/footstep_run"), 1);
    sounds.Update(0.15f);
    sounds.PlayFootStep(Vector3::ZERO, Vector3::Z_AXIS);
    Frame(0.01f);
    EXPECT_EQ(LiveInstances("ZAV_01/Sfx/footsteps/stone/footstep_run"), 1);
    // 0.15 was too early, but 0.15 + 0.06 = 0.21 is past the fifth of a second. That also shows
    // that the refused step did not start the wait again. The short frames keep the first one-shot
    // alive, so the count reaches 2.
    sounds.Update(0.06f);
    sounds.PlayFootStep(Vector3::ZERO, Vector3::Z_AXIS);
    Frame(0.01f);
    EXPECT_EQ(LiveInstances("ZAV_01/Sfx/footsteps/stone/footstep_run"), 2);
}

} // namespace
} // namespace SoundTest
