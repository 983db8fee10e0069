#pragma once
// The arena with the flying bosses' disc in place and the shield ready:
// bosses made with or without their figure, statues placed round them, and
// the frames of a boss with its figure and animations advancing.

#include "Console/DVD/DVD.h"
#include "Game/Enemy/FlyingBoss.h"
#include "Game/Enemy/Shield.h"
#include "Library/AnimationSystem/AnimationSystem.h"
#include "Library/GameElements/GameEvent.h"
#include "tests/Game/Enemy/EnemyArena.h"
#include "tests/Game/Enemy/FlyingBossKit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class FlyingBossTest : protected FlyingBossKit::Disc, public EnemyArena
{
protected:
    FlyingBossTest()
    {
        DVDInit();
        ScopedReportCapture quiet;
        Shield::Instance().Init();
    }
    ~FlyingBossTest() override { Shield::Instance().Exit(); }

    // Statues named "Statue<i>" at the places, each named by the boss's pointer of that index.
    std::vector<RippableElement*> PlaceStatues(FlyingBoss* boss, const std::vector<Vector3>& places)
    {
        std::vector<RippableElement*> placed;
        for (size_t i = 0; i < places.size(); ++i)
        {
            const std::string name = "Statue" + std::to_string(statues.size());
            placed.push_back(AddStatue(name.c_str(), places[i]));
            boss->statuePointers[i] = String(name.c_str());
        }
        return placed;
    }
    // A boss frame: its own update, then its figure's animations.
    void BossFrame(Enemy* boss, float dt = DT)
    {
        MeasureDistances(boss);
        boss->Update(dt);
        AnimationSystem::Instance().Update(dt);
    }
    // A whole sweep of the boss with its figure, facing +z with the player
    // far ahead: how long it ran and how far the boss went along z.
    struct SweepRun
    {
        float seconds = 0.0f;
        float travel = 0.0f;
    };
    SweepRun RunSweep(Enemy* boss)
    {
        boss->SetRotation(Quaternion::IDENTITY);
        Activate({boss});
        boss->stateMachine->SetState(EnemyStateMachine::STATE_BOSSDRIVEBY, nullptr);
        BossFrame(boss, 0.0f);
        EXPECT_EQ(boss->GetCurrentState(), EnemyStateMachine::STATE_BOSSDRIVEBY);
        const float start = boss->GetPosition().z;
        int frames = 0;
        while (boss->GetCurrentState() == EnemyStateMachine::STATE_BOSSDRIVEBY && frames < 300)
        {
            BossFrame(boss);
            ++frames;
        }
        return {static_cast<float>(frames) * DT, boss->GetPosition().z - start};
    }
    // A ledge half a metre under the tail of a boss of type T standing over
    // it raises the ground particles; ground beyond the tail's reach does
    // not. The bone is looked up with the figure, its name let go.
    template <typename T> void ExpectGroundParticlesOnlyWithinReach()
    {
        AddGround(Vector3(8.0f, 1.0f, -1.0f), 2.0f);
        struct Case
        {
            const char* name;
            Vector3 at;
            bool emits;
        };
        const Case cases[] = {
            {"ground within reach", Vector3(8.0f, 0.5f, 0.0f), true},
            {"ground beyond reach", Vector3(0.0f, 1.0f, 0.0f), false},
        };
        for (const Case& c : cases)
        {
            T* boss = Spawn<T>(c.at, true);
            ASSERT_GE(boss->lowestBoneIndex, 0) << c.name;
            EXPECT_TRUE(boss->lowestBoneName.IsEmpty());
            boss->SetRotation(Quaternion::IDENTITY);
            MeasureDistances(boss);
            boss->HandleGroundEffect(DT);
            for (const float carried : boss->groundEffectEmitterTime)
                EXPECT_EQ(carried != 0.0f, c.emits) << c.name;
        }
    }
    // Runs the boss's requests, as its update would between decisions.
    static void Apply(Enemy* boss) { boss->stateMachine->Update(0.0f); }
};
