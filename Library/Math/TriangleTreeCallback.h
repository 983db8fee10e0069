#pragma once
// Receives the candidate triangles of a triangle-tree query.

class Vector3;

class TriangleTreeCallback
{
public:
    virtual ~TriangleTreeCallback() = default;
    // The three corner positions; true to go on, false to end the query.
    virtual bool ProcessTriangle(Vector3* a, Vector3* b, Vector3* c) = 0;
};
