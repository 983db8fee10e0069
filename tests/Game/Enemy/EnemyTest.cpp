/*
 * Runs whole enemies, outside of a level, through loading, saving, pausing, noticing the player,
 * dying and respawning, and then tests the manager that keeps them. An enemy enters the manager's
 * list of all enemies when it is made and leaves it when it is destroyed; a second list holds the
 * active ones, and one of them at a time can have the attack. An enemy's Update() fills that
 * second list when it becomes aware of the player, while the manager's own tests fill it by hand.
 * Manager, settings, draw queue and volume faders outlive a single enemy, so the fixture or the
 * test puts them back.
 */
#include "Game/Enemy/Enemy.h"
#include "Game/Enemy/EnemyClassParameters.h"

#include "Game/Character/CharacterManager.h"
#include "Game/Character/CharacterSoundController.h"
#include "Game/Enemy/EnemyManager.h"
#include "Game/Enemy/EnemyParameters.h"
#include "Game/Enemy/EnemyPath.h"
#include "Game/Enemy/EnemyRendering.h"
#include "Game/Player/Player.h"
#include "Game/Sound/AmbiencePlayer.h"
#include "Game/Sound/SoundPresets.h"
#include "Library/GameElements/GameEvent.h"
#include "Library/Graphics/Technique.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Math/Random.h"
#include "Library/Sound/MusicPlayer.h"
#include "tests/Game/GameElements/TriggerTestSupport.h"
#include "tests/Library/Main/SerializationFixtures.h"
#include "tests/Support/ReportCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
using M = EnemyStateMachine;

// Keeps the event types its scripts would hear.
class ListenedEnemy : public Enemy
{
public:
    // Notes the type before the base class handles it, so an event is counted whatever Enemy does
    // with it.
    void OnEvent(const GameEvent& event) override
    {
        heard.push_back(event.type);
        Enemy::OnEvent(event);
    }
    int Heard(GameEvent::Type type) const
    {
        int count = 0;
        for (int t : heard)
            count += t == type ? 1 : 0;
        return count;
    }
    // The types in the order they came, repeats included.
    std::vector<int> heard;
};

// The tests make their enemies as locals or in smart pointers of their own, so these are gone
// before the destructor here takes down the manager and the settings they use.
class EnemyElementTest : public ::testing::Test
{
protected:
    EnemyElementTest()
    {
        // Settings and manager stand before the player is made; the destructor lets the player go
        // before it resets them.
        EnemySettings::Instance().OneTimeInit();
        EnemyManager::Instance().Init();
        player = std::make_unique<Player>();
        player->SetPosition(Vector3(0.0f, 0.0f, 20.0f));
    }
    ~EnemyElementTest() override
    {
        player.reset();
        EnemyManager::Instance().Reset();
        EnemySettings::Instance().OneTimeExit();
        Technique::DestroyAllTechniques();
    }

    // Reads an "Enemy" section holding only the character type.
    static void LoadCharacterType(Enemy& enemy, int fileValue)
    {
        SerializationTest::StringFile file("[Enemy] \"e\"\n{\n\"Character Type\" " + std::to_string(fileValue) +
                                           "\n}\n");
        // The flag tells the direction, false to read and true to write; the same Serialize()
        // serves both.
        AsciiSerializer reader(&file, false);
        enemy.Serialize(&reader, "e");
    }

    std::unique_ptr<Player> player;
};

TEST_F(EnemyElementTest, TheFileStoresTheCharacterTypePlusOne)
{
    struct Case
    {
        int fileValue;
        int characterType;
        EnemySettings::EnemyType type;
    };
    // The file's 5 is read as type 4, and its 0 as -1, which is no character: the enemy type is
    // then unknown and no animation controller is made. Writing adds the one again, so the number
    // read is the number found in the text.
    for (const Case& c : {Case{5, 4, EnemySettings::ENEMY_FARMER1}, Case{0, -1, EnemySettings::ENEMY_UNKNOWN},
                          Case{2, 1, EnemySettings::ENEMY_MONK1}})
    {
        Enemy enemy;
        LoadCharacterType(enemy, c.fileValue);
        EXPECT_EQ(enemy.characterType, c.characterType) << c.fileValue;
        EXPECT_EQ(enemy.GetType(), c.type) << c.fileValue;
        EXPECT_EQ(enemy.animationController != nullptr, c.characterType >= 0) << c.fileValue;

        SerializationTest::StringFile written;
        {
            // The block ends the writer before its text is looked at.
            AsciiSerializer writer(&written, true);
            enemy.Serialize(&writer, "e");
        }
        EXPECT_NE(written.text.find("\"Character Type\" " + std::to_string(c.fileValue)), std::string::npos)
            << written.text;
    }
}

