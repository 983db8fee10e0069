// The level's props each frame: 2,000 model elements, half streamed by
// distance from the sector indicator (which walks across them, so props
// enter and leave their radius; their model files are missing, so each
// failed load holds until the indicator has left), all blocking, their boxes
// joining and leaving the collision world around a walking player. Counter
// "ratio": the update of all of them as a share of a 1/30 s frame.

#include "Game/GameElements/ModelElement.h"
#include "Game/Physics/Physics.h"
#include "Game/Player/Player.h"
#include "Game/World/Level.h"
#include "Game/World/World.h"
#include "Library/Debug/Debug.h"

#include "bench/BenchSupport.h"

#include <memory>
#include <vector>

namespace
{

constexpr int kProps = 2000;
constexpr float kPropSpacing = 4.0f;
constexpr double kPropFrame = 1.0 / 30.0;

void QuietPropReports(ReportLevel, const char*, void*) {}

class PropField
{
public:
    PropField()
    {
        SetReportSink(&QuietPropReports, nullptr);
        Physics::Instance().Init();
        World::Instance().activeLevel = &level;
        player = Player::CreatePlayer();
        for (int i = 0; i < kProps; ++i)
        {
            auto prop = std::make_unique<ModelElement>();
            prop->SetPosition(Vector3(static_cast<float>(i % 50) * kPropSpacing, 0.0f,
                                      static_cast<float>(i / 50) * kPropSpacing));
            prop->loadingType = i % 2 == 0 ? ModelElement::LOADING_BY_DISTANCE : ModelElement::LOADING_WITH_SECTOR;
            if (i % 2 == 0)
                prop->modelName = "<CP>/Props/Missing.gmdl";
            prop->parameters.SetValue(ModelElement::PARAM_BLOCKING, true);
            prop->Create();
            props.push_back(std::move(prop));
        }
    }
    ~PropField()
    {
        props.clear();
        delete player;
        World::Instance().activeLevel = nullptr;
        Physics::Instance().Exit();
        SetReportSink(nullptr, nullptr);
    }

    void Frame()
    {
        step = (step + 1) % 400;
        const Vector3 at(static_cast<float>(step % 200), 0.0f, static_cast<float>(step / 2));
        level.sectorIndicator = at;
        player->SetPosition(at);
        for (const std::unique_ptr<ModelElement>& prop : props)
            prop->Update(kPropFrame);
    }

    Level level;
    Player* player = nullptr;
    std::vector<std::unique_ptr<ModelElement>> props;
    int step = 0;
};

void BM_ModelElements_Update_vs_Frame(benchmark::State& state)
{
    BenchMemory memory(BenchMemory::HOST);
    PropField field;
    RunAgainstBudget(state, kPropFrame, [&] { field.Frame(); });
}

} // namespace

BENCHMARK(BM_ModelElements_Update_vs_Frame)->UseManualTime()->Unit(benchmark::kMicrosecond);
