#pragma once
// The level's collision mesh, made from a binary collision file ("colbin").
// Least form until physics is built: it keeps its path and a list of
// collision models (name and triangle range) that the stand-in ray casts of
// tests report hits on; the file itself is not read yet.

#include "Library/Util/String.h"

#include <vector>

class StaticTriangleMesh
{
public:
    struct ModelInfo
    {
        String name;
        unsigned long firstTriangle = 0;
        unsigned long triangleCount = 0;
    };

    explicit StaticTriangleMesh(const char* path);

    // The model that holds the triangle, or null.
    const ModelInfo* GetModelInfo(unsigned long triangle) const;
    // False for a triangle the mesh does not have.
    bool GetCollisionAttributeBytes(unsigned long triangle, unsigned char& a, unsigned char& b,
                                    unsigned char& c) const;

    unsigned GetModelCount() const { return static_cast<unsigned>(models.size()); }
    const ModelInfo& GetModel(unsigned index) const { return models[index]; }
    const String& GetPath() const { return path; }

    // Host addition (stand-in data): appends a model of the given number of
    // triangles after the last one; returns its first triangle.
    unsigned long AddModel(const char* name, unsigned long triangleCount);

private:
    String path;
    std::vector<ModelInfo> models;
};
