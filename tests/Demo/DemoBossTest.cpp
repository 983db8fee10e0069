// Level 3's boss fights, each run end to end from the title through the
// level select: the boss from its rise out of the ground through each stage
// of its fight to its death, the player's pick axe against it, the combat
// music its own while it lives, the pause menu's quit back to the title.
// And one fight lost on purpose: the save point before the arena, the
// player's death, the death screen's "Load last save" back to the save with
// the boss at its start. Each run twice side by side: the second must draw
// the same pictures.

#include "tests/Demo/DemoRun.h"
#include "tests/Demo/DemoSaveChecks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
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
// boss's entrance, the boss risen and the arena after its death.
struct Fight
{
    const char* name;
    const char* script;
    int frames;
    const char* boss;
    const char* music;
    std::vector<const char*> stages;
    std::vector<const char*> steps;
    // The picture of its entrance, when the view faces it as it comes.
    const char* intro;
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

    // Its entrance: woken, it comes through its teleport (under the ground,
    // unseen) and appears, the combat camera cut to as it comes; the picture
    // of its entrance shows it in the view amid its teleport's particles.
    const Event* woken = run.Find("element " + boss + " enabled by a script", course.back()->seconds);
    ASSERT_NE(woken, nullptr);
    const std::vector<std::string> entrance = {
        "enemy " + boss + " state STATE_FADE",
        "enemy " + boss + " fading in at (",
        "enemy " + boss + " stage " + fight.stages.front() + ", life 1.200 of 1.200",
    };
    EXPECT_EQ(FindInOrder(run, entrance, woken->seconds).size(), entrance.size());
    const Event* cut = run.Find("camera CombatCamera cut", woken->seconds);
    ASSERT_NE(cut, nullptr);
    EXPECT_LT(cut->seconds, woken->seconds + 0.1) << "the combat camera as the boss comes";
    if (fight.intro != nullptr)
    {
        EnemySeen entering;
        ASSERT_TRUE(EnemyIn(run, fight.intro, boss, entering)) << fight.intro;
        EXPECT_GT(entering.opacity, 0.0f) << "appeared: " << entering.line;
        EXPECT_FLOAT_EQ(entering.life, 1.2f) << entering.line;
        EXPECT_NE(entering.line.find(" of the view"), std::string::npos) << "in the view: " << entering.line;
        ParticlesSeen flash;
        EXPECT_TRUE(ParticlesIn(run, fight.intro, "GlobalParticles|Enemy_Teleport|Teleport In Flash", flash));
        EXPECT_GT(flash.live, 0);
        const Event* introNote = PictureNote(run, fight.intro);
        ASSERT_NE(introNote, nullptr);
        EXPECT_GT(introNote->seconds, run.Find("enemy " + boss + " fading in at (", woken->seconds)->seconds);
        EXPECT_NE(introNote->what.find(", camera CombatCamera at ("), std::string::npos) << introNote->what;
    }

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
    CheckFight(
        {"boss-pass",
         "boss-pass.txt",
         2500,
         "PassBoss",
         "ZAV_01/music/MUS_BOSS_PASS",
         {"wait", "fly to player", "idle", "wait", "fly to player"},
         {"arena-start", "boss-intro", "boss-rising", "boss-flying", "boss-aimed", "boss-fight-1",
          "boss-fight-2", "boss-fight-3", "boss-fight-4", "boss-dead", "boss-after", "boss-pass-title"},
         "boss-intro",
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
                nullptr,
                "wall-rising",
                "wall-dead"});
}

// The lost fight's run: from the title to the death screen and the load,
// about 76 s of play.
constexpr int LOST_FRAMES = 2300;

