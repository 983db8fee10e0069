// What an enemy plays on a test sound project: the player's hurt sound each
// frame he walks into a ghost, and the scream of a death without redemption.
#include "Game/Character/CharacterSoundController.h"
#include "Game/Enemy/EnemyClassParameters.h"
#include "Game/Enemy/EnemyStateSwitchInfo.h"
#include "Game/Enemy/EnemyStates/EnemyStateSounds.h"
#include "Game/Player/PlayerSoundController.h"
#include "tests/Game/Enemy/EnemyWorldFixture.h"
#include "tests/Library/Sound/SoundFixture.h"

#include <iterator>
#include <optional>
#include <vector>

namespace
{

using namespace SoundTest;

constexpr int SOUND_PLAYER_HURT = 80;
constexpr int SOUND_ENEMY_DIE = 14;
// The paths under which the host counts playing instances. SHOT_ID plays the first and REMOTE_ID
// the second, whatever sound id they are tied to, so in most tests below HURT simply means that
// the shot was heard.
constexpr const char* HURT = "ZAV_01/Sfx/World/shot";
constexpr const char* DIE = "ZAV_01/Sfx/World/remote";

// Ties a single sound id to an event of the test project. With no other id in the setting, a count
// of 1 shows that the code asked for exactly this one. The number of events is stored apart from
// the vector and has to match its size.
SoundSetting SettingOf(int id, int event)
{
    SoundSetting setting;
    SoundSetting::CategoryNamePair pair;
    pair.category = id;
    pair.eventId = event;
    setting.events.push_back(pair);
    setting.numEvents = 1;
    return setting;
}

class EnemySoundTest : public EnemyWorld::EnemyWorldTest
{
protected:
    // A constructor cannot use the ASSERT macros, which return from the function, so a failed
    // start is reported with EXPECT.
    EnemySoundTest() { EXPECT_TRUE(StartTestSoundEngine(disc, sound)); }
    // This body runs before the members and the base fixture are destroyed, so the engine stops
    // while the world and its sound controllers still exist.
    ~EnemySoundTest() override { StopTestSoundEngine(sound); }
    static void Frame(float dt = 0.1f) { SoundFrame(dt); }

