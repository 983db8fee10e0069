// The bosses of level 4 fought to their deaths, each by its own script from
// the title through the level select: the boss's rising shown from a view of
// its own between the cinematic bars, the account's course of the fight
// (each stage entered in order, the boss's life and the player's, its
// minions killed and brought back, the music switches), a picture of each
// stage and of the death, each new, and the run twice side by side drawing
// the same pictures.

#include "tests/Demo/DemoRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace
{

using namespace Demo;

constexpr int CAMP_FRAMES = 3300;

// From the level select to the camp ground: level 4 built and entered, the
// view on the boss between the bars, the boss and its two climbers aware of
// the player, the boss rising at its far side, the fight's music taking
// over; then the bars go and the player's own view comes back.
const char* const CAMP_ARRIVAL[] = {
    "menu LevelSelectMenu shown",
    "menu item LevelSelectMenu|level4 sent SetMode GameZavState;SetLevel 4;StartLevel",
    "switch GameZavState",
    "music switch to ZAV_01/music/MUS_LEVEL04",
    "level 4 Level004 built with 1 sectors",
    "sector loaded A",
    "camera CampBossView blend",
    "cinematic bars to 1.00 over 0.50 s",
    "player in sector A at (-13.50, 0.03, -13.50)",
    "enemy CampBoss joined the active enemies",
    "enemy CampClimber1 joined the active enemies",
    "enemy CampClimber2 joined the active enemies",
    "enemy CampBoss fading in at (0.00, 0.00, 4.00)",
    "sound event ZAV_01/music/Combat_Music_NEW",
    "cinematic bars to 0.00 over 0.50 s",
    "camera CombatCamera blend",
};
const char* const CAMP_MINIONS[] = {"CampClimber1", "CampClimber2"};

// The fight's course, whatever the boss chooses between them: its second and
// third stages (the stage change it tells its scripts), its death, and the
// level's music again; then the way back to the title.
const char* const CAMP_STAGES[] = {
    "enemy CampBoss event 22 (2)",
    "enemy CampBoss event 22 (3)",
    "enemy CampBoss state STATE_DEATH",
    "enemy CampBoss left the active enemies",
    "music switch to MUS_LEVEL04",
    "menu item PauseMenu|quit sent OnQuitToMainMenu",
    "MainMenuState entered (level casts: 0)",
};

// The life a stage change leaves the boss below.
struct StageMark
{
    const char* line;
    float below;
};
const StageMark CAMP_STAGE_MARKS[] = {{"enemy CampBoss event 22 (2)", 0.8f}, {"enemy CampBoss event 22 (3)", 0.5f}};

// A minion's deaths, each by a strike that took the last of its life, and
// the boss's summons: the minions come back only when all are dead, each
// beside the boss again, and each is killed again.
void ExpectMinionsKilledAndBroughtBack(const DemoRun& run)
{
    std::vector<double> summons;
    for (const Event& event : run.events)
        if (event.what == "enemy CampBoss state STATE_RESPAWNMINIONS")
            summons.push_back(event.seconds);
    ASSERT_FALSE(summons.empty()) << "the boss never brought its minions back";
    EXPECT_LE(summons.size(), 2u) << "once in each of its last two stages at most";
    EXPECT_LT(run.Find("enemy CampBoss event 22 (2)")->seconds, summons.front()) << "not in its first stage";

    for (const char* minion : CAMP_MINIONS)
    {
        SCOPED_TRACE(minion);
        const std::string name = minion;
        std::vector<double> deaths;
        for (const Event& event : run.events)
            if (event.what == "enemy " + name + " state STATE_DEATH")
                deaths.push_back(event.seconds);
        const std::vector<LifeStep> hits = LifeSteps(run, "enemy " + name + " hit: melee by PickAxe, ", true);
        for (const double death : deaths)
        {
            const auto killing = std::find_if(hits.begin(), hits.end(), [&](const LifeStep& hit) {
                return hit.seconds <= death && death - hit.seconds < 0.05 && hit.after <= 0.0f;
            });
            EXPECT_NE(killing, hits.end()) << "its death at " << death << " s comes with no killing strike";
        }
        for (const LifeStep& hit : hits)
            EXPECT_NEAR(hit.after, std::max(0.0f, hit.before - hit.damage), 0.001f) << "at " << hit.seconds << " s";

        double from = 0.0;
        for (const double summoned : summons)
        {
            SCOPED_TRACE(testing::Message() << "summoned at " << summoned << " s");
            EXPECT_TRUE(std::any_of(deaths.begin(), deaths.end(),
                                    [&](double death) { return death > from && death < summoned; }))
                << "brought back though alive";
            const Event* back = run.Find("enemy " + name + " joined the active enemies", summoned);
            ASSERT_NE(back, nullptr);
            EXPECT_LT(back->seconds - summoned, 2.5) << "back within the summons";
            EXPECT_TRUE(std::any_of(deaths.begin(), deaths.end(), [&](double death) { return death > back->seconds; }))
                << "never killed again";
            from = back->seconds;
        }
        EnemySeen seen;
        ASSERT_TRUE(EnemyIn(run, "camp-death", name, seen));
        EXPECT_EQ(seen.state, "STATE_DEATH") << seen.line;
    }
}

const char* const CAMP_PICTURES[] = {"camp-start",  "camp-minions", "camp-stage2",
                                     "camp-stage3", "camp-death",   "camp-title"};

TEST(DemoBossTwoTest, CampBossIsFoughtThroughItsStagesToItsDeath)
{
    const RunPair runs = RunScriptTwice("boss-camp", "boss-camp.txt", CAMP_FRAMES);
    const DemoRun& run = runs.run;
    SCOPED_TRACE(run.output);

    const std::vector<const Event*> arrival = FindInOrder(run, CAMP_ARRIVAL);
    ASSERT_EQ(arrival.size(), std::size(CAMP_ARRIVAL));
    CheckMenuPicture(run, "level-select");

    // The boss rises before the view of its own, between the bars.
    const Event* intro = PictureNote(run, "camp-start");
    ASSERT_NE(intro, nullptr);
    EXPECT_NE(intro->what.find(" camera CampBossView at "), std::string::npos) << intro->what;
    EXPECT_NE(run.Find("picture camp-start cutscene: idle; master volume 1.00; cinematic bars 1.00 shown"), nullptr);
    const std::vector<const Event*> stages = FindInOrder(run, CAMP_STAGES, arrival.back()->seconds);
    ASSERT_EQ(stages.size(), std::size(CAMP_STAGES));

    // Each stage is entered once, and the boss dies once.
    for (const char* once : {"enemy CampBoss event 22 (2)", "enemy CampBoss event 22 (3)",
                             "enemy CampBoss state STATE_DEATH"})
    {
        const Event* first = run.Find(once);
        ASSERT_NE(first, nullptr) << once;
        EXPECT_EQ(run.Find(once, first->seconds + 0.01), nullptr) << once << " twice";
    }

    // Every hit on the boss takes its damage off the life the last one left;
    // the stage changes come with the hit that takes it below their mark, and
    // the last hit leaves nothing.
    const std::vector<LifeStep> hits = LifeSteps(run, "enemy CampBoss hit: melee by PickAxe, ", true);
    ASSERT_FALSE(hits.empty());
    ExpectLifeChain(hits, 1.0f);
    EXPECT_NEAR(hits.back().after, 0.0f, 0.001f);
    EXPECT_LE(hits.back().seconds, run.Find("enemy CampBoss state STATE_DEATH")->seconds);
    for (const StageMark& mark : CAMP_STAGE_MARKS)
    {
        SCOPED_TRACE(mark.line);
        const Event* stage = run.Find(mark.line);
        const auto crossing = std::find_if(hits.begin(), hits.end(), [&](const LifeStep& hit) {
            return hit.before >= mark.below && hit.after < mark.below;
        });
        ASSERT_NE(crossing, hits.end());
        EXPECT_NEAR(stage->seconds, crossing->seconds, 0.05) << "a frame at most";
    }

    // What he was dealt, each from his life before: a climber's blow as the
    // climber tells it, the boss's blow (a tenth) or its bolt (a twentieth);
    // he lives to the end. Once the fight is over his life comes back a
    // little each frame.
    const double bossDied = run.Find("enemy CampBoss state STATE_DEATH")->seconds;
    std::vector<LifeStep> wounds;
    float life = 0.5f;
    for (const LifeStep& step : LifeSteps(run, "player life ", false))
    {
        SCOPED_TRACE(testing::Message() << "at " << step.seconds << " s");
        EXPECT_NEAR(step.before, life, 0.001f);
        EXPECT_NEAR(step.of, 0.5f, 0.001f);
        life = step.after;
        if (step.after < step.before)
            wounds.push_back(step);
        else
            EXPECT_GT(step.seconds, bossDied) << "his life came back during the fight";
    }
    // Whether anything reaches him depends on the boss's choices and his
    // climbers' course; every wound that does must be one of these.
    for (const LifeStep& wound : wounds)
    {
        SCOPED_TRACE(testing::Message() << "the wound at " << wound.seconds << " s");
        const float taken = wound.before - wound.after;
        char dealt[96];
        std::snprintf(dealt, sizeof dealt, "player life %.3f -> %.3f", static_cast<double>(wound.before),
                      static_cast<double>(wound.after));
        const Event* by = nullptr;
        for (const Event& event : run.events)
            if (std::abs(event.seconds - wound.seconds) < 0.05 && event.what.find(" dealt: ") != std::string::npos &&
                event.what.find(dealt) != std::string::npos)
                by = &event;
        if (by != nullptr && by->what.rfind("enemy CampClimber", 0) == 0)
            EXPECT_LT(taken, 0.1f) << by->what;
        else if (by != nullptr)
            EXPECT_NEAR(taken, 0.1f, 0.002f) << by->what;
        else
            EXPECT_NEAR(taken, 0.05f, 0.002f) << "a bolt";
    }
    EXPECT_EQ(run.Find("player life 0.100 -> 0.000"), nullptr) << "he died";
    EXPECT_EQ(run.Find("player state death"), nullptr) << "he died";

    // The pictures, each taken well after its stage's line (how long a stage
    // lasts is the boss's choice): the boss as it rises, its second stage or
    // later, its third or later, its death; the title.
    EnemySeen boss;
    ASSERT_TRUE(EnemyIn(run, "camp-start", "CampBoss", boss));
    EXPECT_EQ(boss.state, "STATE_IDLE") << boss.line;
    EXPECT_NEAR(boss.life, 1.0f, 0.001f) << boss.line;
    EXPECT_NEAR(PlayerLifeIn(run, "camp-start"), 0.5f, 0.001f);
    const std::pair<const char*, const char*> AFTER[] = {{"camp-stage2", "enemy CampBoss event 22 (2)"},
                                                         {"camp-stage3", "enemy CampBoss event 22 (3)"},
                                                         {"camp-death", "enemy CampBoss state STATE_DEATH"}};
    for (const auto& [picture, line] : AFTER)
    {
        const Event* note = PictureNote(run, picture);
        ASSERT_NE(note, nullptr) << picture;
        EXPECT_GT(note->seconds, run.Find(line)->seconds) << picture << " before " << line;
    }
    EXPECT_GT(PlayerLifeIn(run, "camp-death"), 0.0f) << "alive at the end";

    // The climbers come at him while the boss's first stage goes on.
    int minionsShown = 0;
    for (const char* minion : CAMP_MINIONS)
    {
        EnemySeen climber;
        ASSERT_TRUE(EnemyIn(run, "camp-minions", minion, climber));
        minionsShown += climber.state != "STATE_DEATH" && climber.opacity > 0.0f ? 1 : 0;
    }
    EXPECT_GT(minionsShown, 0) << "no climber shows in camp-minions";
    ExpectMinionsKilledAndBroughtBack(run);

    // The boss speaks with its own sounds, none of the farmer's: each strike
    // it gathers is heard as it begins.
    EXPECT_NE(run.Find("sound event ZAV_01/Sfx/enemies/campboss/"), nullptr);
    EXPECT_EQ(run.Find("sound event ZAV_01/Sfx/enemies/farmer/"), nullptr);
    for (const Event& event : run.events)
        if (event.what == "enemy CampBoss state STATE_LIGHTNING")
        {
            const Event* heard = run.Find("sound event ZAV_01/Sfx/enemies/campboss/lightning_prepare started",
                                          event.seconds - 0.05);
            ASSERT_NE(heard, nullptr) << "the strike at " << event.seconds << " s";
            EXPECT_LT(heard->seconds - event.seconds, 0.1) << "the strike at " << event.seconds << " s";
        }

    ExpectEachPictureDiffers(run, CAMP_PICTURES);
    CheckSamePicturesAndClear(runs, {"level-select", "camp-start", "camp-minions", "camp-stage2", "camp-stage3",
                                     "camp-death", "camp-title"});
}

} // namespace
