// The text seeds that `datatool seeds` writes for the element, enemy and
// command fuzz targets name what their classes read: read into the class the
// target picks with the seed's first bytes, every section and key of a seed
// is one the class's level or save data asks for.

#include "tools/Builders/ElementSeeds.h"
#include "Game/Enemy/CampBoss.h"
#include "Game/Enemy/Climber.h"
#include "Game/Enemy/Enemy.h"
#include "Game/Enemy/EnemySettings.h"
#include "Game/Enemy/Farmer.h"
#include "Game/Enemy/Monk.h"
#include "Game/Enemy/MonkRangedWeapon.h"
#include "Game/Enemy/PassBoss.h"
#include "Game/Enemy/ShadowBoss.h"
#include "Game/Enemy/ShadowBossRangedWeapon.h"
#include "Game/Enemy/SummitBoss.h"
#include "Game/Enemy/Wallboss.h"
#include "Game/GameElements/Barrier.h"
#include "Game/GameElements/BoidGroup.h"
#include "Game/GameElements/BoneEffects.h"
#include "Game/GameElements/BurialSiteEvent.h"
#include "Game/GameElements/DollyProp.h"
#include "Game/GameElements/Door.h"
#include "Game/GameElements/EditableSplineElement.h"
#include "Game/GameElements/EnemyGroup.h"
#include "Game/GameElements/EnemyHelper.h"
#include "Game/GameElements/EnemyInfluencePoint.h"
#include "Game/GameElements/EnemyPathPoint.h"
#include "Game/GameElements/EnemyWalkAreas.h"
#include "Game/GameElements/Fly/FlyManager.h"
#include "Game/GameElements/Fly/FlySphere.h"
#include "Game/GameElements/HealthShrine.h"
#include "Game/GameElements/IncenseStick.h"
#include "Game/GameElements/MagicalBarrier.h"
#include "Game/GameElements/Marker.h"
#include "Game/GameElements/MirrorDravin.h"
#include "Game/GameElements/MixerTransitionBox.h"
#include "Game/GameElements/MixerTransitionSphere.h"
#include "Game/GameElements/ModelElement.h"
#include "Game/GameElements/ParticleBoneJointer.h"
#include "Game/GameElements/PickItem.h"
#include "Game/GameElements/PlayerCameraProfile.h"
#include "Game/GameElements/PlayerPosition.h"
#include "Game/GameElements/PrayerFlags.h"
#include "Game/GameElements/RippableElement.h"
#include "Game/GameElements/SkyDome.h"
#include "Game/GameElements/SmashableProp.h"
#include "Game/GameElements/Triggers/BadClimbingZoneTrigger.h"
#include "Game/GameElements/Triggers/BalanceFrontTrigger.h"
#include "Game/GameElements/Triggers/BalanceSideTrigger.h"
#include "Game/GameElements/Triggers/ClimbTrigger.h"
#include "Game/GameElements/Triggers/ContextActionTrigger.h"
#include "Game/GameElements/Triggers/GhostHandsTrigger.h"
#include "Game/GameElements/Triggers/GhostbirdTrigger.h"
#include "Game/GameElements/Triggers/JumpTrigger.h"
#include "Game/GameElements/Triggers/RockfallTrigger.h"
#include "Game/GameElements/Triggers/ShadowRitualTrigger.h"
#include "Game/GameElements/Triggers/TriggerElement.h"
#include "Game/GameElements/Triggers/TruckQuickTrigger.h"
#include "Game/GameElements/Triggers/WindBlowTriggers.h"
#include "Game/GameElements/WindBarrier.h"
#include "Game/GameElements/WindElement.h"
#include "Game/Gameplay/SnowManager.h"
#include "Game/Player/Player.h"
#include "Game/Script/ScriptCommands/CommandRegisterAtTrigger.h"
#include "Game/Script/ScriptCommands/CommandSetInventoryItem.h"
#include "Game/Script/ScriptCommands/CommandSpawnGameElement.h"
#include "Game/Script/ScriptCommands/CommandUnRegisterAtTrigger.h"
#include "Game/Script/ScriptCommands/GhostCommands.h"
#include "Game/Script/ScriptCommands/MusicCommands.h"
#include "Game/Script/ScriptCommands/PlayerCommands.h"
#include "Game/Script/ScriptCommands/SoundEffectCommands.h"
#include "Game/Script/ScriptConditions/PlayerConditions.h"
#include "Game/VisualFx/Lightning.h"
#include "Game/VisualFx/Shockwave.h"
#include "Library/Main/AsciiSerializer.h"
#include "tests/Library/Main/SerializationFixtures.h"
#include "tests/Support/RecordingSerializer.h"
#include "tools/Builders/BossSeeds.h"
#include "tools/Builders/CommandSeeds.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// The sections and keys of a seed's text ("section <type> <name>", "key
// <name>") that `known` lacks. A section read as one value (a pointer, a
// script parameter, an object member) is known as its key, and what is in
// it is that value's own.
std::vector<std::string> UnknownSeedNames(const std::string& text, const std::set<std::string>& known)
{
    // The text is walked line by line, with braces giving the depth. Nothing here parses values; a
    // name is whatever stands between the first two quotes of a line.
    std::vector<std::string> unknown;
    std::istringstream lines(text);
    std::string line;
    // The depth of the header whose contents are being skipped, or -1 when nothing is skipped. A
    // header at depth 1 sets it to 1; its opening brace makes the depth 2, and the matching
    // closing brace brings it back to 1, which ends the skip.
    int skipDepth = -1;
    int depth = 0;
    while (std::getline(lines, line))
    {
        // Braces are counted before the skip test, since a skipped section must still be followed
        // to its end. The comparison is with the whole line, so an indented brace would not count.
        if (line == "{" || line == "}")
        {
            depth += line == "{" ? 1 : -1;
            if (depth == skipDepth)
                skipDepth = -1;
            continue;
        }
        // A class type line tells which class a value has and is not a name the class asks for.
        if (skipDepth >= 0 || line.rfind("class type:", 0) == 0)
            continue;
        // Lines without a quoted name are passed over. If there is no first quote, close becomes
        // npos as well and the test below catches both cases.
        const size_t open = line.find('"');
        const size_t close = open == std::string::npos ? open : line.find('"', open + 1);
        if (close == std::string::npos)
            continue;
        const std::string key = "key " + line.substr(open + 1, close - open - 1);
        // A line that does not start with a bracket is a plain key. The line cannot be empty here,
        // because two quotes were found in it.
        if (line[0] != '[')
        {
            if (known.count(key) == 0)
                unknown.push_back(key);
            continue;
        }
        // For [Door] "Left" the closing bracket is at index 5, so four characters from index 1
        // give Door and the result is "section Door Left".
        const std::string section =
            "section " + line.substr(1, line.find(']') - 1) + " " + line.substr(open + 1, close - open - 1);
        // The contents of a known section are checked in turn. The known names form one flat set,
        // so a key passes in whichever section it stands.
        if (known.count(section) != 0)
            continue;
        // A section known as a key is accepted whole and its contents are skipped. An unknown
        // section is reported, and its contents are still checked because skipDepth stays at -1.
        if (known.count(key) != 0)
            skipDepth = depth;
        else
            unknown.push_back(section);
    }
    return unknown;
}

