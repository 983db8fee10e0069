// The sound engine's frame: SoundEngine::Update over 200 caller-owned events
// (spheres, cylinders, rectangles, half spheres and logarithmic events, half
// of them near enough to be real: 133 owned directly, 64 by sound elements, 3 by
// the music player and both ambience slots) plus the updates of 20 preload
// modules, the music and ambience players and the 64 elements.
// Against it, in the same run (first, in a world of its own: the kit has one
// system), the same 200 events driven by direct kit calls, as a user without
// the engine would write them: the near half kept
// as started instances whose position and volume are set each frame, the far
// half left alone. Counter: heap allocations per steady frame (the engine's
// queues are reserved, so there should be none).

#include "Console/DVD/DVD.h"
#include "Console/Kits/Sound/SoundKit.h"
#include "Console/OS/OS.h"
#include "Game/Sound/AmbiencePlayer.h"
#include "Library/GameElements/SoundElement.h"
#include "Library/Sound/MusicPlayer.h"
#include "Library/Sound/SoundEngine.h"
#include "Library/Sound/SoundEvent.h"
#include "Library/Sound/SoundPreloadModule.h"
#include "bench/BenchSupport.h"
#include "tools/Builders/SoundProjectWriter.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace
{
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};
} // namespace

void BenchCountAllocations(bool on)
{
    g_counting = on;
}

long BenchAllocationCount()
{
    return g_allocations.load();
}

