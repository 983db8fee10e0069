// The level collision file is outside input: any bytes are refused or loaded
// without reading past the buffer; a loaded mesh (its tree used in place or
// rebuilt) answers rays and triangle queries without crashing.
#include "Game/Physics/Physics.h"
#include "Game/Physics/StaticTriangleMesh.h"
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
    Physics& physics = Physics::Instance();
    physics.Init();
    // An exact-size copy, so that a read past the end is caught.
    std::vector<unsigned char> bytes(data, data + size);
    StaticTriangleMesh mesh(bytes.data(), bytes.size(), "fuzz.colbin");
    if (mesh.IsLoaded())
    {
        physics.AddStaticTriangleMesh(&mesh);
        RaycastResult hit;
        physics.FindFirstIntersection(Vector3(0, 50, 0), Vector3(0, -50, 0), hit, Physics::COLLISION_FILTER_STATIC);
        std::vector<RaycastResult> hits;
        physics.FindAllIntersections(Vector3(-50, 1, -50), Vector3(50, 1, 50), hits, true,
                                     Physics::COLLISION_FILTER_UNSPECIFIED);
        for (unsigned long t = 0; t < 4; ++t)
        {
            unsigned char a, b, c;
            mesh.GetCollisionAttributeBytes(t, a, b, c);
            mesh.GetModelInfo(t);
            mesh.GetTriangleNormal(t);
        }
        physics.RemoveStaticTriangleMesh(&mesh);
    }
    SetReportSink(nullptr, nullptr);
    return 0;
}