// One row for each corpus, joining the function that makes its seeds to the way its target turns
// the leading bytes into an object. A new text corpus is covered here once it has a row.
struct SeedKeyTarget
{
    const char* corpus;
    std::vector<NamedBlob> (*make)();
    size_t prefix;      // bytes before the text
    const char* name;   // what the target reads the object as
    bool throughReader; // reader.Update(name, object) rather than object.Serialize
    // Gets the prefix bytes alone, never the text. Rows with a prefix of 0 receive an empty vector
    // and must not index it. A null result stands for the fly manager, which the test then reads
    // instead.
    std::function<std::unique_ptr<Object>(const std::vector<unsigned char>&)> create;
};

// Being a plain function, it can be listed by class in the tables below. The class needs a
// constructor without arguments; those that take some are made in their own lambdas.
template <class T> std::unique_ptr<Object> SeedKeyMake()
{
    return std::make_unique<T>();
}

// The remainder lets any byte pick a class, so the order and length of a list are part of the seed
// format: adding or moving a class changes what existing bytes select. The list must not be empty.
std::unique_ptr<Object> SeedKeyByIndex(const std::vector<std::function<std::unique_ptr<Object>()>>& classes,
                                       unsigned char which)
{
    return classes[which % classes.size()]();
}

const std::vector<SeedKeyTarget>& SeedKeyTargets()
{
    using List = std::vector<std::function<std::unique_ptr<Object>()>>;
    // Built on the first call and kept, so the returned reference stays valid for the whole run.
    // The seeds themselves are not made until a row's make is called.
    static const std::vector<SeedKeyTarget> targets = {
        {"dolly_prop", MakeDollyPropSeeds, 1, "Dolly", false, [](auto&) { return SeedKeyMake<DollyProp>(); }},
        {"bone_elements", MakeBoneElementSeeds, 3, "Bones", false,
         [](auto& s)
         {
             // Three bytes are cut off before the text, but the class depends on the first: 4 % 3
             // = 1 picks ParticleBoneJointer.
             return SeedKeyByIndex(
                 {SeedKeyMake<BoneEffects>, SeedKeyMake<ParticleBoneJointer>, SeedKeyMake<MirrorDravin>},
                 s[0]);
         }},
        {"level_elements", MakeLevelElementSeeds, 2, "Element", false,
         [](auto& s)
         {
             // With 14 classes a first byte of 17 gives 3, EnemyWalkAreas. The second prefix byte
             // has no say in the class.
             return SeedKeyByIndex(List{SeedKeyMake<EnemyHelper>, SeedKeyMake<EnemyInfluencePoint>,
                                        SeedKeyMake<EnemyPathPoint>, SeedKeyMake<EnemyWalkAreas>,
                                        SeedKeyMake<EnemyGroup>, SeedKeyMake<PlayerPosition>,
                                        SeedKeyMake<PlayerCameraProfile>, SeedKeyMake<Marker>,
                                        SeedKeyMake<EditableSplineElement>, SeedKeyMake<ModelElement>,
                                        SeedKeyMake<Barrier>, SeedKeyMake<DestructableBarrier>,
                                        SeedKeyMake<MagicalBarrier>, SeedKeyMake<WindBarrier>},
                                   s[0]);
         }},
        {"level_props", MakeLevelPropSeeds, 2, "Prop", false,
         [](auto& s)
         {
             // Eight classes, so the low three bits of the first byte decide: 15 gives 7, Door.
             return SeedKeyByIndex(List{SeedKeyMake<PickItem>, SeedKeyMake<DamagePowerUp>,
                                        SeedKeyMake<HealthPowerUp>, SeedKeyMake<OxygenBottle>,
                                        SeedKeyMake<IncenseStick>, SeedKeyMake<HealthShrine>,
                                        SeedKeyMake<SmashableProp>, SeedKeyMake<Door>},
                                   s[0]);
         }},
        {"ambient_elements", MakeAmbientElementSeeds, 2, "Ambient", false,
         [](auto& s) -> std::unique_ptr<Object>
         {
             if (s[0] % 6 == 4)
                 return nullptr; // the fly manager is a singleton: read below
             // The empty entry holds place 4 for the fly manager. Without it SkyDome would move
             // from 5 to 4, and a first byte of 11, which gives 5, would no longer reach it.
             return SeedKeyByIndex(List{SeedKeyMake<FlySphere>, SeedKeyMake<BoidGroup>,
                                        SeedKeyMake<WindElement>, SeedKeyMake<PrayerFlags>,
                                        [] { return std::unique_ptr<Object>(); }, SeedKeyMake<SkyDome>},
                                   static_cast<unsigned char>(s[0] % 6));
         }},
        {"trigger", MakeTriggerSeeds, 2, "T", false,
         [](auto& s)
         {
             // Thirteen classes: a first byte of 20 gives 7, ClimbTrigger.
             return SeedKeyByIndex(List{SeedKeyMake<TriggerShape>, SeedKeyMake<TriggerElement>,
                                        SeedKeyMake<JumpTrigger>, SeedKeyMake<WindBlowSafeZone>,
                                        SeedKeyMake<ContextActionTrigger>, SeedKeyMake<TruckQuickTrigger>,
                                        SeedKeyMake<WindBlowDeathTrigger>, SeedKeyMake<ClimbTrigger>,
                                        SeedKeyMake<BadClimbingZoneTrigger>, SeedKeyMake<MixerTransitionBox>,
                                        SeedKeyMake<MixerTransitionSphere>, SeedKeyMake<GhostbirdTrigger>,
                                        SeedKeyMake<GhostHandsTrigger>},
                                   s[0]);
         }},
        {"rippable_element", MakeRippableElementSeeds, 1, "Statue", false,
         [](auto& s) -> std::unique_ptr<Object>
         {
             // Bit 1 alone decides: 2 and 3 make a RippableElement, while 0, 1 and 4 make a
             // SensibleElement.
             if ((s[0] & 2) != 0)
                 return SeedKeyMake<RippableElement>();
             return SeedKeyMake<SensibleElement>();
         }},
        {"burial_site", MakeBurialSiteSeeds, 1, "B", false,
         [](auto&) { return SeedKeyMake<BurialSiteEvent>(); }},
        {"lightning", MakeLightningSeeds, 0, "Bolt", true, [](auto&) { return SeedKeyMake<Lightning>(); }},
        {"shockwave", MakeShockwaveSeeds, 0, "Wave", true, [](auto&) { return SeedKeyMake<Shockwave>(); }},
        {"snow_settings", MakeSnowSettingsSeeds, 0, "SnowManager", true,
         [](auto&) { return SeedKeyMake<SnowManager>(); }},
        {"farmer", MakeFarmerSeeds, 0, "Farmer", false, [](auto&) { return SeedKeyMake<Farmer>(); }},
        {"climber", MakeClimberSeeds, 0, "Climber", false, [](auto&) { return SeedKeyMake<Climber>(); }},
        {"monk", MakeMonkSeeds, 0, "Monk", false, [](auto&) { return SeedKeyMake<Monk>(); }},
        {"monk_ranged_weapon", MakeMonkRangedWeaponSeeds, 0, "MonkRangedWeapon", false,
         [](auto&) { return std::make_unique<MonkRangedWeapon>(nullptr); }},
        {"camp_boss", MakeCampBossSeeds, 0, "CampBoss", false, [](auto&) { return SeedKeyMake<CampBoss>(); }},
        {"pass_boss", MakePassBossSeeds, 0, "PassBoss", false, [](auto&) { return SeedKeyMake<PassBoss>(); }},
        {"wallboss", MakeWallbossSeeds, 0, "Wallboss", false, [](auto&) { return SeedKeyMake<Wallboss>(); }},
        {"shadow_boss", MakeShadowBossSeeds, 0, "ShadowBoss", false,
         [](auto&) { return SeedKeyMake<ShadowBoss>(); }},
        {"shadow_boss_ranged_weapon", MakeShadowBossRangedWeaponSeeds, 0, "ShadowBossRangedWeapon", false,
         [](auto&) { return std::make_unique<ShadowBossRangedWeapon>(nullptr, nullptr); }},
        {"summit_boss", MakeSummitBossSeeds, 0, "SummitBoss", false,
         [](auto&) { return SeedKeyMake<SummitBoss>(); }},
        {"summit_particle_settings", MakeSummitParticleSettingsSeeds, 0, "ParticleSettings", false,
         [](auto&) { return SeedKeyMake<SummitBoss::ParticleSettings>(); }},
        {"enemy", MakeEnemySeeds, 1, "Enemy", false,
         [](auto& s)
         {
             // The remainder is taken before the subtraction, so the range is -1 to
             // MAX_CHARACTER_TYPE, both included: a byte of 0 gives -1. The range therefore
             // includes one value below the first character type.
             const int type = s[0] % (Enemy::MAX_CHARACTER_TYPE + 2) - 1;
             auto enemy =
                 std::make_unique<Enemy>(EnemySettings::GetEnemyTypeForCharacterType(type), "", "Farmer1");
             // Set by hand because the constructor was given the enemy type derived from this
             // number, not the number itself. It has to be in place before the seed is read.
             enemy->characterType = type;
             return std::unique_ptr<Object>(std::move(enemy));
         }},
        {"player_script", MakePlayerScriptSeeds, 2, "Script", true,
         [](auto& s)
         {
             // The lowest bit of the first byte picks the family, and the second byte picks within
             // it. Bytes 0 and 9 give condition 9 % 8 = 1, ConditionGhostLife; bytes 1 and 13 give
             // command 13 % 12 = 1, CommandInflictDamage.
             if ((s[0] & 1) == 0)
                 return SeedKeyByIndex(
                     List{SeedKeyMake<ConditionHealth>, SeedKeyMake<ConditionGhostLife>,
                          SeedKeyMake<ConditionOxygenbottle>, SeedKeyMake<ConditionPlayerDistance>,
                          SeedKeyMake<ConditionPlayerStanding>, SeedKeyMake<ConditionInventoryItem>,
                          SeedKeyMake<ConditionButtonPressed>, SeedKeyMake<ConditionButtonPressedTime>},
                     s[1]);
             return SeedKeyByIndex(
                 List{SeedKeyMake<CommandHealPlayer>, SeedKeyMake<CommandInflictDamage>,
                      SeedKeyMake<CommandControlOxygenBottle>, SeedKeyMake<CommandControlRecorder>,
                      SeedKeyMake<CommandControlEyeBlink>, SeedKeyMake<CommandEnableSensing>,
                      SeedKeyMake<CommandSenseMode>, SeedKeyMake<CommandPlayerSetRemoteControl>,
                      SeedKeyMake<CommandSetInventoryItem>, SeedKeyMake<CommandControlGhostEntity>,
                      SeedKeyMake<CommandRestoreEnemySymbols>, SeedKeyMake<CommandShowShield>},
                 s[1]);
         }},
        {"sound_commands", MakeSoundCommandSeeds, 1, "Command", true,
         [](auto& s)
         {
             // The top bit is masked off before the class is picked: 0x86 becomes 6,
             // CommandPlaySfx. Unmasked, 134 % 11 would give 2, CommandChangeAmbience. The cast is
             // needed because the mask yields an int.
             return SeedKeyByIndex(
                 List{SeedKeyMake<CommandChangeMusic>, SeedKeyMake<CommandChangeCombatMusic>,
                      SeedKeyMake<CommandChangeAmbience>, SeedKeyMake<CommandChangeMasterVolume>,
                      SeedKeyMake<CommandChangeReverb>, SeedKeyMake<CommandChangeListener>,
                      SeedKeyMake<CommandPlaySfx>, SeedKeyMake<CommandPreloadSfx>,
                      SeedKeyMake<CommandControlSoundElement>, SeedKeyMake<CommandSetFootstepSound>,
                      SeedKeyMake<CommandInnerMonologue>},
                 static_cast<unsigned char>(s[0] & 0x7f));
         }},
        {"trigger_commands", MakeTriggerCommandSeeds, 1, "Command", true,
         [](auto& s)
         {
             // Three commands: a first byte of 5 gives 2, CommandSpawnGameElement.
             return SeedKeyByIndex(List{SeedKeyMake<CommandRegisterAtTrigger>,
                                        SeedKeyMake<CommandUnRegisterAtTrigger>,
                                        SeedKeyMake<CommandSpawnGameElement>},
                                   s[0]);
         }},
    };
    return targets;
}