// Counts the executable's allocations while a sound benchmark measures (one
// relaxed load otherwise; the system allocator does the work). The
// replacements pair malloc with free, which g++ cannot see through.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size)
{
    if (g_counting.load(std::memory_order_relaxed))
        g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    if (g_counting.load(std::memory_order_relaxed))
        g_allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept
{
    return operator new(size, tag);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
#pragma GCC diagnostic pop

namespace
{

constexpr int kEvents = 200;
constexpr int kModules = 20;
constexpr int kElements = 64;
constexpr int kMusicId = 1000;
// The engine holds at most 256 caller-owned events: the frame's 200 are the
// players' three, the elements' 64 and the rest owned directly.
constexpr int kCallerEvents = kEvents - kElements - 3;
constexpr float kFrame = 1.0f / 30.0f;

Vector3 EventPosition(int i)
{
    // Even events 5 units away (inside every activation shape), odd ones 200.
    const float distance = (i % 2 == 0) ? 5.0f : 200.0f;
    return Vector3(distance, 0.0f, 0.0f);
}

// A disc with a project of kEvents looping 3D events in 20 groups.
class SoundBenchWorld
{
public:
    SoundBenchWorld()
    {
        folder = std::filesystem::temp_directory_path() / ("zav-sound-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder / "wii/Sfx/projects");
        SoundProjectDesc desc;
        desc.AddCategory("sfx");
        for (int g = 0; g < kModules; ++g)
            desc.AddGroup("Group" + std::to_string(g), 0xFFFFFFFFu, 1024);
        for (int i = 0; i < kEvents; ++i)
        {
            SoundProjectDesc::Event e;
            e.name = "event" + std::to_string(i);
            e.id = static_cast<uint32_t>(100 + i);
            e.group = static_cast<uint32_t>(i % kModules);
            e.category = 1;
            e.linearRolloff = i % 5 != 4;
            e.loop = true;
            e.duration = 0.0f;
            e.instanceLimit = 2;
            desc.AddEvent(e);
        }
        for (int i = 0; i < kElements; ++i)
        {
            SoundProjectDesc::Event e;
            e.name = "element" + std::to_string(i);
            e.id = static_cast<uint32_t>(500 + i);
            e.group = static_cast<uint32_t>(i % kModules);
            e.category = 1;
            e.loop = true;
            e.duration = 0.0f;
            desc.AddEvent(e);
        }
        const uint32_t music = desc.AddGroup("music", 0xFFFFFFFFu, 0);
        const uint32_t ambience = desc.AddGroup("ambience", 0xFFFFFFFFu, 0);
        int id = kMusicId;
        for (const auto& [name, group] :
             {std::pair{"theme", music}, std::pair{"wind", ambience}, std::pair{"drone", ambience}})
        {
            SoundProjectDesc::Event e;
            e.name = name;
            e.id = static_cast<uint32_t>(id++);
            e.group = group;
            e.category = 1;
            e.is3D = false;
            e.loop = true;
            e.duration = 0.0f;
            desc.AddEvent(e);
        }
        const std::vector<uint8_t> bytes = WriteSoundProject(desc);
        std::ofstream(folder / "wii/Sfx/projects/ZAV_01.fev", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        DVDSetRoot(folder.string().c_str());
        OSSetVirtualClock(true);
        engine.AllocMemoryBlockForFmod();
        engine.Init(false, 0);
        engine.AddSoundProject("ZAV_01.fev", false);
        engine.SetListenerPosition(Vector3::ZERO);
        engine.SetListenerRotation(Vector3(0, 0, 1));
    }
    ~SoundBenchWorld()
    {
        MusicPlayer::Instance().Reset();
        AmbiencePlayer::Instance().OnLevelExit();
        engine.Exit(true);
        engine.FreeMemoryBlockForFmod();
        OSSetVirtualClock(false);
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    void Frame()
    {
        OSAdvanceVirtualClock(OSSecondsToTicks(kFrame));
        engine.Update(kFrame);
    }

    SoundEngine& engine = SoundEngine::Instance();
    std::filesystem::path folder;
};

// The reference: a plain frame of direct kit calls on half of the events
// (update, then per event its state, position and volume). The kit has one
// system, so the reference runs first, in a world of its own, and its median
// frame time is what each of the engine's frames is compared with.
double DirectKitCallsMedianSeconds()
{
    SoundBenchWorld world;
    EventSystem* system = world.engine.eventSystem;
    struct Direct
    {
        Event* instance = nullptr;
        FMOD_VECTOR position;
    };
    std::vector<Direct> events(kEvents);
    for (int i = 0; i < kEvents; ++i)
    {
        const Vector3 p = EventPosition(i);
        events[static_cast<size_t>(i)].position = FMOD_VECTOR{p.x, p.y, p.z};
        if (i % 2 == 0 && system->getEventBySystemID(static_cast<unsigned>(100 + i), FMOD_EVENT_NONBLOCKING,
                                                     &events[static_cast<size_t>(i)].instance) == FMOD_OK)
            events[static_cast<size_t>(i)].instance->start();
    }
    const auto frame = [&]
    {
        OSAdvanceVirtualClock(OSSecondsToTicks(kFrame));
        system->update();
        for (Direct& d : events)
        {
            if (!d.instance)
                continue;
            FMOD_EVENT_STATE s = 0;
            d.instance->getState(&s);
            d.instance->set3DAttributes(&d.position, nullptr);
            d.instance->setVolume(1.0f);
        }
    };
    for (int i = 0; i < 10; ++i)
        frame();
    std::vector<double> seconds;
    for (int i = 0; i < 64; ++i)
    {
        const auto start = std::chrono::steady_clock::now();
        frame();
        seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::nth_element(seconds.begin(), seconds.begin() + seconds.size() / 2, seconds.end());
    return seconds[seconds.size() / 2];
}

void BM_SoundEngineUpdate_vs_DirectKitCalls(benchmark::State& state)
{
    BenchMemory memory(BenchMemory::HOST);
    const double referenceSeconds = DirectKitCallsMedianSeconds();
    SoundBenchWorld world;
    std::vector<SoundEvent*> events;
    for (int i = 0; i < kCallerEvents; ++i)
    {
        SoundEvent* event = world.engine.CreateEvent(100 + i, false);
        event->shape = static_cast<SoundEvent::RolloffShape>(i % 4);
        if (event->shape == SoundEvent::SHAPE_RECTANGULAR)
            event->SetRectangleRolloff(10.0f, 10.0f, 4.0f, 0.8f, 0.8f);
        event->cylinderHeight = 4.0f;
        event->SetPosition(EventPosition(i) + Vector3(0.0f, -1.0f, 0.0f));
        event->SetRotation(Quaternion(Vector3::Y_AXIS, -1.5707963f)); // half spheres face the listener
        event->Play();
        events.push_back(event);
    }
    std::vector<std::unique_ptr<SoundPreloadModule>> modules;
    for (int m = 0; m < kModules; ++m)
    {
        auto module = std::make_unique<SoundPreloadModule>();
        module->AddPreloadGroup(String::Create("ZAV_01/Group%d", m));
        module->SetPosition(Vector3(m % 2 == 0 ? 5.0f : 100.0f, 0.0f, 0.0f));
        modules.push_back(std::move(module));
    }
    MusicPlayer& music = MusicPlayer::Instance();
    AmbiencePlayer& ambience = AmbiencePlayer::Instance();
    music.Init();
    ambience.Init();
    music.Switch(kMusicId, 0.5f, 0.0f, false);
    ambience.SetAndCrossfadeAmbience(AmbiencePlayer::AMBIENCE_SLOT_0, "ZAV_01/ambience/wind", 0.0f, false);
    ambience.SetAndCrossfadeAmbience(AmbiencePlayer::AMBIENCE_SLOT_1, "ZAV_01/ambience/drone", 0.0f, false);
    std::vector<std::unique_ptr<SoundElement3D>> elements;
    for (int i = 0; i < kElements; ++i)
    {
        auto element = std::make_unique<SoundElement3D>();
        element->eventName = String::Create("ZAV_01/Group%d/element%d", i % kModules, i);
        element->SetPosition(EventPosition(i));
        element->Reset();
        elements.push_back(std::move(element));
    }
    auto frame = [&]()
    {
        world.Frame();
        music.Update(kFrame);
        ambience.Update(kFrame);
        for (auto& module : modules)
            module->Update(kFrame);
        for (auto& element : elements)
            element->Update(kFrame);
    };
    for (int i = 0; i < 30; ++i) // steady: real events loaded and started, the music faded in
        frame();
    int real = 0;
    for (const SoundEvent* event : events)
        real += event->IsReal() ? 1 : 0;

    const long before = g_allocations.load();
    g_counting = true;
    RunAgainstBudget(state, referenceSeconds, frame);
    g_counting = false;
    state.counters["allocs_per_frame"] =
        static_cast<double>(g_allocations.load() - before) / static_cast<double>(state.iterations());
    state.counters["real_events"] = real;
    state.counters["music_playing"] = music.GetMusicEvent() != nullptr ? 1 : 0;
    elements.clear();
    for (auto& module : modules)
        module.reset();
    for (SoundEvent*& event : events)
        world.engine.ReleaseEvent(event);
}
BENCHMARK_PAIR(BM_SoundEngineUpdate_vs_DirectKitCalls);

} // namespace