    TempFolder disc;
    // Declared after the folder, so it is destroyed first and the folder outlasts the engine.
    std::optional<ScopedSoundEngine> sound;
};

TEST_F(EnemySoundTest, WalkingIntoAGhostPlaysThePlayersHurtSoundEachFrameStandingDoesNot)
{
    SoundSetting hurt = SettingOf(SOUND_PLAYER_HURT, SHOT_ID);
    player->soundController->ApplySoundSetting(&hurt);
    player->soundController->Activate();
    Enemy* enemy = AddEnemy(Vector3(0, 0, 0.2f));
    enemy->fader.SetFade(1.0f);
    player->SetPosition(Vector3::ZERO);
    // Must follow the placing of both characters. The ghost is 0.2 from the player, inside the hit
    // distance of 0.4 set below.
    MeasureDistances(enemy);
    EnemyClassParameters& tuning = ClassOf();
    // The table is reached by reference and not copied, so the old distance is kept here and put
    // back at the end.
    const float reach = tuning.GetFloat(PARAM_PENETRATE_HIT_DISTANCE);
    tuning.SetValue(PARAM_PENETRATE_HIT_DISTANCE, 0.4f);

    enemy->playerMoveState = 0;
    EXPECT_FALSE(enemy->UpdatePlayerPenetration(0.1f));
    Frame();
    EXPECT_EQ(SoundKitHost::InstanceCount(HURT), 0) << "standing in the ghost";
    enemy->playerMoveState = 1;
    EXPECT_TRUE(enemy->UpdatePlayerPenetration(0.1f));
    Frame();
    EXPECT_EQ(SoundKitHost::InstanceCount(HURT), 1);
    // The first shot is still playing after a frame of 0.1 seconds, so a second one brings the
    // count to 2.
    EXPECT_TRUE(enemy->UpdatePlayerPenetration(0.1f));
    Frame();
    EXPECT_EQ(SoundKitHost::InstanceCount(HURT), 2) << "again the next frame";
    tuning.SetValue(PARAM_PENETRATE_HIT_DISTANCE, reach);
}

TEST_F(EnemySoundTest, OnlyADeathWithoutRedemptionScreams)
{
    SoundSetting die = SettingOf(SOUND_ENEMY_DIE, REMOTE_ID);
    Enemy* redeemed = AddEnemy(Vector3(0, 0, 3));
    redeemed->soundController->ApplySoundSetting(&die);
    redeemed->soundController->Activate();
    // The argument says whether the death is a redemption: true stays silent, false screams.
    redeemed->OnDeath(true);
    Frame();
    EXPECT_EQ(SoundKitHost::InstanceCount(DIE), 0);
    Enemy* unredeemed = AddEnemy(Vector3(0, 0, 5));
    unredeemed->soundController->ApplySoundSetting(&die);
    unredeemed->soundController->Activate();
    unredeemed->OnDeath(false);
    Frame();
    EXPECT_EQ(SoundKitHost::InstanceCount(DIE), 1);
}

TEST_F(EnemySoundTest, EachMomentPlaysItsOwnSoundAtFullVolume)
{
    struct Case
    {
        int id;
        // A plain function pointer is enough, because the lambdas in the table capture nothing.
        void (*moment)(Enemy*);
    };
    const Case cases[] = {{8, [](Enemy* e) { e->OnReleased(); }},
                          {10, [](Enemy* e) { e->OnSymbolsRipped(); }},
                          {11, [](Enemy* e) { e->PlayHitEffects(2, 'a'); }},
                          {67, [](Enemy* e) { e->OnGetPhysical(); }},
                          {68, [](Enemy* e) { e->OnGetSpiritual(); }}};
    std::vector<SoundSetting> settings;
    // The controllers are given pointers to the elements. Growing the vector could move them, so
    // room for all cases is reserved before the first one is added.
    settings.reserve(std::size(cases));
    float z = 3.0f;
    for (const Case& c : cases)
    {
        settings.push_back(SettingOf(c.id, SHOT_ID));
        Enemy* enemy = AddEnemy(Vector3(0, 0, z));
        z += 2.0f;
        enemy->soundController->ApplySoundSetting(&settings.back());
        enemy->soundController->Activate();
        // Stops the test if an earlier shot is still playing, since it would be counted as this
        // case's sound.
        ASSERT_EQ(SoundKitHost::InstanceCount(HURT), 0);
        c.moment(enemy);
        Frame();
        EXPECT_EQ(SoundKitHost::InstanceCount(HURT), 1) << c.id;
        for (const SoundKitInstance& instance : SoundKitHost::Instances())
        {
            if (instance.path == HURT)
            {
                EXPECT_FLOAT_EQ(instance.volume, 1.0f) << c.id;
            }
        }
        // Up to four frames of one second let the shot run out. If it lasts longer, the next
        // case's ASSERT catches it.
        for (int i = 0; i < 4 && SoundKitHost::InstanceCount(HURT) > 0; ++i)
            Frame(1.0f); // over before the next
    }
}

// The states' own sounds, by name. Each case hears only its sound (or, where
// a hit makes none, every hit sound) as the shot and counts what played.
TEST_F(EnemySoundTest, EachStateMomentPlaysItsNamedSoundAndTheQuietHitsNone)
{
    using M = EnemyStateMachine;
    struct Case
    {
        const char* what;
        // One name where a sound is expected. The quiet hits list all three hit sounds, so that
        // any of them would be counted.
        std::vector<const char*> heard;
        M::State state;
        // A function and not a ready object, so each info is created only when its case runs. The
        // test hands it to the state machine and does not delete it.
        EnemyStateSwitchInfo* (*info)();
        int played;
    };
    // Static, so the lambdas in the table can call it without a capture and still convert to
    // function pointers.
    static const auto hit = [](EnemyHitType type) {
        auto* info = new EnemyHitSwitchInfo;
        info->hitType = type;
        info->stunTime = 0.5f;
        return static_cast<EnemyStateSwitchInfo*>(info);
    };
    static const auto fade = [](FadeOption option) {
        auto* info = new EnemyFadeSwitchInfo;
        info->fademode = option;
        return static_cast<EnemyStateSwitchInfo*>(info);
    };
    // Given a name so that the loop can recognise this case by its pointer and start its enemy
    // hidden.
    EnemyStateSwitchInfo* (*const appear)() = [] { return fade(FADE_IN); };
    const std::vector<const char*> hitSounds = {"en_hit_ranged", "en_hit_melee", "en_symbol_destroyed"};
    const Case cases[] = {
        {"swing", {"en_melee"}, M::STATE_MELEE, [] { return static_cast<EnemyStateSwitchInfo*>(nullptr); }, 1},
        {"hold", {"en_suck_hurt_player"}, M::STATE_HOLD, [] { return static_cast<EnemyStateSwitchInfo*>(nullptr); }, 1},
        {"shot", {"en_hit_ranged"}, M::STATE_HIT, [] { return hit(HIT_TYPE_ONHIT_RANGED); }, 1},
        {"struck", {"en_hit_melee"}, M::STATE_HIT, [] { return hit(HIT_TYPE_ONHIT_MELEE); }, 1},
        {"symbol destroyed", {"en_symbol_destroyed"}, M::STATE_HIT, [] { return hit(HIT_TYPE_ONSYMBOL_DESTROY); }, 1},
        {"stunned", {"en_hit_ranged"}, M::STATE_HIT, [] { return hit(HIT_TYPE_ONSTUN_PLAY_STUNNED); }, 1},
        {"lightning", {"en_symbol_destroyed"}, M::STATE_HIT, [] { return hit(HIT_TYPE_LIGHTNING); }, 1},
        {"symbols ripped", hitSounds, M::STATE_HIT, [] { return hit(HIT_TYPE_ONSYMBOLSRIPPED); }, 0},
        {"stun without animation", hitSounds, M::STATE_HIT, [] { return hit(HIT_TYPE_ONSTUN_NO_ANIM); }, 0},
        {"skill interrupted", hitSounds, M::STATE_HIT, [] { return hit(HIT_TYPE_ONSKILLINTERRUPTED); }, 0},
        {"finishing move", hitSounds, M::STATE_HIT, [] { return hit(HIT_TYPE_ONFINISHINGMOVE_STARTED); }, 0},
        {"weak spot", hitSounds, M::STATE_HIT, [] { return hit(HIT_TYPE_WEAKSPOT_DESTROYED); }, 0},
        {"death", {"en_die"}, M::STATE_DEATH, [] { return static_cast<EnemyStateSwitchInfo*>(nullptr); }, 1},
        {"appearing from hidden", {"en_approach"}, M::STATE_FADE, appear, 1},
        {"vanishing", {"en_retreat"}, M::STATE_FADE, [] { return fade(FADE_OUT); }, 1},
    };
    std::vector<SoundSetting> settings;
    settings.reserve(std::size(cases));
    float z = 3.0f;
    for (const Case& c : cases)
    {
        SoundSetting setting;
        for (const char* name : c.heard)
        {
            SoundSetting::CategoryNamePair pair;
            pair.category = EnemyStateSounds::IdOf(name);
            // An unknown name has to stop the test. Otherwise a case that expects silence would
            // pass because nothing was tied to the shot.
            ASSERT_GE(pair.category, 0) << name;
            pair.eventId = SHOT_ID;
            setting.events.push_back(pair);
        }
        setting.numEvents = static_cast<int>(setting.events.size());
        settings.push_back(setting);
        Enemy* enemy = AddEnemy(Vector3(0, 0, z));
        // The distance runs 3, 5, 7 up to 15 and then starts again at 3, so the 15 cases use seven
        // places.
        z = z < 15.0f ? z + 2.0f : 3.0f; // within the shot's hearing
        enemy->soundController->ApplySoundSetting(&settings.back());
        enemy->soundController->Activate();
        enemy->parameters->SetValue(ENEMY_PARAM_NO_TELEPORT_ON_FIRST_APPEAR, false);
        // Only the appearing case starts at 0. The others, vanishing included, start fully shown.
        enemy->fader.SetFade(c.info == appear ? 0.0f : 1.0f);
        ASSERT_EQ(SoundKitHost::InstanceCount(HURT), 0) << c.what;
        enemy->stateMachine->SetStateAndRestartIfCurrentState(c.state, c.info());
        // A step of zero length lets the state machine act without any time passing.
        enemy->stateMachine->Update(0.0f);
        // Without this check a count of 0 would prove nothing for the quiet hits, as the state
        // might never have been entered.
        ASSERT_EQ(enemy->GetCurrentState(), c.state) << c.what;
        Frame();
        EXPECT_EQ(SoundKitHost::InstanceCount(HURT), c.played) << c.what;
        for (int i = 0; i < 4 && SoundKitHost::InstanceCount(HURT) > 0; ++i)
            Frame(1.0f); // over before the next
    }
}

// A ghost appearing out of nothing is announced to the player as well.
TEST_F(EnemySoundTest, AGhostAppearingFromHiddenIsAnnouncedToThePlayerAVisibleOneNot)
{
    SoundSetting announce = SettingOf(EnemyStateSounds::IdOf("in_ghost_appearance"), SHOT_ID);
    // Only the player's controller gets the setting, so the enemy's own appearing sound is not
    // counted here.
    player->soundController->ApplySoundSetting(&announce);
    player->soundController->Activate();
    player->SetPosition(Vector3(0.0f, 0.0f, 1.0f)); // within the shot's hearing
    // The visible ghost goes first. It should play nothing, so no shot is left over to disturb the
    // count for the hidden one.
    for (const float shown : {1.0f, 0.0f})
    {
        Enemy* enemy = AddEnemy(Vector3(0, 0, 3.0f + shown));
        enemy->parameters->SetValue(ENEMY_PARAM_NO_TELEPORT_ON_FIRST_APPEAR, false);
        enemy->fader.SetFade(shown);
        auto* info = new EnemyFadeSwitchInfo;
        info->fademode = FADE_IN;
        enemy->stateMachine->SetStateAndRestartIfCurrentState(EnemyStateMachine::STATE_FADE, info);
        enemy->stateMachine->Update(0.0f);
        Frame();
        // A ghost already shown at 1 expects 0 shots, one starting from 0 expects 1.
        EXPECT_EQ(SoundKitHost::InstanceCount(HURT), shown > 0.0f ? 0 : 1) << shown;
    }
}

// The hold seizing the player starts its sucking sound at full volume.
TEST_F(EnemySoundTest, AHoldThatSeizesThePlayerSucksAtFullVolume)
{
    SoundSetting sucking = SettingOf(EnemyStateSounds::IdOf("en_sucking"), SHOT_ID);
    Enemy* enemy = AddEnemy(Vector3(0, 0, 3));
    enemy->soundController->ApplySoundSetting(&sucking);
    enemy->soundController->Activate();
    player->SetPosition(Vector3(0.0f, 0.0f, 4.0f));
    // Measured again after the player has moved to one unit from the enemy, so the hold works with
    // current distances.
    MeasureDistances(enemy);
    // Set by hand, so the test does not depend on which way the enemy faces.
    enemy->playerPositionRelative = Enemy::PLAYER_POSITION_IN_FRONT;
    auto* info = new EnemyHoldStateSwitchInfo;
    info->tutorialMode = true;
    enemy->stateMachine->SetStateAndRestartIfCurrentState(EnemyStateMachine::STATE_HOLD, info);
    enemy->stateMachine->Update(0.0f);
    Frame();
    // Must hold before the loop below, which would otherwise find no instance and pass without
    // checking a volume.
    ASSERT_EQ(SoundKitHost::InstanceCount(HURT), 1);
    for (const SoundKitInstance& instance : SoundKitHost::Instances())
        if (instance.path == HURT)
        {
            EXPECT_FLOAT_EQ(instance.volume, 1.0f);
        }
}

} // namespace