TEST(DemoBossTest, ALostFightsDeathScreenLoadsTheSaveBeforeItWithTheBossAtItsStart)
{
    RunSetup setup;
    setup.flashFrom = ZAV_DEMO_FLASH;
    setup.keepFlash = true;
    const RunPair runs = RunTwice("boss-lost", DemoScript("boss-lost.txt"), LOST_FRAMES, setup);
    const DemoRun& run = runs.run;
    SCOPED_TRACE(run.output);
    CheckRunsEnded(runs);
    const std::vector<const Event*> course = CheckLevelSelected(run, LEVEL_THREE_COURSE, "level-select");
    ASSERT_EQ(course.size(), std::size(LEVEL_THREE_COURSE));

    // The whole account in its order: the save before the arena, the boss
    // woken at its first stage, the death, the death screen, the load, the
    // boss asleep again, and woken again at its start.
    const std::vector<std::string> expected = {
        "trigger SavePoint delivered 256 first",
        "save zav01.sav started: ",
        "save zav01.sav written",
        "trigger PassBossArea delivered 256 first",
        "element PassBoss enabled by a script",
        "music switch to ZAV_01/music/MUS_BOSS_PASS",
        "enemy PassBoss stage wait, life 1.200 of 1.200, player life 0.500",
        "player state death",
        "menu DeathMenu shown",
        "menu item DeathMenu|loadLast selected",
        "menu item DeathMenu|loadLast sent LoadLastSave",
        "load zav01.sav: level 3, stamp ",
        "restore zav01.sav: ",
        "player life 0.000 -> 0.500 of 0.500",
        "enemy PassBoss stage idle, life 1.200 of 1.200, player life 0.500",
        "enemy PassBoss disabled",
        "enemies active: none",
        "sound event ZAV_01/music/MUS_LEVEL03 started",
        "loading idle",
        "script PassBossArea on 256 runs CommandEnable",
        "element PassBoss enabled by a script",
        "music switch to ZAV_01/music/MUS_BOSS_PASS",
        "enemy PassBoss stage wait, life 1.200 of 1.200, player life 0.500",
        "menu item PauseMenu|quit sent OnQuitToMainMenu",
        "MainMenuState entered (level casts: 0)",
    };
    const std::vector<const Event*> events = FindInOrder(run, expected, course.back()->seconds);
    ASSERT_EQ(events.size(), expected.size());
    const Event* woken = events[4];
    const Event* death = events[7];
    const Event* shown = events[8];
    const Event* restored = events[12];
    const Event* wokenAgain = events[20];

    // He never struck back; the boss's blows alone took all his life, each
    // fall after it woke, the last to 0.
    EXPECT_EQ(run.Find("enemy PassBoss hit: "), nullptr) << "the boss was never hit";
    float before = 0.0f, after = 1.0f, most = 0.0f;
    int falls = 0;
    for (const Event& event : run.events)
    {
        if (event.seconds > death->seconds || event.what.compare(0, 12, "player life ") != 0)
            continue;
        ASSERT_EQ(std::sscanf(event.what.c_str(), "player life %f -> %f of %f", &before, &after, &most), 3)
            << event.what;
        EXPECT_LT(after, before) << event.what;
        EXPECT_GT(event.seconds, woken->seconds) << event.what;
        ++falls;
    }
    EXPECT_GE(falls, 2) << "more than one blow";
    EXPECT_LE(after, 0.0f) << "the blows took all his life";
    EXPECT_EQ(run.Find("player state death", death->seconds + 0.01), nullptr) << "he died once";

    // The death screen when the death state's 6 s have run out, once, its
    // choices faded in at the picture.
    EXPECT_GE(shown->seconds, death->seconds + 6.0 - 0.05);
    EXPECT_LT(shown->seconds, death->seconds + 8.0);
    EXPECT_EQ(run.Find("menu DeathMenu shown", shown->seconds + 0.01), nullptr) << "once";
    const Event* menu = PictureNote(run, "lost-menu");
    ASSERT_NE(menu, nullptr);
    EXPECT_GE(menu->seconds, shown->seconds + 1.0) << "the choices faded in";
    EXPECT_LT(menu->seconds, events[10]->seconds) << "before the load";
    CheckMenuPicture(run, "lost-menu");

    // The save: the save point's, in level 3, before the boss woke; the
    // load put him back there with the life he had (the picture once the
    // loading went idle).
    CheckSaveFile(run, 3, "lost-saving", false);
    CheckSameSaveFiles(run, runs.again);
    EXPECT_LT(events[1]->seconds, woken->seconds) << "saved before the fight";
    CheckLoadAfterDeath(run, "lost-loaded");
    PlayerSeen loaded;
    ASSERT_TRUE(PlayerIn(run, "lost-loaded", loaded));
    EXPECT_EQ(loaded.state, "movement") << loaded.line;
    EXPECT_LT(loaded.z, -10.0f) << "before the arena: " << loaded.line;
    EXPECT_FLOAT_EQ(PlayerLifeIn(run, "lost-loaded"), 0.5f);

    // The level's music is back and stays once the fight's music would have
    // ended (3 s without an enemy): the first switch after the load is the
    // boss's own as it wakes again.
    const Event* levelMusic = events[17];
    EXPECT_GT(wokenAgain->seconds, restored->seconds + 3.5)
        << "he stood long enough for the fight's music to end";
    EXPECT_EQ(run.Find("music switch to ", restored->seconds), events[21])
        << "no switch before the boss woke again";
    const Event* stopped = run.Find("sound event ZAV_01/music/MUS_LEVEL03 stopped", levelMusic->seconds);
    ASSERT_NE(stopped, nullptr);
    EXPECT_GE(stopped->seconds, events[21]->seconds) << "the level's music played until the boss's came in";

    // The boss at its start again: woken at the same first stage, its life
    // full, risen in the picture as it was the first time.
    const std::vector<StageSeen> stages = StagesOf(run, "PassBoss");
    const auto firstAfter = [&](double from)
    {
        for (const StageSeen& stage : stages)
            if (stage.seconds > from)
                return stage;
        return StageSeen();
    };
    const StageSeen first = firstAfter(woken->seconds);
    const StageSeen again = firstAfter(wokenAgain->seconds);
    EXPECT_EQ(again.stage, first.stage);
    EXPECT_EQ(again.stage, "wait");
    EXPECT_FLOAT_EQ(again.life, 1.2f);
    EXPECT_FLOAT_EQ(again.most, 1.2f);
    EXPECT_FLOAT_EQ(again.playerLife, 0.5f);
    for (const char* picture : {"lost-risen", "lost-again"})
    {
        EnemySeen boss;
        ASSERT_TRUE(EnemyIn(run, picture, "PassBoss", boss)) << picture;
        EXPECT_EQ(boss.state, "STATE_HOLD_DISTANCE") << boss.line;
        EXPECT_FLOAT_EQ(boss.life, 1.2f) << boss.line;
        EXPECT_FLOAT_EQ(boss.opacity, 1.0f) << boss.line;
    }

    const char* const steps[] = {"lost-start", "lost-saving", "lost-risen", "lost-fight",
                                 "lost-menu",  "lost-loaded", "lost-again", "boss-lost-title"};
    ExpectEachPictureDiffers(run, steps);
    std::filesystem::remove_all(run.flash);
    std::filesystem::remove_all(runs.again.flash);
    CheckSamePicturesAndClear(runs, {"level-select", "lost-start", "lost-saving", "lost-risen", "lost-fight",
                                     "lost-menu", "lost-loaded", "lost-again", "boss-lost-title"});
}

} // namespace DemoBossTests