TEST_F(EnemyElementTest, ACharacterTypeBelowOneIsNoCharacter)
{
    // The smallest int is among them because taking one from it would overflow. The others must
    // not come out as -2 and -8: whatever lies below one gives the same CHARACTER_INVALID.
    for (int fileValue : {-1, -7, std::numeric_limits<int>::min()})
    {
        Enemy enemy;
        LoadCharacterType(enemy, fileValue);
        EXPECT_EQ(enemy.characterType, CHARACTER_INVALID) << fileValue;
        EXPECT_EQ(enemy.GetType(), EnemySettings::ENEMY_UNKNOWN) << fileValue;
    }
}

TEST_F(EnemyElementTest, AnEnemyWithoutCharacterHasNoModelAndStillUpdatesAndDraws)
{
    Enemy enemy;
    LoadCharacterType(enemy, 0);
    EXPECT_EQ(enemy.GetModel(), nullptr);
    EXPECT_EQ(enemy.animationController, nullptr);
    // Active, fully faded in and with the player one away, so the frames below run an enemy that
    // is in play although model and controller are null.
    enemy.SetActive(true);
    enemy.fader.SetFade(1.0f);
    player->SetPosition(Vector3(1.0f, 0.0f, 0.0f));
    for (int frame = 0; frame < 10; ++frame)
    {
        enemy.Update(0.1f);
        enemy.Render();
    }
    EXPECT_TRUE(enemy.IsAlive());
}

TEST_F(EnemyElementTest, TheSaveSectionRoundTripsAndADeadSaveDeactivatesALivingEnemy)
{
    Enemy enemy;
    // Origin and position differ, so the load can be seen to move the enemy back.
    enemy.origin = Vector3(1.0f, 2.0f, 3.0f);
    enemy.SetActive(true);
    enemy.SetPosition(Vector3(9.0f, 0.0f, 9.0f));
    enemy.fader.SetFade(1.0f);
    enemy.fadedIn = true;
    enemy.currentLife = 0.4f;
    enemy.counter.Set(7);
    // The save section holds the start values of the table.
    enemy.parameters->SetValue(ENEMY_PARAM_MAX_MOVE_DISTANCE, 12.0f);
    enemy.parameters->CopyDynamicToStartValues();

    const auto alive = TriggerTest::BinarySave::Make([&](BinarySerializer& s) { enemy.SerializeSaveData(&s, "e"); });
    // The saved values are changed before the load, so the 0.4, 7 and 12 found afterwards can only
    // come from the save.
    enemy.currentLife = 1.0f;
    enemy.counter.Set(0);
    enemy.parameters->SetValue(ENEMY_PARAM_MAX_MOVE_DISTANCE, 3.0f);
    enemy.parameters->CopyDynamicToStartValues();
    ASSERT_TRUE(alive.Load([&](BinarySerializer& s) { enemy.SerializeSaveData(&s, "e"); }));
    EXPECT_FLOAT_EQ(enemy.currentLife, 0.4f);
    EXPECT_EQ(enemy.counter.Get(), 7u);
    EXPECT_FLOAT_EQ(enemy.parameters->GetFloat(ENEMY_PARAM_MAX_MOVE_DISTANCE), 12.0f);
    EXPECT_EQ(enemy.GetPosition(), enemy.origin) << "not dead: back at the origin";
    // Both had been set to the faded-in state before the save; after the load the enemy is faded
    // out again.
    EXPECT_FLOAT_EQ(enemy.fader.GetValue(), 0.0f);
    EXPECT_FALSE(enemy.fadedIn);
    EXPECT_TRUE(enemy.IsActive());

    Enemy dead;
    // Both states are set, so the machine stands in death with no switch pending.
    dead.stateMachine->currentState = dead.stateMachine->nextState = M::STATE_DEATH;
    const auto deathSave = TriggerTest::BinarySave::Make([&](BinarySerializer& s) { dead.SerializeSaveData(&s, "e"); });
    dead.stateMachine->Reset();
    ScopedReportCapture reports;
    Enemy living;
    living.SetActive(true);
    living.fadedIn = true;
    // The save says dead while this enemy lives. The load reports the mismatch and only switches
    // the enemy off, so IsAlive() stays true.
    ASSERT_TRUE(deathSave.Load([&](BinarySerializer& s) { living.SerializeSaveData(&s, "e"); }));
    EXPECT_TRUE(reports.Contains("enemy dead saved, but not dead anymore?\n"));
    EXPECT_FALSE(living.IsActive()) << "deactivated, not killed";
    EXPECT_TRUE(living.IsAlive());
    EXPECT_FALSE(living.fadedIn);
}