// The player and the enemy settings that enemies read against, as their
// fuzz targets have them; both are given back afterwards.
class ElementSeedsTest : public ::testing::Test
{
protected:
    ElementSeedsTest()
    {
        // The settings are shared by the whole process, so they are loaded only if the first
        // farmer has no parameters yet. ownSettings records that this fixture did it and has to
        // undo it.
        EnemySettings& settings = EnemySettings::Instance();
        if (settings.GetClassParameters(EnemySettings::ENEMY_FARMER1) == nullptr)
        {
            settings.OneTimeInit();
            ownSettings = true;
        }
        // The old pointer must be saved before it is replaced, or the destructor would have
        // nothing to give back.
        previousPlayer = Player::singletonPointer;
        Player::singletonPointer = &player;
    }
    // This body runs before the members are destroyed, so the singleton pointer has left player
    // before player goes away. Settings that were already loaded when the fixture was built are
    // left loaded.
    ~ElementSeedsTest() override
    {
        Player::singletonPointer = previousPlayer;
        if (ownSettings)
            EnemySettings::Instance().OneTimeExit();
    }

    // A member, so it is constructed before the constructor body runs and cannot count on settings
    // loaded there.
    Player player;
    Player* previousPlayer = nullptr;
    bool ownSettings = false;
};

