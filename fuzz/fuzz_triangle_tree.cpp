// Triangle-tree blobs come from data files: setting and querying any bytes
// must neither crash nor read outside the blob or the vertex array.
#include "Library/Math/AABB.h"
#include "Library/Math/Ray.h"
#include "Library/Math/TriangleTree.h"
#include "Library/Math/TriangleTreeCallback.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

class CountingCallback : public TriangleTreeCallback
{
public:
    bool ProcessTriangle(Vector3* a, Vector3* b, Vector3* c) override
    {
        // One coordinate is read through each of the three pointers, so a corner lying outside the
        // vertex array is really touched here and not merely handed over.
        sum += a->x + b->y + c->z;
        // False from the 10000th triangle on. The count is not reset between the box query and the
        // ray query, so the two share one budget.
        return ++count < 10000;
    }
    int count = 0;
    float sum = 0.0f;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<Vector3> vertices(64);
    for (size_t i = 0; i < vertices.size(); ++i)
        vertices[i] = Vector3(static_cast<float>(i), static_cast<float>(i % 7), static_cast<float>(i % 5));

    std::vector<unsigned char> blob(data, data + size);
    TriangleTree tree;
    // Queries run just on blobs that SetData accepts. Both vectors are declared before the tree
    // and so outlive it.
    if (tree.SetData(blob.data(), static_cast<unsigned int>(blob.size()), vertices.data(),
                     static_cast<unsigned int>(vertices.size())))
    {
        CountingCallback callback;
        tree.ProcessTriangles(&callback, AABB(Vector3(-100, -100, -100), Vector3(100, 100, 100)));
        tree.ProcessTriangles(&callback, Ray(Vector3(-50, 1, 1), Vector3(1, 0.01f, 0.02f), 200.0f, true));
    }
    return 0;
}
