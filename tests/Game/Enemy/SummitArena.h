#pragma once
// The summit: the enemy arena as the summit level (id 12, so the summit
// boss's shared effects exist), the boss's figure on its own disc
// (SummitBossKit), the shield ready, and the three wind safe zones
// "Spot 1" to "Spot 3" the boss names. Bosses are made here with or without
// their figure; a boss frame runs its update and then its animations.

#include "Console/DVD/DVD.h"
#include "Game/Enemy/BoneAnimator.h"
#include "Game/Enemy/Shield.h"
#include "Game/Enemy/SummitBoss.h"
#include "Game/GameElements/Triggers/WindBlowTriggers.h"
#include "Game/Gameplay/WindSystem.h"
#include "Game/VisualFx/Shockwave.h"
#include "Game/World/World.h"
#include "Library/AnimationSystem/AnimationSystem.h"
#include "Library/GameElements/GameEvent.h"
#include "Library/Graphics/3d/Mesh.h"
#include "Library/Graphics/Granny/HelperSkeleton.h"
#include "tests/Game/Enemy/EnemyArena.h"
#include "tests/Game/Enemy/SummitBossKit.h"

#include <memory>
#include <string>
#include <vector>

// A summit boss that keeps the events it sends itself, with their payloads.
class RecordingSummitBoss : public SummitBoss
{
public:
    struct SentEvent
    {
        int type;
        int integer;
        float real;
    };
    void OnEvent(const GameEvent& event) override
    {
        sent.push_back({event.type, event.parameter.GetInt(), event.parameter.GetFloat()});
        SummitBoss::OnEvent(event);
    }
    int Count(int type) const
    {
        int n = 0;
        for (const SentEvent& event : sent)
            n += event.type == type ? 1 : 0;
        return n;
    }
    // The last event of the type; null when none was sent.
    const SentEvent* Last(int type) const
    {
        for (auto it = sent.rbegin(); it != sent.rend(); ++it)
            if (it->type == type)
                return &*it;
        return nullptr;
    }
    std::vector<SentEvent> sent;
};

class SummitArena : protected SummitBossKit::Disc, public EnemyArena
{
protected:
    static constexpr unsigned SUMMIT_LEVEL = 12;

    SummitArena()
    {
        DVDInit();
        {
            ScopedReportCapture quiet;
            Shield::Instance().Init();
        }
        levelIdBefore = World::Instance().currentLevelId;
        World::Instance().currentLevelId = SUMMIT_LEVEL;
        SummitBoss::OnLevelInit();
    }
    ~SummitArena() override
    {
        made.clear();
        // A boss goes without leaving its state: a blow it was in leaves the
        // wind's barrier on.
        WindSystem::Instance().DeactivateWindBarrier();
        zones.clear();
        SummitBoss::OnLevelExit();
        World::Instance().currentLevelId = levelIdBefore;
        Shield::Instance().Exit();
    }

    // The summit boss's preset "SummitBoss" on the arena's sound project: the
    // sounds it and its states play, the strafe loop and the wind's howl (96)
    // looping. A test hears
    // sounds or sees the figure, not both: the bosses it makes afterwards
    // come without their figure.
    void StartSummitSounds()
    {
        sounds = std::make_unique<Arena::Sounds>(std::vector<Arena::Sounds::Preset>{
            {"SummitBoss", {38, 40, 82, 88, 91, 93, 94, 95, 96, 97, 98, 99, 100}, {SummitBoss::SOUND_STRAFE, 96}}});
    }
    // A safe zone "Spot <n>" (n from 1): a box of the size round the place.
    WindBlowSafeZone* AddZone(int n, const Vector3& at, const Vector3& size = Vector3(2.0f, 2.0f, 2.0f))
    {
        zones.push_back(std::make_unique<WindBlowSafeZone>());
        WindBlowSafeZone* zone = zones.back().get();
        zone->SetName(("Spot " + std::to_string(n)).c_str());
        zone->SetScale(size);
        zone->SetPosition(at);
        zone->UpdateShape();
        return zone;
    }
    // The three zones at the places, in their order.
    void AddZones(const std::vector<Vector3>& places)
    {
        for (size_t i = 0; i < places.size(); ++i)
            AddZone(static_cast<int>(i) + 1, places[i]);
    }
    // A summit boss at the place (with its figure unless asked), naming the
    // three zones, its safe spots recorded, life full.
    RecordingSummitBoss* SpawnBoss(const Vector3& at, bool withFigure = true)
    {
        RecordingSummitBoss* boss = Spawn<RecordingSummitBoss>(at, withFigure);
        for (int i = 0; i < SummitBoss::NUM_SAFE_SPOTS; ++i)
            boss->safeSpots[i] = String(("Spot " + std::to_string(i + 1)).c_str());
        {
            ScopedReportCapture quiet; // spots the test did not place
            boss->OnEvent(GameEvent(GameEvent::TYPE_INIT));
        }
        boss->maxLife = 1.0f;
        boss->currentLife = 1.0f;
        Activate({boss});
        return boss;
    }
    // A boss frame: its own update, then its figure's animations.
    void BossFrame(Enemy* boss, float dt = DT)
    {
        MeasureDistances(boss);
        boss->Update(dt);
        AnimationSystem::Instance().Update(dt);
    }
    // Drops the boss's pending request (and its record).
    static void ForgetRequest(Enemy* boss)
    {
        EnemyStateMachine& machine = *boss->stateMachine;
        delete machine.nextSwitchInfo;
        machine.nextSwitchInfo = nullptr;
        machine.nextState = machine.currentState;
        machine.restartIfNecessary = false;
    }
    // One decision of the boss from a clean slate: what it asked for.
    static EnemyStateMachine::State Decide(SummitBoss* boss)
    {
        ForgetRequest(boss);
        boss->AdvanceBossState();
        return boss->stateMachine->nextState;
    }
    // Runs the boss's requests, as its update would between decisions.
    static void Apply(Enemy* boss) { boss->stateMachine->Update(0.0f); }
    static bool Requested(const Enemy* boss, EnemyStateMachine::State state)
    {
        return boss->stateMachine->nextState == state;
    }
    // The record of the request, when it is of the kind.
    template <class Info> static const Info* RequestInfo(const Enemy* boss)
    {
        return dynamic_cast<const Info*>(boss->stateMachine->nextSwitchInfo);
    }

    std::vector<std::unique_ptr<WindBlowSafeZone>> zones;
    unsigned levelIdBefore = 0;
};
