#pragma once
// The arena the enemies of the tests fight in: a floor 40 m square at height
// 0, walls, raised ground, statues and a recharge point where a test puts
// them, the player with its collision capsule standing on the floor, the
// enemy settings at their defaults, a seeded generator and frames of 1/30 s.
// Enemies made here are deleted before the world goes.

#include "Game/Assets/AssetManager.h"
#include "Game/Enemy/Enemy.h"
#include "Game/Enemy/EnemyParameters.h"
#include "Game/Enemy/EnemyRangedWeapon.h"
#include "Game/GameElements/RippableElement.h"
#include "Game/Physics/CharacterController/CharacterController.h"
#include "Game/Player/PlayerStateMachine.h"
#include "Game/Player/PlayerStateSwitchInfo.h"
#include "Library/Graphics/Granny/Granny.h"
#include "Library/Graphics/Technique.h"
#include "Library/Math/Random.h"
#include "tests/Game/Enemy/EnemyWorldFixture.h"
#include "tests/Support/AnimationDisc.h"
#include "tests/Support/ReportCapture.h"

#include <memory>
#include <vector>

class EnemyArena : public EnemyWorld::EnemyWorldTest
{
protected:
    static constexpr float DT = 1.0f / 30.0f;
    static constexpr float HALF_SIZE = 20.0f;
    static constexpr float WALL_HEIGHT = 5.0f;

    EnemyArena()
    {
        Random::Seed(7);
        hadTechniques = Technique::GetCreatedCount() > 0;
        AddMesh(EnemyWorld::Floor(0.0f, HALF_SIZE));
        player->parameters.InitCharacterController(*player->characterController, Vector3::ZERO);
        PlacePlayer(Vector3::ZERO);
    }
    ~EnemyArena() override
    {
        made.clear();
        if (figureDisc)
        {
            Granny::Instance().UnloadAll();
            AssetManager::Instance().Exit();
            figureDisc.reset();
        }
        EnemyManager::Instance().activeEnemies.clear();
        // The enemies' ghost technique is made on their first creation.
        if (!hadTechniques)
            Technique::DestroyAllTechniques();
    }

    // A wall across the arena at z, solid from both sides.
    void AddWallAtZ(float z)
    {
        const float h = HALF_SIZE;
        const Vector3 a(h, 0.0f, z), b(-h, 0.0f, z), c(-h, WALL_HEIGHT, z), d(h, WALL_HEIGHT, z);
        AddMesh(EnemyWorld::Quad(a, b, c, d));
        AddMesh(EnemyWorld::Quad(d, c, b, a));
    }
    // Ground at the place's height over a square of the half size round it, seen from above.
    void AddGround(const Vector3& centre, float half)
    {
        ColbinMesh mesh;
        mesh.AddFloor(centre.x - half, centre.z - half, centre.x + half, centre.z + half, centre.y);
        AddMesh(mesh);
    }
    // A statue the bosses can name: a living rippable element at the place, found by its name.
    RippableElement* AddStatue(const char* name, const Vector3& at)
    {
        statues.push_back(std::make_unique<RippableElement>());
        RippableElement* statue = statues.back().get();
        statue->SetName(name);
        statue->SetPosition(at);
        return statue;
    }
    // Where a boss heals: an element at the place, found by its name.
    GameElement* AddRechargePoint(const char* name, const Vector3& at)
    {
        markers.push_back(std::make_unique<Marker>());
        GameElement* point = markers.back().get();
        point->SetName(name);
        point->SetPosition(at);
        return point;
    }
    void PlacePlayer(const Vector3& at)
    {
        player->ForcePosition(at);
        player->positionLastFrame = at;
    }
    // An enemy of the class, made (without a figure unless asked) and standing at the place, active and seen.
    template <class E> E* Spawn(const Vector3& at, bool withFigure = false)
    {
        auto made_ = std::make_unique<E>();
        E* enemy = made_.get();
        made.push_back(std::move(made_));
        if (!withFigure)
            enemy->characterType = -1;
        {
            ScopedReportCapture quiet;
            enemy->Create();
        }
        enemy->SetPosition(at);
        enemy->origin = at;
        enemy->centerOfRadii = at;
        enemy->SetRadii(100.0f, 100.0f);
        enemy->SetStatus(GameElement::STATUS_ACTIVE | GameElement::STATUS_ENABLED, true);
        enemy->fader.SetFade(1.0f);
        enemy->playerVisible = true;
        MeasureDistances(enemy);
        return enemy;
    }
    // The enemies counted active by the manager, this one first.
    void Activate(std::initializer_list<Enemy*> enemies)
    {
        EnemyManager::Instance().activeEnemies.assign(enemies.begin(), enemies.end());
    }
    // One frame of the enemy's states (and its weapon, if any), with its distances kept.
    void Frame(Enemy* enemy, float dt = DT)
    {
        MeasureDistances(enemy);
        if (EnemyRangedWeapon* weapon = enemy->GetRangedWeapon())
            weapon->Update(dt);
        enemy->stateMachine->Update(dt);
    }
    void Frames(Enemy* enemy, int count)
    {
        for (int i = 0; i < count; ++i)
            Frame(enemy);
    }
    // The hit the player was last asked to take this frame; null when none.
    const PlayerHitSwitchInfo* PendingHit() const
    {
        if (player->stateMachine->nextState != PlayerStateMachine::STATE_HIT)
            return nullptr;
        return dynamic_cast<const PlayerHitSwitchInfo*>(player->stateMachine->nextSwitchInfo);
    }
    // Seeds the generator so that its next draw, as a fraction, lies in [low, high).
    static void SeedForDraw(float low, float high)
    {
        for (int seed = 1;; ++seed)
        {
            Random::Seed(seed);
            const float draw = Random::Unit();
            if (draw >= low && draw < high)
            {
                Random::Seed(seed);
                return;
            }
        }
    }