TEST_F(EnemyElementTest, APausedEnemyNeitherUpdatesNorDrawsButStaysListed)
{
    Enemy enemy;
    enemy.SetActive(true);
    enemy.SetStatus(Enemy::STATUS_ENEMY_PASS, false);
    enemy.fader.SetFade(1.0f);
    // If the fader ran, half a second would take it halfway down; the 1 found afterwards shows
    // that the paused update leaves it alone.
    enemy.fader.FadeTo(0.0f, 1.0f);
    enemy.parameters->SetValue(ENEMY_PARAM_PAUSE, true);
    // The draw queue is static. It is emptied here so that only this enemy can appear in it, and
    // again at the end so that no pointer to the local enemy stays behind.
    EnemyRendering::Reset();
    enemy.Update(0.5f);
    enemy.Render();
    EXPECT_FLOAT_EQ(enemy.fader.GetValue(), 1.0f) << "frozen";
    EXPECT_TRUE(EnemyRendering::queuedEnemies.empty()) << "hidden";
    const auto& all = EnemyManager::Instance().allEnemies;
    EXPECT_NE(std::find(all.begin(), all.end(), &enemy), all.end());

    enemy.parameters->SetValue(ENEMY_PARAM_PAUSE, false);
    enemy.Render();
    EXPECT_EQ(EnemyRendering::queuedEnemies, std::vector<Enemy*>{&enemy});
    EnemyRendering::Reset();
}

TEST_F(EnemyElementTest, AnAwareEnemyTakesTheAttackOnlyWhenNobodyHasItAndTellsItsScriptsEveryFrame)
{
    ListenedEnemy first;
    ListenedEnemy second;
    for (ListenedEnemy* enemy : {&first, &second})
    {
        enemy->SetActive(true);
        enemy->centerOfRadii = Vector3::ZERO;
    }
    player->SetPosition(Vector3(2.0f, 0.0f, 0.0f));
    EnemyManager& manager = EnemyManager::Instance();
    // The second enemy is updated first, so the order of the updates, not that of creation,
    // decides who gets the attack.
    second.Update(0.1f);
    first.Update(0.1f);
    EXPECT_EQ(manager.GetActiveEnemy(), &second) << "the first aware enemy keeps the attack";
    EXPECT_EQ(manager.GetActiveEnemyCount(), 2u);
    for (int frame = 0; frame < 3; ++frame)
        first.Update(0.1f);
    // One update before the loop and three in it: the event comes each time, although this enemy
    // does not have the attack.
    EXPECT_EQ(first.Heard(GameEvent::TYPE_ENEMY_AWARE_UPDATE), 4);

    player->SetPosition(Vector3(50.0f, 0.0f, 0.0f));
    second.Update(0.1f);
    // The attack falls free and is not passed on in this update, though the first enemy is still
    // active. The one that lost the player hears no further event, so its count stays at 1.
    EXPECT_EQ(manager.GetActiveEnemy(), nullptr) << "an attacker that loses the player gives the attack up";
    EXPECT_EQ(manager.GetActiveEnemyCount(), 1u);
    EXPECT_EQ(second.Heard(GameEvent::TYPE_ENEMY_AWARE_UPDATE), 1);
}

