#pragma once
// Counts the triangles a tree query visits and lets the query go on.

#include "Library/Math/TriangleTreeCallback.h"

class TriangleCounter : public TriangleTreeCallback
{
public:
    bool ProcessTriangle(Vector3*, Vector3*, Vector3*) override
    {
        ++count;
        return true;
    }
    int count = 0;
};
