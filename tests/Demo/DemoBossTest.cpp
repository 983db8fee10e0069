// Level 3's boss fights, each run end to end from the title through the
// level select: the boss from its rise out of the ground through each stage
// of its fight to its death, the player's pick axe against it, the combat
// music its own while it lives, the pause menu's quit back to the title.
// Each run twice side by side: the second must draw the same pictures.

#include "tests/Demo/DemoRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

namespace DemoBossTests
{

using namespace Demo;

// The built-in damage of a first pick-axe strike.
constexpr float MELEE_DAMAGE_FIRST = 0.3f;

// The title to level 3 through the level select's "Level 3".
const char* const LEVEL_THREE_COURSE[] = {
    "menu LevelSelectMenu shown",
    "menu item LevelSelectMenu|level3 selected",
    "menu item LevelSelectMenu|level3 sent SetMode GameZavState;SetLevel 3;StartLevel",
    "switch GameZavState",
    "music switch to ZAV_01/music/MUS_LEVEL03",
    "level 3 Level003 built with 1 sectors",
    "sector loaded A",
    "GameZavState entered (level casts: 9)",
    "player in sector A at (0.00, 0.03, -11.00)",
};

// A boss's stage line: "enemy NAME stage STAGE, life L of M, player life P".
struct StageSeen
{
    double seconds = 0.0;
    std::string stage;
    float life = -1.0f;
    float most = -1.0f;
    float playerLife = -1.0f;
};

std::vector<StageSeen> StagesOf(const DemoRun& run, const std::string& boss)
{
    const std::string prefix = "enemy " + boss + " stage ";
    std::vector<StageSeen> stages;
    for (const Event& event : run.events)
    {
        if (event.what.compare(0, prefix.size(), prefix) != 0)
            continue;
        const size_t comma = event.what.find(", life ");
        StageSeen seen;
        seen.seconds = event.seconds;
        seen.stage = event.what.substr(prefix.size(), comma - prefix.size());
        EXPECT_EQ(std::sscanf(event.what.c_str() + comma, ", life %f of %f, player life %f", &seen.life,
                              &seen.most, &seen.playerLife),
                  3)
            << event.what;
        stages.push_back(seen);
    }
    return stages;
}

// A boss fight of level 3: its script, the boss, the stages it must pass
// through in their order (whatever else it does between them, as its own
// choices fall), and its pictures in the order of the fight: among them the
// boss risen and the arena after its death.
struct Fight
{
    const char* name;
    const char* script;
    int frames;
    const char* boss;
    const char* music;
    std::vector<const char*> stages;
    std::vector<const char*> steps;
    const char* risen;
    const char* dead;
};

// The player's weapon hits on the boss: "enemy NAME hit: KIND by WEAPON, damage D, life B -> A of M".
struct HitSeen
{
    double seconds = 0.0;
    std::string weapon;
    float damage = 0.0f;
    float before = 0.0f;
    float after = 0.0f;
};

std::vector<HitSeen> HitsOn(const DemoRun& run, const std::string& boss)
{
    const std::string prefix = "enemy " + boss + " hit: ";
    std::vector<HitSeen> hits;
    for (const Event& event : run.events)
    {
        if (event.what.compare(0, prefix.size(), prefix) != 0)
            continue;
        HitSeen hit;
        hit.seconds = event.seconds;
        char kind[24] = {}, weapon[24] = {};
        float most = 0.0f;
        EXPECT_EQ(std::sscanf(event.what.c_str() + prefix.size(),
                              "%23s by %23[A-Za-z], damage %f, life %f -> %f of %f", kind, weapon,
                              &hit.damage, &hit.before, &hit.after, &most),
                  6)
            << event.what;
        hit.weapon = weapon;
        hits.push_back(hit);
    }
    return hits;
}

void CheckFight(const Fight& fight)
{
    const RunPair runs = RunScriptTwice(fight.name, fight.script, fight.frames);
    const DemoRun& run = runs.run;
    SCOPED_TRACE(run.output);
    const std::vector<const Event*> course = FindInOrder(run, LEVEL_THREE_COURSE);
    ASSERT_EQ(course.size(), std::size(LEVEL_THREE_COURSE));
    EXPECT_EQ(run.Find("level 1 "), nullptr) << "level 1 was never built";
    CheckMenuPicture(run, "level-select");

    // The fight in its order, from the level's start: the boss woken, each
    // of its stages entered in order, its death.
    const std::string boss = fight.boss;
    std::vector<std::string> expected = {
        "trigger " + boss + "Area delivered 256 first",
        "element " + boss + " enabled by a script",
        "enemy " + boss + " joined the active enemies",
        std::string("music switch to ") + fight.music,
    };
    for (const char* stage : fight.stages)
        expected.push_back("enemy " + boss + " stage " + stage + ",");
    for (const char* line : {" state STATE_DEATH", " left the active enemies"})
        expected.push_back("enemy " + boss + line);
    expected.push_back("enemies active: none");
    expected.push_back("music switch to MUS_LEVEL03");
    const std::vector<const Event*> events = FindInOrder(run, expected, course.back()->seconds);
    ASSERT_EQ(events.size(), expected.size());
    const Event* death = run.Find("enemy " + boss + " state STATE_DEATH");
    ASSERT_NE(death, nullptr);
    EXPECT_EQ(run.Find("player state death"), nullptr) << "the player lives";
    for (const Event* life = run.Find("player life "); life != nullptr;
         life = run.Find("player life ", life->seconds + 0.001))
    {
        float before = 0.0f, after = 0.0f;
        ASSERT_EQ(std::sscanf(life->what.c_str(), "player life %f -> %f", &before, &after), 2) << life->what;
        EXPECT_GT(after, 0.0f) << life->what;
    }

    // Each hit took its weapon's damage off the boss's life, the last one
    // the rest; the zapper's its "hit damage", each strike the first
    // strike's. No hit after the death.
    const float zapperDamage = WeaponSetting("Zapper", "hit damage");
    const std::vector<HitSeen> hits = HitsOn(run, boss);
    float life = 1.2f;
    int strikes = 0;
    for (const HitSeen& hit : hits)
    {
        SCOPED_TRACE(hit.seconds);
        const bool zapper = hit.weapon == "Zapper";
        EXPECT_TRUE(zapper || hit.weapon == "PickAxe") << hit.weapon;
        if (!zapper)
            ++strikes;
        EXPECT_NEAR(hit.damage, zapper ? zapperDamage : MELEE_DAMAGE_FIRST, 0.0005f);
        EXPECT_NEAR(hit.before, life, 0.0015f);
        life = std::max(0.0f, life - hit.damage);
        EXPECT_NEAR(hit.after, life, 0.0015f);
        EXPECT_LE(hit.seconds, death->seconds);
    }
    EXPECT_GE(strikes, 1) << "the pick axe hit it";
    ASSERT_FALSE(hits.empty());
    EXPECT_FLOAT_EQ(hits.back().after, 0.0f) << "the last hit killed it";
    EXPECT_LT(death->seconds - hits.back().seconds, 0.1);

    // Each stage line carries the life the hits had left and the player's.
    const std::vector<StageSeen> stages = StagesOf(run, boss);
    ASSERT_FALSE(stages.empty());
    for (const StageSeen& stage : stages)
    {
        SCOPED_TRACE(stage.stage);
        EXPECT_LT(stage.seconds, death->seconds) << "no stage after the death";
        EXPECT_FLOAT_EQ(stage.most, 1.2f);
        float left = 1.2f;
        for (const HitSeen& hit : hits)
            if (hit.seconds <= stage.seconds)
                left = hit.after;
        EXPECT_NEAR(stage.life, left, 0.0015f);
        EXPECT_GT(stage.playerLife, 0.0f);
    }

    // The boss's music while it fought, the level's called back after its death.
    const Event* music = run.Find(std::string("music switch to ") + fight.music, course.back()->seconds);
    ASSERT_NE(music, nullptr);
    EXPECT_LT(music->seconds, stages.front().seconds + 10.0);
    const Event* back = run.Find("music switch to MUS_LEVEL03", death->seconds);
    ASSERT_NE(back, nullptr) << "the level's music after the fight";
    EXPECT_EQ(run.Find("music switch to ", music->seconds + 0.001), back) << "no other switch between";

    // Each step's picture shows something new; the boss is seen risen, and
    // gone after its death.
    ExpectEachPictureDiffers(run, fight.steps);
    const Event* risen = run.Find(std::string("picture ") + fight.risen + ": enemy " + boss + " at (");
    ASSERT_NE(risen, nullptr) << fight.risen;
    EXPECT_NE(risen->what.find("state STATE_HOLD_DISTANCE, life 1.200 of 1.200, opacity 1.00"),
              std::string::npos)
        << risen->what;
    const Event* dead = run.Find(std::string("picture ") + fight.dead + ": enemy " + boss + " at (");
    ASSERT_NE(dead, nullptr) << fight.dead;
    EXPECT_NE(dead->what.find("state STATE_DEATH, life 0.000 of 1.200, opacity 0.00"), std::string::npos)
        << dead->what;
    const Event* quit = run.Find("menu item PauseMenu|quit sent OnQuitToMainMenu", death->seconds);
    ASSERT_NE(quit, nullptr);
    EXPECT_NE(run.Find("MainMenuState entered (level casts: 0)", quit->seconds), nullptr);
    std::vector<const char*> pictures = {"level-select"};
    pictures.insert(pictures.end(), fight.steps.begin(), fight.steps.end());
    CheckSamePicturesAndClear(runs, pictures);
}

TEST(DemoBossTest, ThePassBossIsFoughtThroughItsStagesToItsDeath)
{
    CheckFight({"boss-pass",
                "boss-pass.txt",
                2500,
                "PassBoss",
                "ZAV_01/music/MUS_BOSS_PASS",
                {"wait", "fly to player", "idle", "wait", "fly to player"},
                {"arena-start", "boss-rising", "boss-flying", "boss-aimed", "boss-fight-1", "boss-fight-2",
                 "boss-fight-3", "boss-fight-4", "boss-dead", "boss-after", "boss-pass-title"},
                "boss-rising",
                "boss-dead"});
}

TEST(DemoBossTest, TheWallBossIsFoughtThroughItsStagesToItsDeath)
{
    CheckFight({"boss-wall",
                "boss-wall.txt",
                2500,
                "WallBoss",
                "ZAV_01/music/MUS_BOSS_WALL",
                {"wait", "fly to player", "melee", "idle", "wait", "fly to player", "melee"},
                {"arena-start", "wall-rising", "wall-turned", "wall-fight-1", "wall-fight-2", "wall-fight-3",
                 "wall-fight-4", "wall-fight-5", "wall-dead", "wall-after", "boss-wall-title"},
                "wall-rising",
                "wall-dead"});
}

} // namespace DemoBossTests