TEST_F(EnemyElementTest, AnUnknownSoundPresetFallsBackToTheFirstFarmers)
{
    SoundPresetManager& presets = SoundPresetManager::Instance();
    auto* monk = new SoundSettingPreset;
    monk->presetName = "Monk1";
    presets.presets.push_back(monk);
    {
        // Both enemies end with this block, before DeletePresets() is called on the presets they
        // were set up from.
        Enemy known(EnemySettings::ENEMY_MONK1, "", "Monk1");
        Enemy unknown(EnemySettings::ENEMY_MONK1, "", "NoSuchPreset");
        EXPECT_STREQ(known.soundController->usedPresetName.c_str(), "Monk1");
        EXPECT_STREQ(unknown.soundController->usedPresetName.c_str(), "Farmer1");
    }
    presets.DeletePresets();
}

TEST_F(EnemyElementTest, LeavingTheLevelDeadBringsTheRedemptionVolumesBackWithinASecond)
{
    Fader& ambience = AmbiencePlayer::Instance().redeemedVolumeFactor;
    Fader& music = MusicPlayer::Instance().redeemedVolumeFactor;
    for (bool dead : {false, true})
    {
        // Both faders belong to singletons, so each pass starts them at 0.2, and the end of the
        // test sets them back to 1 for whatever runs next.
        ambience.SetFade(0.2f);
        music.SetFade(0.2f);
        Enemy enemy;
        enemy.SetActive(true);
        if (dead)
            enemy.stateMachine->currentState = enemy.stateMachine->nextState = M::STATE_DEATH;
        enemy.SetActive(false);
        ambience.Update(0.5f);
        music.Update(0.5f);
        // After half a second the dead enemy's fade is still below 1, so the volume does not jump;
        // after the other half it has arrived. A living enemy leaves the 0.2 untouched, hence the
        // bound of 0.21.
        EXPECT_LT(ambience.GetValue(), dead ? 1.0f : 0.21f);
        ambience.Update(0.5f);
        music.Update(0.5f);
        EXPECT_FLOAT_EQ(ambience.GetValue(), dead ? 1.0f : 0.2f);
        EXPECT_FLOAT_EQ(music.GetValue(), dead ? 1.0f : 0.2f);
    }
    ambience.SetFade(1.0f);
    music.SetFade(1.0f);
}

TEST_F(EnemyElementTest, RespawnRestoresFullLifeSpiritualAtTheOrigin)
{
    Enemy enemy;
    enemy.origin = Vector3(4.0f, 0.0f, 4.0f);
    enemy.SetPosition(Vector3::ZERO);
    // Life, form and light are put off their fresh values, as the position was, so each check
    // below shows something that Respawn() did.
    enemy.currentLife = 0.1f;
    enemy.physicalTime = 1.0f;
    enemy.lightOverrideFactor = 0.7f;
    // The argument asks for the spiritual form, which shows as a physicalTime of 0.
    enemy.Respawn(true);
    EXPECT_FLOAT_EQ(enemy.currentLife, enemy.maxLife);
    EXPECT_FLOAT_EQ(enemy.physicalTime, 0.0f) << "spiritual";
    EXPECT_EQ(enemy.GetPosition(), enemy.origin);
    EXPECT_FLOAT_EQ(enemy.lightOverrideFactor, 0.0f);
    EXPECT_TRUE(enemy.IsActive());
}

