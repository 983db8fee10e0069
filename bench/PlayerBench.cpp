// One frame of the player walking on the demo disc's figure (the rig, the
// outfit-25 skin and the library "PC" as the game loads them) over a flat
// collision floor, the stick held forward under a fixed level camera: the
// element's update (states, controls, the character controller, the
// animation controller and the model), the animation system's step, and the
// skinning of the mesh. The reference is the frame's budget at 30 frames a
// second. (The disc is the one built beside the benchmark executable.)

#include "Game/Physics/Physics.h"
#include "Game/Physics/StaticTriangleMesh.h"
#include "Game/Player/Player.h"
#include "Game/Player/States/PlayerBaseState.h"
#include "Library/AnimationSystem/AnimationSystem.h"
#include "Library/Graphics/Camera/Camera.h"
#include "Library/Graphics/Camera/CameraManager.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Input/InputController.h"
#include "Library/Input/InputMapper.h"
#include "tools/Builders/ColbinWriter.h"

#include "bench/BenchSupport.h"
#include "bench/DemoFigures.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <vector>

namespace
{

constexpr float STEP = 1.0f / 30.0f;

// The stick held straight forward.
class ForwardStick : public InputMapper
{
public:
    const char* GetClassName() const override { return "ForwardStick"; }
    bool StartInput(const char*) override { return false; }
    bool StopInput(const char*) override { return false; }
    float ReadInput(int action, int) override { return action == PlayerBaseState::ACTION_STICK_Y ? 1.0f : 0.0f; }
    void Update(float) override {}
};

class WalkingPlayer : public DemoFigures
{
public:
    WalkingPlayer()
    {
        Physics::Instance().Init();

        // A floor 400 units across at height 0: minutes of walking.
        ColbinMesh floor;
        floor.AddTriangle(floor.AddVertex(-200, 0, -200), floor.AddVertex(-200, 0, 200), floor.AddVertex(200, 0, 200));
        floor.AddTriangle(0, 2, floor.AddVertex(200, 0, -200));
        floor.attributes.assign(floor.VertexCount(), 224);
        floor.models.push_back({"Floor", 0, 1});
        floorFile = BuildColbin(floor);
        floorMesh = std::make_unique<StaticTriangleMesh>(floorFile.data(), floorFile.size(), "floor.colbin");
        if (floorMesh->IsLoaded())
            Physics::Instance().AddStaticTriangleMesh(floorMesh.get());

        // Behind the start: the stick steers away from a level camera.
        camera.position = Vector3(0.0f, 2.0f, -180.0f);
        camera.direction = Vector3::Z_AXIS;
        CameraManager::Instance().AddCamera(&camera, "LevelCamera");
        CameraManager::Instance().PushCameraAndSetActive(&camera, false, 0.0f, 10, 360.0f);
        InputController& input = InputController::Instance();
        input.RegisterInputMapper(&stick);
        input.enabled = true;

        player = Player::CreatePlayer();
        player->parameters.InitCharacterController(*player->characterController, Vector3::ZERO);
        player->OnLevelInit(1);
        player->SetPosition(Vector3(0.0f, 0.5f, START_Z));
        player->SetToLevelStart();
    }
    ~WalkingPlayer()
    {
        delete player;
        InputController& input = InputController::Instance();
        input.UnregisterInputMapper(&stick);
        input.enabled = false;
        CameraManager::Instance().RemoveCamera(&camera);
        CameraManager::Instance().Reset();
        if (floorMesh->IsLoaded())
            Physics::Instance().RemoveStaticTriangleMesh(floorMesh.get());
        floorMesh.reset();
        Physics::Instance().Exit();
    }
    WalkingPlayer(const WalkingPlayer&) = delete;
    WalkingPlayer& operator=(const WalkingPlayer&) = delete;

    // The figure with its skin, standing on the floor.
    bool IsReady() const
    {
        GrannyModel* model = player->GetModel();
        return model != nullptr && !model->GetRenderOrder().empty() && player->characterController->IsOnGround();
    }
    void Frame()
    {
        const float before = player->GetPosition().z;
        player->Update(STEP);
        AnimationSystem::Instance().Update(STEP);
        player->GetModel()->DeformMeshes();
        const Vector3 at = player->GetPosition();
        walked += at.z - before;
        // Back to the start before the floor's edge: every frame a walking one.
        if (at.z > FLOOR_END)
            player->ForcePosition(Vector3(at.x, at.y, START_Z));
    }

    static constexpr float START_Z = -150.0f;
    static constexpr float FLOOR_END = 150.0f;
    float walked = 0.0f;

    Player* player = nullptr;

private:
    std::vector<uint8_t> floorFile;
    std::unique_ptr<StaticTriangleMesh> floorMesh;
    Camera camera;
    ForwardStick stick;
};

void PlayerWalkingFrame(benchmark::State& state)
{
    const std::string disc = BenchDemoDisc();
    if (disc.empty() || !std::filesystem::is_directory(disc + "/common/Characters/PC"))
    {
        state.SkipWithError("no demo disc beside the benchmarks or in the working folder");
        return;
    }
    // Their own cameras and names are made on first use and stay.
    CameraManager::Instance();
    InputController::Instance();
    BenchMemory memory(BenchMemory::HOST);
    WalkingPlayer walking;
    if (!walking.IsReady())
    {
        state.SkipWithError("the demo figure did not load or found no floor");
        return;
    }
    // Past the start into the walk cycle.
    for (int frame = 0; frame < 30; ++frame)
        walking.Frame();
    const float before = walking.walked;
    RunAgainstBudget(state, STEP, [&] { walking.Frame(); });
    state.counters["walked_m"] = walking.walked - before;
}

} // namespace

BENCHMARK(PlayerWalkingFrame)->UseManualTime()->Unit(benchmark::kMicrosecond);
