// The bosses of level 4 fought to their deaths, each by its own script from
// the title through the level select: the account's course of the fight
// (each stage entered in order, the boss's life and the player's, the music
// switches), a picture of each stage and of the death, each new, and the
// run twice side by side drawing the same pictures.

#include "tests/Demo/DemoRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace
{

using namespace Demo;

constexpr int CAMP_FRAMES = 1800;

// From the level select to the camp ground: level 4 built and entered, the
// boss rising at its far side and the fight's music taking over.
const char* const CAMP_ARRIVAL[] = {
    "menu LevelSelectMenu shown",
    "menu item LevelSelectMenu|level4 sent SetMode GameZavState;SetLevel 4;StartLevel",
    "switch GameZavState",
    "music switch to ZAV_01/music/MUS_LEVEL04",
    "level 4 Level004 built with 1 sectors",
    "sector loaded A",
    "enemy CampBoss joined the active enemies",
    "player in sector A at (0.00, 0.03, -8.00)",
    "enemy CampBoss fading in at (0.00, 0.00, 4.00)",
    "sound event ZAV_01/music/Combat_Music_NEW",
};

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

// Each step starts from the life the one before left, from `full`; with a
// damage, it takes that much off (no lower than nothing).
void ExpectLifeChain(const std::vector<LifeStep>& steps, float full)
{
    float life = full;
    for (const LifeStep& step : steps)
    {
        SCOPED_TRACE(testing::Message() << "at " << step.seconds << " s");
        EXPECT_NEAR(step.before, life, 0.001f);
        EXPECT_NEAR(step.of, full, 0.001f);
        EXPECT_LT(step.after, step.before);
        if (step.damage >= 0.0f)
        {
            EXPECT_NEAR(step.after, std::max(0.0f, step.before - step.damage), 0.001f);
        }
        life = step.after;
    }
}

const char* const CAMP_PICTURES[] = {"camp-start", "camp-stage2", "camp-stage3", "camp-death", "camp-title"};

TEST(DemoBossTwoTest, CampBossIsFoughtThroughItsStagesToItsDeath)
{
    const RunPair runs = RunScriptTwice("boss-camp", "boss-camp.txt", CAMP_FRAMES);
    const DemoRun& run = runs.run;
    SCOPED_TRACE(run.output);

    const std::vector<const Event*> arrival = FindInOrder(run, CAMP_ARRIVAL);
    ASSERT_EQ(arrival.size(), std::size(CAMP_ARRIVAL));
    CheckMenuPicture(run, "level-select");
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

    // What the boss dealt him, blow or bolt, each from his life before; he
    // lives to the end.
    const std::vector<LifeStep> wounds = LifeSteps(run, "player life ", false);
    ExpectLifeChain(wounds, 0.5f);
    for (const LifeStep& wound : wounds)
        EXPECT_NEAR(wound.before - wound.after, 0.1f, 0.001f) << "a blow or a bolt at " << wound.seconds << " s";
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

    ExpectEachPictureDiffers(run, CAMP_PICTURES);
    CheckSamePicturesAndClear(runs, {"level-select", "camp-start", "camp-stage2", "camp-stage3", "camp-death",
                                     "camp-title"});
}

} // namespace