TEST_F(EnemyElementTest, TheManagerHandsTheAttackOnAndForgetsDeletedEnemies)
{
    EnemyManager& manager = EnemyManager::Instance();
    Enemy a;
    Enemy b;
    manager.AddActiveEnemy(&a);
    manager.AddActiveEnemy(&b);
    // The successor is drawn at random. With two active enemies only b can follow a, whatever the
    // draw, so this is tried with five seeds.
    for (int seed = 1; seed <= 5; ++seed)
    {
        Random::Seed(seed);
        // Written directly, past SetActiveEnemy(), to make a the attacker again for each seed.
        manager.activeEnemy = &a;
        manager.ChangeActiveEnemy(&a);
        EXPECT_EQ(manager.GetActiveEnemy(), &b) << seed;
    }
    // By now b has the attack, so a call for a changes nothing.
    manager.ChangeActiveEnemy(&a);
    EXPECT_EQ(manager.GetActiveEnemy(), &b) << "only the attacker hands on";

    b.currentSlowdownSpeed = 1.0f;
    // Nobody takes over, yet the previous attacker is slowed all the same.
    manager.SetActiveEnemy(nullptr);
    // Without an animation controller only the slow-down speed is taken: the class's passive speed.
    const EnemyClassParameters* classOfB = EnemySettings::Instance().GetClassParameters(b.GetType());
    // If the enemy's type has no class parameters, the defaults give the expected speed.
    const float passive = classOfB != nullptr ? classOfB->GetFloat(PARAM_ANIMATION_SPEED_PASSIVE)
                                              : EnemyClassParameters().GetFloat(PARAM_ANIMATION_SPEED_PASSIVE);
    EXPECT_FLOAT_EQ(b.currentSlowdownSpeed, passive) << "the previous attacker slows down";
    EXPECT_EQ(manager.GetActiveEnemy(), nullptr);
    manager.SetActiveEnemy(&a);
    EXPECT_FALSE(a.slowMovement);

    manager.RemoveActiveEnemy(&b);
    manager.ChangeActiveEnemy(&a);
    // With b removed, a is the only active enemy; giving up the attack leaves it with nobody
    // instead of returning it to a.
    EXPECT_EQ(manager.GetActiveEnemy(), nullptr) << "alone: nobody to hand on to";
    EXPECT_EQ(manager.GetActiveEnemy(1), nullptr) << "past the count";
    {
        // Destroyed while it is both listed as active and attacking: neither pointer may outlive
        // it, and a remains as the one active enemy.
        auto doomed = std::make_unique<Enemy>();
        manager.AddActiveEnemy(doomed.get());
        manager.SetActiveEnemy(doomed.get());
    }
    EXPECT_EQ(manager.GetActiveEnemy(), nullptr);
    EXPECT_EQ(manager.GetActiveEnemyCount(), 1u);
    EXPECT_EQ(manager.GetActiveEnemy(0), &a);
    EXPECT_TRUE(manager.IsActiveEnemyInState(M::STATE_IDLE));
    EXPECT_FALSE(manager.IsActiveEnemyInState(M::STATE_MELEE));
}

// Among three, the attack goes round from a drawn start to the first that is
// not the leaving enemy: which one it reaches shows the order of the visit.
TEST_F(EnemyElementTest, TheAttackGoesRoundFromADrawnStartToTheFirstOtherEnemy)
{
    EnemyManager& manager = EnemyManager::Instance();
    Enemy a;
    Enemy b;
    Enemy c;
    Enemy* const ring[] = {&c, &a, &b}; // not the order they were made in
    for (Enemy* enemy : ring)
        manager.AddActiveEnemy(enemy);
    std::set<Enemy*> reached;
    for (Enemy* leaving : ring)
        for (int seed = 1; seed <= 12; ++seed)
        {
            Random::Seed(seed);
            // The number is drawn ahead to learn the start, then the seed is set again so that the
            // manager draws the same one. With a leaving and start 1, ring[1] is a itself, so the
            // attack goes to ring[2], which is b. With b leaving and start 2 it wraps round to
            // ring[0], which is c.
            const int start = Random::Int(3);
            Enemy* expected = ring[start] != leaving ? ring[start] : ring[(start + 1) % 3];
            Random::Seed(seed);
            manager.activeEnemy = leaving;
            manager.ChangeActiveEnemy(leaving);
            EXPECT_EQ(manager.GetActiveEnemy(), expected) << seed;
            // Collected for one leaving enemy only: with b leaving, starts 0 and 2 give c and
            // start 1 gives a, so both have to turn up within the twelve seeds.
            if (leaving == &b)
                reached.insert(manager.GetActiveEnemy());
        }
    EXPECT_EQ(reached, (std::set<Enemy*>{&a, &c})) << "both others are drawn";

    // A new attacker runs at full speed, the one before it waits at the passive speed.
    // (Without an animation controller only the slow-down speed shows.)
    const EnemyClassParameters* classOfB = EnemySettings::Instance().GetClassParameters(b.GetType());
    ASSERT_NE(classOfB, nullptr);
    b.currentSlowdownSpeed = 1.0f;
    c.currentSlowdownSpeed = 0.35f;
    // Written directly, so that SetActiveEnemy() finds b as the previous attacker. The two speeds
    // begin apart to tell the effects apart: b drops from 1 to the passive speed, while c keeps
    // its 0.35.
    manager.activeEnemy = &b;
    manager.SetActiveEnemy(&c);
    EXPECT_FLOAT_EQ(b.currentSlowdownSpeed, classOfB->GetFloat(PARAM_ANIMATION_SPEED_PASSIVE));
    EXPECT_FLOAT_EQ(c.currentSlowdownSpeed, 0.35f) << "not slowed";
    EXPECT_EQ(manager.GetActiveEnemy(), &c);

    // Any active enemy in the state answers, not only the first.
    c.stateMachine->currentState = c.stateMachine->nextState = M::STATE_MELEE;
    EXPECT_TRUE(manager.IsActiveEnemyInState(M::STATE_MELEE));
    EXPECT_FALSE(manager.IsActiveEnemyInState(M::STATE_DEATH));
}

