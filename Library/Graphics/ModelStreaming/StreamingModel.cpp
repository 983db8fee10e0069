#include "Library/Graphics/ModelStreaming/StreamingModel.h"

#include "Library/Graphics/ModelStreaming/StreamingModelManager.h"
#include "Library/Math/Ray.h"
#include "Library/Math/TriangleTreeCallback.h"

StreamingModel::~StreamingModel()
{
    StreamingModelManager::Instance().Forget(this);
    for (StreamingPartModel* part : partModels)
        delete part;
    for (StreamingMesh* mesh : meshes)
        delete mesh;
}

void StreamingModel::GetMeshes(StreamingMesh** array, unsigned& count, unsigned capacity) const
{
    count = 0;
    for (StreamingMesh* mesh : meshes)
    {
        if (count >= capacity)
            break;
        array[count++] = mesh;
    }
}

void StreamingModel::GetTrianglesInBox(const AABB& box, TriangleTreeCallback* callback)
{
    if (callback == nullptr)
        return;
    for (Triangle& t : triangles)
        if (box.Intersects(t[0], t[1], t[2]) && !callback->ProcessTriangle(&t[0], &t[1], &t[2]))
            return;
}

void StreamingModel::GetTrianglesIntersectingRay(const Ray& ray, TriangleTreeCallback* callback)
{
    AABB box;
    Vector3 start;
    Vector3 end;
    ray.ToPoints(start, end);
    box.AddVertex(start);
    box.AddVertex(end);
    GetTrianglesInBox(box, callback);
}
