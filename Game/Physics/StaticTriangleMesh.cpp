#include "Game/Physics/StaticTriangleMesh.h"

StaticTriangleMesh::StaticTriangleMesh(const char* path_) : path(path_) {}

const StaticTriangleMesh::ModelInfo* StaticTriangleMesh::GetModelInfo(unsigned long triangle) const
{
    for (const ModelInfo& model : models)
        if (triangle >= model.firstTriangle && triangle - model.firstTriangle < model.triangleCount)
            return &model;
    return nullptr;
}

bool StaticTriangleMesh::GetCollisionAttributeBytes(unsigned long triangle, unsigned char& a,
                                                    unsigned char& b, unsigned char& c) const
{
    if (GetModelInfo(triangle) == nullptr)
        return false;
    // The stand-in triangles carry no attributes.
    a = b = c = 0;
    return true;
}

unsigned long StaticTriangleMesh::AddModel(const char* name, unsigned long triangleCount)
{
    ModelInfo model;
    model.name = name;
    model.firstTriangle = models.empty() ? 0 : models.back().firstTriangle + models.back().triangleCount;
    model.triangleCount = triangleCount;
    models.push_back(model);
    return model.firstTriangle;
}