// Each text seed is read into its object, and the same object is then run through a recorder that
// notes the names it asks for. A name in the text that was not asked for is a misspelt or stale
// one, which the reading step alone need not reveal.
TEST_F(ElementSeedsTest, EverySectionAndKeyOfATextSeedIsOneItsClassReads)
{
    for (const SeedKeyTarget& target : SeedKeyTargets())
    {
        for (const NamedBlob& seed : target.make())
        {
            // Seeds with other endings are not checked for names. The length is tested first
            // because size() - 4 is unsigned and would wrap for a shorter name.
            if (seed.first.size() < 4 || seed.first.compare(seed.first.size() - 4, 4, ".txt") != 0)
                continue;
            SCOPED_TRACE(std::string(target.corpus) + "/" + seed.first);
            // Some text must follow the prefix. This also keeps the iterators below within the
            // seed, so it has to be an assertion that ends the test.
            ASSERT_GT(seed.second.size(), target.prefix);
            const std::vector<unsigned char> prefix(seed.second.begin(), seed.second.begin() + target.prefix);
            const std::string text(seed.second.begin() + static_cast<long>(target.prefix), seed.second.end());
            // A new object for each seed, so values read from one seed cannot hide or add names in
            // the next.
            std::unique_ptr<Object> object = target.create(prefix);
            Object* read = object.get();
            // object stays null in this case, which marks the singleton for the reset at the end
            // of the loop and keeps it from being deleted here.
            if (read == nullptr)
                read = &FlyManager::Instance();
            {
                // The reader holds a pointer to the file, so the file is declared first and
                // outlives it. The block ends both before the recording starts.
                SerializationTest::StringFile file(text);
                AsciiSerializer reader(&file, false);
                if (target.throughReader)
                    reader.Update(target.name, read);
                else
                    read->Serialize(&reader, target.name);
            }
            // Recording comes after the read, so a class whose names depend on its values is asked
            // in the state the seed has set. Level and save data go into one recorder, and a name
            // from either is accepted.
            RecordingSerializer recorder;
            read->Serialize(&recorder, target.name);
            read->SerializeSaveData(&recorder, target.name);
            const std::set<std::string> known(recorder.calls.begin(), recorder.calls.end());
            // Comparing with an empty list, rather than testing for emptiness, makes a failure
            // print the unknown names.
            EXPECT_EQ(UnknownSeedNames(text, known), std::vector<std::string>());
            // The manager outlives the loop, unlike the other objects, so what the seed set must
            // be cleared before the next one is read.
            if (object == nullptr)
                FlyManager::Instance().SetToDefaultProperties();
        }
    }
}

} // namespace