TEST_F(EnemyElementTest, EveryEnemyIsListedUntilItGoesAndAResetForgetsThemAll)
{
    EnemyManager& manager = EnemyManager::Instance();
    // Places are counted from the present size, so the checks hold even if the list is not empty
    // at the start.
    const size_t before = manager.allEnemies.size();
    auto first = std::make_unique<Enemy>();
    Enemy second;
    ASSERT_EQ(manager.allEnemies.size(), before + 2);
    EXPECT_EQ(manager.allEnemies[before], first.get());
    EXPECT_EQ(manager.allEnemies[before + 1], &second);
    // The bare address is kept past the enemy's end, to ask the manager for an entry that its
    // destructor has already taken out.
    Enemy* const gone = first.get();
    first.reset();
    ASSERT_EQ(manager.allEnemies.size(), before + 1);
    EXPECT_EQ(manager.allEnemies[before], &second);
    EXPECT_FALSE(manager.UnRegisterEnemy(gone)) << "listed no more";
    EXPECT_TRUE(manager.UnRegisterEnemy(&second));
    EXPECT_FALSE(manager.UnRegisterEnemy(&second));
    // The calls above took it off the list, so it is entered again to give Reset() something to
    // forget.
    manager.RegisterEnemy(&second);

    manager.AddActiveEnemy(&second);
    manager.activeEnemy = &second;
    manager.Reset();
    EXPECT_TRUE(manager.allEnemies.empty());
    EXPECT_EQ(manager.GetActiveEnemyCount(), 0u);
    EXPECT_EQ(manager.GetActiveEnemy(), nullptr);

    // Filled anew, since Exit() has to leave the same empty state as Reset().
    manager.RegisterEnemy(&second);
    manager.AddActiveEnemy(&second);
    manager.activeEnemy = &second;
    manager.Exit();
    EXPECT_EQ(manager.GetActiveEnemy(), nullptr);
    EXPECT_TRUE(manager.allEnemies.empty());
    EXPECT_EQ(manager.GetActiveEnemyCount(), 0u);
    // A leftover attacker is planted here to show that Init() clears it. Init() also reserves room
    // for at least 64 enemies and 32 active ones.
    manager.activeEnemy = &second;
    manager.Init();
    EXPECT_GE(manager.allEnemies.capacity(), 64u);
    EXPECT_GE(manager.activeEnemies.capacity(), 32u);
    EXPECT_EQ(manager.GetActiveEnemy(), nullptr);
    manager.RegisterEnemy(&second); // its destructor leaves the list again
}

TEST_F(EnemyElementTest, ADeletedPathIsDroppedByTheEnemyThatFollowedIt)
{
    Enemy enemy;
    enemy.SetActive(true);
    auto path = std::make_unique<EnemyPath>();
    path->SetName("EnemyTestPath");
    // The pointer finds its path by name, so the path is named before and the resolving comes
    // after; a count of 1 shows that it was found.
    enemy.enemyPathPointer = String("EnemyTestPath");
    enemy.enemyPathPointer.ResolveGameElements();
    ASSERT_EQ(enemy.enemyPathPointer.GetCount(), 1);
    // This is a plain pointer that does not own the path. Once the path is deleted it would
    // dangle, so the next Update() has to set it to null.
    enemy.enemyPath = path.get();
    enemy.Update(0.1f);
    EXPECT_EQ(enemy.enemyPath, path.get()) << "kept while it lives";
    path.reset();
    enemy.Update(0.1f);
    EXPECT_EQ(enemy.enemyPath, nullptr);
}

} // namespace
