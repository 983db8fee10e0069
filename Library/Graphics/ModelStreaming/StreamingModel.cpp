#include "Library/Graphics/ModelStreaming/StreamingModel.h"

#include "Library/Graphics/3d/AttributeStream.h"
#include "Library/Graphics/BaseMaterial.h"
#include "Library/Graphics/ModelStreaming/StreamingModelManager.h"
#include "Library/Math/Ray.h"
#include "Library/Math/TriangleTreeCallback.h"

StreamingMesh::~StreamingMesh()
{
    ClearBatches();
    for (AttributeStream* stream : batchStreams)
        stream->RemoveReference();
}

StreamingModel::~StreamingModel()
{
    StreamingModelManager::Instance().Forget(this);
    for (StreamingPartModel* part : partModels)
        delete part;
    FreeData();
}

void StreamingModel::FreeData()
{
    for (StreamingModel* child : children)
        delete child;
    children.clear();
    for (StreamingMesh* mesh : meshes)
        delete mesh;
    meshes.clear();
    if (ownsMaterials)
    {
        for (BaseMaterial* material : materials)
            delete material;
    }
    materials.clear();
    streamDataOffsets.clear();
}

void StreamingModel::GetMeshes(StreamingMesh** array, unsigned& count, unsigned capacity) const
{
    for (StreamingMesh* mesh : meshes)
    {
        if (count >= capacity)
            return;
        array[count++] = mesh;
    }
    for (const StreamingModel* child : children)
        child->GetMeshes(array, count, capacity);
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
