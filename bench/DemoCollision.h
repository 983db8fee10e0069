#pragma once
// The demo level's collision in the collision world, built from its geometry
// source as the demo data are. The demo's walls carry no ground; here every
// surface gets the floor's ground, so that every hit goes through the whole
// of a test that asks for ground.

#include "Game/Physics/Physics.h"
#include "Game/Physics/StaticTriangleMesh.h"
#include "Library/Debug/Debug.h"
#include "tools/Builders/ColbinWriter.h"
#include "tools/Builders/LevelGeometryText.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

struct DemoCollision
{
    static constexpr uint8_t STONE = 224;

    DemoCollision()
    {
        SetReportSink(&Quiet, nullptr);
        Physics::Instance().Init();
        const std::string path = std::string(ZAV_DEMO_SOURCES) + "/geometry/Level001.txt";
        std::ifstream in(path, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        LevelGeometry level;
        std::vector<std::string> errors;
        if (!ParseLevelGeometryText(text, path, level, errors))
            return;
        for (LevelGeometry::Sector& sector : level.sectors)
            for (LevelGeometry::Quad& quad : sector.quads)
                quad.ground = STONE;
        const std::vector<uint8_t> file = BuildColbin(BuildLevelCollision(level));
        mesh = std::make_unique<StaticTriangleMesh>(file.data(), file.size(), "level.colbin");
        if (mesh->IsLoaded())
            Physics::Instance().AddStaticTriangleMesh(mesh.get());
        else
            mesh.reset();
    }
    ~DemoCollision()
    {
        if (mesh)
            Physics::Instance().RemoveStaticTriangleMesh(mesh.get());
        Physics::Instance().Exit();
        SetReportSink(nullptr, nullptr);
    }
    DemoCollision(const DemoCollision&) = delete;
    DemoCollision& operator=(const DemoCollision&) = delete;

    static void Quiet(ReportLevel, const char*, void*) {}

    std::unique_ptr<StaticTriangleMesh> mesh;
};
