// The level's visibility file ("level.pvs") is outside input: any bytes must
// be refused or taken without reading past the buffer, and the sets read
// must answer every question without crashing or looping.
#include "Game/PVS/PVS.h"
#include "Library/Debug/Debug.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace
{

void Quiet(ReportLevel, const char*, void*) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetReportSink(&Quiet, nullptr);
    // An exact-size copy, so that a read past the end is caught.
    std::vector<unsigned char> bytes(data, data + size);
    PVS* pvs = new PVS();
    pvs->OnDataLoaded(bytes.empty() ? nullptr : bytes.data(), static_cast<unsigned>(bytes.size()));

    // Ids of the file are small in the seeds; any id answers, known or not.
    const unsigned count = 64;
    std::vector<unsigned> load;
    std::vector<unsigned> unload;
    std::vector<const char*> portals;
    for (unsigned id = 0; id < count; ++id)
    {
        const char* name = pvs->GetNameFromId(id);
        std::vector<unsigned> preload;
        pvs->GetPreloadSet(name, preload);
        for (unsigned target : preload)
        {
            pvs->IsVisible(name, target);
            pvs->GetPortals(name, target, portals);
        }
        pvs->GetDifference(pvs->GetNameFromId(id + 1), name, load, unload);
        load.clear();
        unload.clear();
        portals.clear();
    }
    pvs->GetID("a name no file has");
    pvs->RemoveReference();
    SetReportSink(nullptr, nullptr);
    return 0;
}
