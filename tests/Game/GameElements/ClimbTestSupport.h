#pragma once
// A climbing wall for the climb's tests: a player on the figure of the
// player's tests, whose library holds every climbing clip, each with a
// constant root motion (the moves one step of half a metre a second, the
// slide and the fall a metre a second down, the impact 0.3 m a second back
// from the wall); the level's collision mesh is
// a wall of 1 m cells 6 m wide and 10 m high over a floor, cells chosen by
// the test carrying the climb-blocker attribute 26. Sync points reach the
// climb as the animation system sends them, naming the player's model.

#include "Console/DVD/DVD.h"
#include "Game/Assets/AssetManager.h"
#include "Game/GameElements/Triggers/ClimbTrigger.h"
#include "Game/Physics/Physics.h"
#include "Game/Physics/StaticTriangleMesh.h"
#include "Game/Player/PlayerAnimationController.h"
#include "Game/VisualFx/ScreenFader.h"
#include "Game/World/Level.h"
#include "Game/World/World.h"
#include "Library/AnimationSystem/AnimationSystem.h"
#include "Library/Graphics/Camera/CameraManager.h"
#include "Library/Graphics/Granny/Granny.h"
#include "Library/Graphics/Technique.h"
#include "Library/Util/TimeInfo.h"
#include "tests/Game/GameElements/WiiControllerFixture.h"
#include "tests/Game/Player/PlayerFigureFixture.h"
#include "tests/Support/AnimationDisc.h"
#include "tools/Builders/ColbinWriter.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ClimbTest
{

constexpr uint8_t STONE = 224;
constexpr uint8_t BLOCKER = 26;
// The wall's face, looking along +Z at it.
constexpr float WALL_Z = 2.0f;
constexpr float WALL_HALF_WIDTH = 3.0f;
constexpr float WALL_HEIGHT = 10.0f;

// The root's travel in the one second of each climbing clip (in the clip's own axes).
inline Vector3 ClipMotion(PlayerAnimationController::AnimationId id)
{
    using A = PlayerAnimationController;
    switch (id)
    {
    case A::ANIM_CLIMB_START_BOTTOM:
    case A::ANIM_CLIMB_LADDER_START_BOTTOM:
        return Vector3(0.0f, 0.6f, 0.0f);
    case A::ANIM_CLIMB_UP_LEFT:
    case A::ANIM_CLIMB_UP_RIGHT:
    case A::ANIM_CLIMB_UP_LEFT_FAST:
    case A::ANIM_CLIMB_UP_RIGHT_FAST:
    case A::ANIM_CLIMB_LADDER_UP_LEFT:
    case A::ANIM_CLIMB_LADDER_UP_RIGHT:
        return Vector3(0.0f, 0.5f, 0.0f);
    case A::ANIM_CLIMB_DOWN_LEFT:
    case A::ANIM_CLIMB_DOWN_RIGHT:
    case A::ANIM_CLIMB_LADDER_DOWN_LEFT:
    case A::ANIM_CLIMB_LADDER_DOWN_RIGHT:
        return Vector3(0.0f, -0.5f, 0.0f);
    case A::ANIM_CLIMB_LEFT_FROM_LEFT:
    case A::ANIM_CLIMB_LEFT_FROM_RIGHT:
        return Vector3(-0.5f, 0.0f, 0.0f);
    case A::ANIM_CLIMB_RIGHT_FROM_LEFT:
    case A::ANIM_CLIMB_RIGHT_FROM_RIGHT:
        return Vector3(0.5f, 0.0f, 0.0f);
    case A::ANIM_CLIMB_SLIDE_DOWN_LEFT:
    case A::ANIM_CLIMB_SLIDE_DOWN_RIGHT:
    case A::ANIM_CLIMB_FALL:
        return Vector3(0.0f, -1.0f, 0.0f);
    case A::ANIM_CLIMB_IMPACT:
        return Vector3(0.0f, 0.0f, -0.3f);
    default:
        return Vector3::ZERO;
    }
}

inline AnimationFile::Content IceAxe()
{
    AnimationFile::Content content;
    content.sourceName = "PRP_Iceaxe02.max";
    AnimationFile::Skeleton skeleton;
    skeleton.name = "IceaxeSkeleton";
    AnimationFile::Bone handle;
    handle.name = "jHandle";
    handle.parent = -1;
    skeleton.bones.push_back(handle);
    content.skeletons = {skeleton};
    AnimationFile::Model model;
    model.name = "PRP_Iceaxe02";
    content.models = {model};
    return content;
}

// The player's figure and library, in place before the player is created.
class ClimberDisc
{
public:
    ClimberDisc()
    {
        AssetManager::Instance().Init();
        AnimationSystem::Instance().Init();
        disc.Put("Data/Common/Characters/PC/Meshes/dravin_model.gr2", PlayerFigure::Rig());
        std::string library = "<AnimationLibrary model=\"dravin_model\">\n";
        std::vector<int> ids = {PlayerAnimationController::ANIM_IDLE};
        for (int id = PlayerAnimationController::ANIM_CLIMB_START_BOTTOM;
             id <= PlayerAnimationController::ANIM_CLIMB_SLIDE_DOWN_RIGHT; ++id)
            ids.push_back(id);
        for (int id : ids)
        {
            const auto animation = static_cast<PlayerAnimationController::AnimationId>(id);
            const std::string name = PlayerAnimationController::GetAnimationName(animation);
            library += "<Animation name=\"" + name + "\" speed=\"1\" mode=\"2\" fileName=\"[CP]/Anims/" + name + "\"/>\n";
            disc.Put("Data/Common/Anims/" + name + ".gr2", PlayerFigure::StillClip(name, 1.0f, ClipMotion(animation)));
        }
        library += "</AnimationLibrary>\n";
        disc.Put("Data/Common/Characters/PC/Libraries/PC.xml", std::vector<uint8_t>(library.begin(), library.end()));
        disc.Put("Data/Common/Props/Meshes/PRP_Iceaxe02.gr2", IceAxe());
        DVDInit();
        Physics::Instance().Init();
    }
    ~ClimberDisc()
    {
        Physics::Instance().Exit();
        ExitAnimationSystem();
        Granny::Instance().UnloadAll();
        AssetManager::Instance().Exit();
        TimeInfo::Instance().Reset();
    }
    ClimberDisc(const ClimberDisc&) = delete;
    ClimberDisc& operator=(const ClimberDisc&) = delete;

    AnimationDisc disc;
};

// The floor (z up to the wall) and the wall of 1 m cells (each cell its own
// four corners, so that corners meet by position through different
// indices); a cell (column 0 at x = -3, row 0 at the floor) for which the
// predicate holds is a climb blocker.
inline ColbinMesh Wall(const std::function<bool(int column, int row)>& blocker = {})
{
    ColbinMesh mesh;
    mesh.AddFloor(-10.0f, -10.0f, 10.0f, WALL_Z, 0.0f, STONE);
    for (int row = 0; row < static_cast<int>(WALL_HEIGHT); ++row)
        for (int column = 0; column < static_cast<int>(2 * WALL_HALF_WIDTH); ++column)
        {
            const float x0 = -WALL_HALF_WIDTH + static_cast<float>(column);
            const float y0 = static_cast<float>(row);
            const uint8_t attribute = blocker && blocker(column, row) ? BLOCKER : STONE;
            const uint32_t a = mesh.AddVertex(x0, y0, WALL_Z);
            const uint32_t b = mesh.AddVertex(x0 + 1.0f, y0, WALL_Z);
            const uint32_t c = mesh.AddVertex(x0 + 1.0f, y0 + 1.0f, WALL_Z);
            const uint32_t d = mesh.AddVertex(x0, y0 + 1.0f, WALL_Z);
            for (int k = 0; k < 4; ++k)
                mesh.attributes.push_back(attribute);
            mesh.AddTriangle(a, c, b);
            mesh.AddTriangle(a, d, c);
        }
    return mesh;
}

// Two triangles over the four corners, in order around the quad.
inline void AddQuad(ColbinMesh& mesh, const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d)
{
    uint32_t index[4];
    const Vector3 corners[4] = {a, b, c, d};
    for (int i = 0; i < 4; ++i)
    {
        index[i] = mesh.AddVertex(corners[i].x, corners[i].y, corners[i].z);
        mesh.attributes.push_back(STONE);
    }
    mesh.AddTriangle(index[0], index[1], index[2]);
    mesh.AddTriangle(index[0], index[2], index[3]);
}

class ClimbFixture : protected ClimberDisc, public PlayerTest
{
protected:
    ClimbFixture()
    {
        player->OnParametersChanged();
        Hud::Instance().Init();
        ScreenFader::Instance().SetAlpha(1.0f);
        windBefore = CameraManager::Instance().cameraAffectedByWind;
        levelBefore = World::Instance().activeLevel;
        World::Instance().activeLevel = &level;
        TimeInfo::Instance().gameFrames = 0;
    }
    ~ClimbFixture() override
    {
        World::Instance().activeLevel = levelBefore;
        level.collisionMesh = nullptr;
        if (mesh)
            Physics::Instance().RemoveStaticTriangleMesh(mesh.get());
        mesh.reset();
        for (auto& other : others)
            Physics::Instance().RemoveStaticTriangleMesh(other.get());
        others.clear();
        ScreenFader::Instance().SetAlpha(1.0f);
        CameraManager::Instance().cameraAffectedByWind = windBefore;
        TimeInfo::Instance().gameFrames = 0;
        // The ice axe's lit technique is made once and kept by name.
        Technique::DestroyAllTechniques();
    }

    // The level's collision mesh.
    StaticTriangleMesh* UseLevelMesh(const ColbinMesh& source)
    {
        if (mesh)
            Physics::Instance().RemoveStaticTriangleMesh(mesh.get());
        const std::vector<uint8_t> file = BuildColbin(source);
        mesh = std::make_unique<StaticTriangleMesh>(file.data(), file.size(), "level.colbin");
        Physics::Instance().AddStaticTriangleMesh(mesh.get());
        level.collisionMesh = mesh.get();
        return mesh.get();
    }
    // Static geometry that is not the level's mesh.
    void AddOtherMesh(const ColbinMesh& source)
    {
        const std::vector<uint8_t> file = BuildColbin(source);
        others.push_back(std::make_unique<StaticTriangleMesh>(file.data(), file.size(), "other.colbin"));
        Physics::Instance().AddStaticTriangleMesh(others.back().get());
    }

    // The player at the point, facing along +Z (the wall).
    void Stand(const Vector3& at, float yaw = 0.0f)
    {
        player->ForcePosition(at);
        player->ForceAngleY(yaw);
        player->SetRotation(Quaternion(Vector3::Y_AXIS, yaw));
    }

    // A climb in front of the wall: the volume around the origin, the climb
    // centre at its foot, the target `targetHeight` up.
    void Place(ClimbTrigger& climb, float targetHeight = 4.0f)
    {
        climb.SetPosition(Vector3(0.0f, 0.0f, 0.5f));
        climb.SetScale(Vector3(2.0f, 2.0f, 2.0f));
        climb.SetName("wall climb");
        climb.startPosition = climb.GetPosition();
        climb.climbCenterPosition = Vector3(0.0f, 0.0f, 0.5f);
        climb.targetPosition = Vector3(0.0f, targetHeight, WALL_Z + 1.0f);
        climb.aabbPosition = Vector3(0.0f, 5.0f, WALL_Z);
        climb.aabbScale = Vector3(4.0f, 6.0f, 1.0f);
        climb.ComputeVertexNormals();
        climb.OnEvent(GameEvent(GameEvent::TYPE_INIT));
        // The machine's first update only settles it in idle.
        Frame(climb);
    }

    // One frame: the HUD, the player and his animations, the fader, the climb.
    void Frame(ClimbTrigger& climb, float dt = 0.1f)
    {
        ++TimeInfo::Instance().gameFrames;
        controllers.Read(dt);
        Hud::Instance().Update(dt);
        player->Update(dt);
        AnimationSystem::Instance().Update(dt);
        ScreenFader::Instance().Update(dt);
        climb.Update(dt);
    }
    void Frames(ClimbTrigger& climb, int count, float dt = 0.1f)
    {
        for (int i = 0; i < count; ++i)
            Frame(climb, dt);
    }
    // A finish sync point of the player's model, as the animation system sends it.
    void Sync(const char* parameter, AnimationSyncPoint::Type type = AnimationSyncPoint::ASPT_FINISH_SPECIAL_ANIMATION)
    {
        AnimationSyncPoint point(type, 0.0f, parameter);
        AnimationSyncPointInfo info;
        info.model = player->GetModel();
        AnimationSystem::Instance().NotifySyncListeners(&point, &info);
    }
    // The stick and the strokes (the controllers' accelerations along Y) hold
    // until changed; they are read at once, for the climb's own input update too.
    void Stick(float x, float y)
    {
        controllers.Stick(x, y);
        controllers.Read(0.0f);
    }
    void Strokes(float remote, float nunchuk)
    {
        controllers.Remote(0.0f, remote, 0.0f);
        controllers.Nunchuk(0.0f, nunchuk, 0.0f);
        controllers.Read(0.0f);
    }
    // A pressed in the next frame.
    void TapA() { controllers.TapA(); }
    PlayerAnimationController::AnimationId Playing() const
    {
        return player->animationController->GetCurrentStartAnimation();
    }

    MinigameInput::WiiControllers controllers;
    Level level;
    std::unique_ptr<StaticTriangleMesh> mesh;
    std::vector<std::unique_ptr<StaticTriangleMesh>> others;
    Level* levelBefore = nullptr;
    bool windBefore = false;
};

} // namespace ClimbTest