    // A lightning owner's figure: a root bone and two claws, the right claw
    // "bjRightClaw" at (-1, 2, 1) and the left "bjLeftClaw" at (1, 2, 1) of the figure.
    static AnimationFile::Content ClawedFigure()
    {
        AnimationFile::Content content;
        content.sourceName = "clawed.max";
        AnimationFile::Skeleton skeleton;
        skeleton.name = "ClawedSkeleton";
        AnimationFile::Bone root{"root", -1, {}};
        AnimationFile::Bone right{"bjRightClaw", 0, {}};
        right.local.position = {-1.0f, 2.0f, 1.0f};
        AnimationFile::Bone left{"bjLeftClaw", 0, {}};
        left.local.position = {1.0f, 2.0f, 1.0f};
        skeleton.bones = {root, right, left};
        content.skeletons = {skeleton};
        AnimationFile::Model model;
        model.name = "Clawed";
        content.models = {model};
        return content;
    }
    // Gives the enemy a figure of the content, from a disc the arena keeps until it goes.
    void GiveFigure(Enemy* enemy, const AnimationFile::Content& content, const char* file = "figure")
    {
        if (!figureDisc)
        {
            figureDisc = std::make_unique<AnimationDisc>();
            AssetManager::Instance().Init();
        }
        const std::string name = std::string(file) + ".gr2";
        figureDisc->Put("Data/Common/Models/" + name, content);
        enemy->SetModel(AssetManager::Instance().CreateGrannyModel(("<CP>/Models/" + name).c_str(), nullptr, 0),
                        true);
        ASSERT_NE(enemy->GetModel(), nullptr) << name;
        // The figure stands where the enemy stands.
        enemy->SetPosition(enemy->GetPosition());
        enemy->SetRotation(enemy->GetRotation());
    }

    // A place and nothing else.
    class Marker : public GameElement
    {
    public:
        const char* GetClassName() const override { return "ArenaMarker"; }
        void Update(float) override {}
        void Render() override {}
    };

    std::vector<std::unique_ptr<RippableElement>> statues;
    std::vector<std::unique_ptr<Marker>> markers;
    std::vector<std::unique_ptr<Enemy>> made;
    bool hadTechniques = false;
    std::unique_ptr<AnimationDisc> figureDisc;
};
