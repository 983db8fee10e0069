#pragma once
// The arena the enemies of the tests fight in: a floor 40 m square at height
// 0, walls, raised ground, statues and a recharge point where a test puts
// them, the player with its collision capsule standing on the floor, the
// enemy settings at their defaults, a seeded generator and frames of 1/30 s.
// Enemies made here are deleted before the world goes.
//
// Picture(name) draws the frame on the software pipe from the test camera
// (cameraEye, cameraTarget): the floor, the walls, the player's capsule, the
// enemies as the game draws them with their weapons, the enemies' beam and
// what the test adds in pictureExtras. Its pixels are the test's to read;
// when the environment variable ZAV_ARENA_SHOTS names a folder, the frame is
// also written there as <name>.png (`make arena` writes build/arena-shots).
// Tests that take pictures have "Picture" in their names, so that
// `make arena` finds them.

#include "Game/Assets/AssetManager.h"
#include "Game/Enemy/Enemy.h"
#include "Game/Enemy/EnemyParameters.h"
#include "Game/Enemy/EnemyRangedWeapon.h"
#include "Game/GameElements/RippableElement.h"
#include "Game/Physics/CharacterController/CharacterController.h"
#include "Game/Player/PlayerStateMachine.h"
#include "Game/Player/EnergyTransfer.h"
#include "Game/Player/PlayerStateSwitchInfo.h"
#include "Library/Graphics/Granny/Granny.h"
#include "Game/VisualFx/VisualFxSensing.h"
#include "Game/World/Level.h"
#include "Game/World/World.h"
#include "Library/Graphics/Technique.h"
#include "Library/Math/Capsule3d.h"
#include "Library/Math/Ray.h"
#include "Library/Math/Sphere.h"
#include "Library/Math/Random.h"
#include "tests/Game/Enemy/ArenaFigures.h"
#include "tests/Game/Enemy/ArenaPicture.h"
#include "tests/Game/Enemy/ArenaSounds.h"
#include "tests/Game/Enemy/EnemyWorldFixture.h"
#include "tests/Support/AnimationDisc.h"
#include "tests/Support/ReportCapture.h"

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The level the arena stands in: the geometry its line tests meet (the
// ranged weapons' level hits, the enemies' sight) is the arena's collision,
// its floor and walls.
class ArenaLevel : public Level
{
public:
    void GetTrianglesIntersectingRay(std::vector<Vector3>& intersections, const Ray& ray) override
    {
        Vector3 start;
        Vector3 end;
        ray.ToPoints(start, end);
        RaycastResult hit;
        if (Physics::Instance().FindFirstIntersection(start, end, hit, Physics::COLLISION_FILTER_STATIC))
            intersections.push_back(hit.collisionPoint);
    }
};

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
        const float h = HALF_SIZE;
        drawnQuads.push_back({{Vector3(-h, 0.0f, -h), Vector3(h, 0.0f, -h), Vector3(h, 0.0f, h), Vector3(-h, 0.0f, h)},
                              FLOOR_COLOUR});
        {
            ScopedReportCapture quiet; // the arena has no visibility file
            arenaLevel = std::make_unique<ArenaLevel>();
        }
        levelBefore = World::Instance().activeLevel;
        World::Instance().activeLevel = arenaLevel.get();
        player->parameters.InitCharacterController(*player->characterController, Vector3::ZERO);
        PlacePlayer(Vector3::ZERO);
    }
    ~EnemyArena() override
    {
        pictureExtras.clear();
        made.clear();
        if (figureDisc)
        {
            Granny::Instance().UnloadAll();
            AssetManager::Instance().Exit();
            figureDisc.reset();
        }
        figures.reset();
        sounds.reset();
        World::Instance().activeLevel = levelBefore;
        arenaLevel.reset();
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
        drawnQuads.push_back({{a, b, c, d}, WALL_COLOUR});
    }
    // The monk's and climber's presets on the test sound project; see Arena::Sounds.
    void StartSounds()
    {
        if (sounds == nullptr)
            sounds = std::make_unique<Arena::Sounds>();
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
        Place(enemy, at);
        return enemy;
    }
    // As Spawn, but made as the game makes it, with its figure and library
    // from the arena's disc (Arena::Figures: the monk and the climber), and drawn.
    template <class E> E* SpawnFigure(const Vector3& at)
    {
        if (figures == nullptr)
            figures = std::make_unique<Arena::Figures>();
        auto made_ = std::make_unique<E>();
        E* enemy = made_.get();
        made.push_back(std::move(made_));
        {
            ScopedReportCapture quiet;
            enemy->Create();
        }
        EXPECT_NE(enemy->GetModel(), nullptr) << enemy->GetClassName() << " has its figure";
        Place(enemy, at);
        enemy->SetStatus(GameElement::STATUS_VISIBLE, true);
        return enemy;
    }
    void Place(Enemy* enemy, const Vector3& at)
    {
        enemy->SetPosition(at);
        enemy->origin = at;
        enemy->centerOfRadii = at;
        enemy->SetRadii(100.0f, 100.0f);
        enemy->SetStatus(GameElement::STATUS_ACTIVE | GameElement::STATUS_ENABLED, true);
        enemy->fader.SetFade(1.0f);
        enemy->playerVisible = true;
        MeasureDistances(enemy);
    }
    // The enemies counted active by the manager, this one first.
    void Activate(std::initializer_list<Enemy*> enemies)
    {
        EnemyManager::Instance().activeEnemies.assign(enemies.begin(), enemies.end());
    }
    // Whether the enemy asked for the state (with its record, if any).
    static bool Requested(const Enemy* enemy, EnemyStateMachine::State state)
    {
        return enemy->stateMachine->nextState == state;
    }
    // The enemy's request dropped, as if never made.
    static void ForgetRequest(Enemy* enemy)
    {
        EnemyStateMachine& machine = *enemy->stateMachine;
        delete machine.nextSwitchInfo;
        machine.nextSwitchInfo = nullptr;
        machine.nextState = machine.currentState;
        machine.restartIfNecessary = false;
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
    // The player's pending hit dropped, as if it had been taken.
    void ForgetPendingHit()
    {
        PlayerStateMachine& machine = *player->stateMachine;
        delete machine.nextSwitchInfo;
        machine.nextSwitchInfo = nullptr;
        machine.nextState = machine.currentState;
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
    // The frame as the test camera sees it now; see the top of the file.
    Arena::Picture Picture(const std::string& name)
    {
        if (pipe == nullptr)
            pipe = std::make_unique<Arena::Pipe>();
        GraphicsManager& graphics = GraphicsManager::Instance();
        const int width = pipe->Width();
        const int height = pipe->Height();
        Matrix4 view;
        view.BuildLookAt(cameraEye, cameraTarget, Vector3::Y_AXIS);
        Matrix4 projection;
        projection.BuildPerspective(PICTURE_FOV, static_cast<float>(width) / static_cast<float>(height), 0.1f,
                                    100.0f, true);
        graphics.SetMatrix(Matrix4::IDENTITY, MATRIXSTACK_WORLD);
        graphics.SetMatrix(view, MATRIXSTACK_VIEW);
        graphics.SetMatrix(projection, MATRIXSTACK_PROJECTION);
        GXHostFillEfb(SKY_COLOUR, 0xFFFFFF);
        for (const DrawnQuad& quad : drawnQuads)
        {
            RenderStatesBuffer states;
            Render3d::SetStates(quad.colour, states);
            Render3d::RenderQuad(quad.corners, nullptr, nullptr, quad.colour, true, true);
            states.Reset();
        }
        DrawPlayerCapsule();
        for (const std::unique_ptr<Enemy>& enemy : made)
            enemy->Render();
        for (const std::unique_ptr<Enemy>& enemy : enemies)
            enemy->Render();
        graphics.SetMatrix(Matrix4::IDENTITY, MATRIXSTACK_WORLD);
        if (EnergyTransfer* beam = VisualFxSensing::Instance().enemyEnergyTransfer)
            beam->Render();
        for (const std::function<void()>& extra : pictureExtras)
            extra();
        Arena::Picture picture(view * projection);
        const char* folder = std::getenv("ZAV_ARENA_SHOTS");
        if (folder != nullptr && *folder != '\0')
        {
            EXPECT_TRUE(picture.Write(folder, name)) << "writing " << name << ".png";
        }
        return picture;
    }
    // The player's capsule as spheres along its segment, each a radius from the next.
    void DrawPlayerCapsule()
    {
        if (player->characterController == nullptr)
            return;
        const Capsule3d capsule = player->characterController->GetCharacterCapsule();
        const float radius = std::max(capsule.Radius(), 0.01f);
        const int steps = std::min(64, static_cast<int>(capsule.Direction().Length() / radius) + 1);
        for (int i = 0; i <= steps; ++i)
            Render3d::Instance().Render(
                Sphere(capsule.Origin() + capsule.Direction() * (static_cast<float>(i) / steps), capsule.Radius()),
                PLAYER_COLOUR);
        GraphicsManager::Instance().SetMatrix(Matrix4::IDENTITY, MATRIXSTACK_WORLD);
    }

    // What pictures show of the arena itself, in colours no enemy wears.
    static constexpr GXColor SKY_COLOUR{70, 90, 120, 255};
    static inline const Color FLOOR_COLOUR{0.4f, 0.4f, 0.36f, 1.0f};
    static inline const Color WALL_COLOUR{0.45f, 0.3f, 0.2f, 1.0f};
    static inline const Color PLAYER_COLOUR{0.15f, 0.3f, 0.85f, 1.0f};
    static constexpr float PICTURE_FOV = 0.9f;

    struct DrawnQuad
    {
        Vector3 corners[4];
        Color colour;
    };

    std::vector<std::unique_ptr<Enemy>> made;
    bool hadTechniques = false;
    Vector3 cameraEye{0.0f, 6.0f, -9.0f};
    Vector3 cameraTarget{0.0f, 1.0f, 5.0f};
    std::vector<std::function<void()>> pictureExtras;
    std::vector<DrawnQuad> drawnQuads;
    // Started by the first picture; given back before the world goes.
    std::unique_ptr<Arena::Pipe> pipe;
    // Put on a disc by the first figure made.
    std::unique_ptr<Arena::Figures> figures;
    // Started by StartSounds, before the enemies that should take the presets
    // are made; a test hears sounds or sees figures, not both (each has a disc).
    std::unique_ptr<Arena::Sounds> sounds;
    std::unique_ptr<ArenaLevel> arenaLevel;
    // Put on a disc by the first GiveFigure.
    std::unique_ptr<AnimationDisc> figureDisc;
    Level* levelBefore = nullptr;
};
