#pragma once
// The collision world for a test: built in SetUp, torn down in TearDown, with
// the objects, shapes and meshes a test makes removed and deleted after it.

#include "Game/Physics/CollisionObject.h"
#include "Game/Physics/Physics.h"
#include "Game/Physics/StaticTriangleMesh.h"
#include "tools/Builders/ColbinWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace PhysicsTest
{

// An upright wall across the Z axis at z, 10 wide, from bottom to top, facing -Z.
inline ColbinMesh WallAcrossZ(float z, float bottom = -5.0f, float top = 8.0f)
{
    ColbinMesh mesh;
    const uint32_t a = mesh.AddVertex(-5, bottom, z);
    const uint32_t b = mesh.AddVertex(5, bottom, z);
    const uint32_t c = mesh.AddVertex(5, top, z);
    const uint32_t d = mesh.AddVertex(-5, top, z);
    mesh.AddTriangle(a, c, b);
    mesh.AddTriangle(a, d, c);
    return mesh;
}

class WorldFixture : public ::testing::Test
{
protected:
    void SetUp() override { Physics::Instance().Init(); }

    void TearDown() override
    {
        Physics& physics = Physics::Instance();
        for (const std::unique_ptr<StaticTriangleMesh>& mesh : meshes)
            physics.RemoveStaticTriangleMesh(mesh.get());
        for (const std::unique_ptr<CollisionObject>& object : objects)
            physics.RemoveCollisionObject(object.get());
        meshes.clear();
        objects.clear();
        shapes.clear();
        physics.Exit();
    }

    StaticTriangleMesh* AddMesh(const ColbinMesh& source, const ColbinFaults& faults = {})
    {
        const std::vector<uint8_t> file = BuildColbin(source, faults);
        meshes.push_back(std::make_unique<StaticTriangleMesh>(file.data(), file.size(), "test.colbin"));
        if (meshes.back()->IsLoaded())
            Physics::Instance().AddStaticTriangleMesh(meshes.back().get());
        return meshes.back().get();
    }

    CollisionObject* AddBox(const Vector3& position, const Vector3& halfExtents, int category = 1)
    {
        shapes.emplace_back(PhysicsUtil::CreateCollisionShapeBox(halfExtents));
        objects.emplace_back(PhysicsUtil::CreateCollisionObject(shapes.back().get()));
        objects.back()->SetPosition(position);
        Physics::Instance().AddCollisionObject(objects.back().get(), false);
        objects.back()->SetCollisionFilter(category);
        return objects.back().get();
    }

    // A kinematic capsule standing with its centre at the position; height is
    // the cylinder part.
    CollisionObject* AddCapsule(const Vector3& centre, float radius, float height, float margin = 0.0f)
    {
        shapes.emplace_back(PhysicsUtil::CreateCollisionShapeCapsule(radius, height));
        shapes.back()->SetMargin(margin);
        objects.push_back(std::make_unique<CollisionObject>(shapes.back().get(), false, true));
        objects.back()->SetPosition(centre);
        Physics::Instance().AddCollisionObject(objects.back().get(), false);
        return objects.back().get();
    }

    std::vector<std::unique_ptr<CollisionShape>> shapes;
    std::vector<std::unique_ptr<CollisionObject>> objects;
    std::vector<std::unique_ptr<StaticTriangleMesh>> meshes;
};

} // namespace PhysicsTest
