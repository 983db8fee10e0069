#pragma once
// The draws of the streamed world models, collected while the world renders
// and drawn at fixed points of the frame: opaque draws grouped by technique
// key and sorted front to back, transparent ones back to front, and the two
// levels of a model being cross-faded as a pair. It also carries the
// overrides a model element applies to what it queues (alpha, lighting
// colour, techniques off) and the level's depth-bias factor.
//
// Add, Flush, Remove and OnDestroy hold the queue's lock for their whole run,
// so a model or material may go away on another thread meanwhile.

#include "Library/Base/Singleton.h"
#include "Library/Graphics/3d/Mesh.h"
#include "Library/Graphics/BaseMaterial.h"
#include "Library/Math/Matrix4.h"
#include "Library/Math/Vector3.h"
#include "Library/Memory/MemoryPool.h"
#include "Library/Threads/CriticalSection.h"
#include "Library/Util/Color.h"

#include <map>
#include <vector>

class AttributeStream;
class BaseAttributes;
class GraphicsManager;
class Light;
class MaterialAttributes;
class MeshAttributes;
class ModelAttributes;
class StreamingModel;
class Technique;
class VertexUnit;

class RenderQueue : public Singleton<RenderQueue>, public MaterialObserver
{
public:
    // What a caller passes to Add (copied; the caller keeps what it points to).
    struct Item
    {
        StreamingModel* model = nullptr;
        VertexUnit* vu = nullptr;
        AttributeStream* indexBuffer = nullptr;
        const Mesh::BatchBag* batch = nullptr;
        BaseMaterial* material = nullptr;
        const Matrix4* matrix = nullptr;
        float distanceToCamera = 0.0f;
        MaterialAttributes* materialAttribs = nullptr;
        MeshAttributes* meshAttributes = nullptr;
        ModelAttributes* modelAttributes = nullptr;
        Vector3 cameraPosition = Vector3::ZERO;
        float blendWeight = 1.0f;
        unsigned blendIndex = 0; // 0 the nearer (finer) model of a pair, 1 the farther
        unsigned blendId = 0;
        float depthBiasFactor = 1.0f;
    };

    struct RenderItem
    {
        StreamingModel* model;
        VertexUnit* vu;
        AttributeStream* indexBuffer;
        const Mesh::BatchBag* batch;
        BaseMaterial* material;
        MaterialAttributes* materialAttribs;
        MeshAttributes* meshAttributes;
        ModelAttributes* modelAttributes;
        Matrix4 matrix;
        Vector3 cameraPosition;
        float distanceToCamera;
        Technique* technique;
        Technique* blendTechnique;
        float blendWeight;
        float depthBiasFactor;
        unsigned lodIndex;
        unsigned blendLodIndex;
        BaseAttributes* techniqueAttributes;
        float globalAlpha;
        bool globalLighting;
        Color globalLightingColor;
    };

    struct BlendRenderItem
    {
        bool isSet[2] = {false, false};
        float weight[2] = {0.0f, 0.0f};
        std::vector<RenderItem*> items[2];
    };

    enum SortOrder
    {
        SORTING_NONE = 0,
        SORTING_FRONT_TO_BACK = 1,
        SORTING_BACK_TO_FRONT = 2,
    };

    using ItemMap = std::map<unsigned, std::vector<RenderItem*>>;

    RenderQueue();
    ~RenderQueue() override;

    // Queues one draw; a batch without primitives is not queued.
    void Add(const Item& item);
    // Mode 0 everything, 1 the opaque lists and the pairs, 2 the
    // transparent lists; other values nothing. Draws, then clears.
    void Flush(int mode);
    void Clear(int mode);
    // Drops every record of the model (pairs too).
    void Remove(StreamingModel* model);
    void OnDestroy(BaseMaterial* material) override;
    void OnLevelExit();
    // Also forgets the techniques drawn.
    void ResetPolyCounter()
    {
        polyCount = 0;
        techniquesDrawn.clear();
    }
    void SetGlobalLighting(bool enabled, const Color& color);

    static bool SortFrontToBack(const RenderItem* a, const RenderItem* b);
    static bool SortBackToFront(const RenderItem* a, const RenderItem* b);

    // The game's shaders the queue needs (the engine does not know the game):
    // the active camera's projection with the near plane moved by the offset,
    // and the set-up of a technique's light from a colour.
    static inline Matrix4 (*buildDepthBiasProj)(float offset) = nullptr;
    static inline void (*configureLight)(Light& light, const Color& color, const Color* ambient) = nullptr;

    // Host additions for tests.
    const ItemMap& GetOpaqueItems() const { return opaqueItems; }
    const ItemMap& GetTransparentItems() const { return transparentItems; }
    const std::map<unsigned, BlendRenderItem>& GetBlendItems() const { return blendItems; }
    int GetQueuedCount() const { return queuedCount; }
    int opaqueFlushes = 0;
    int transparentFlushes = 0;

    unsigned polyCount = 0;
    // Host addition (the run's account): each technique that drew since the
    // counter was reset, once, in the order they first drew.
    std::vector<const Technique*> techniquesDrawn;
    bool techniquesEnabled = true;
    float globalAlpha = 1.0f;
    bool globalLighting = false;
    Color globalLightingColor = Color::WHITE;
    float globalDepthBiasFactor = 1.0f;
    const RenderItem* currentItem = nullptr;

private:
    void Insert(unsigned key, RenderItem* item, ItemMap* map);
    void FlushList(ItemMap& map, SortOrder order, bool shareTechnique);
    void FlushItem(std::vector<RenderItem*>& list, SortOrder order, bool shareTechnique, bool blendTechnique);
    void FlushItem(const RenderItem* item, Technique* technique);
    void FlushBlendItem(const BlendRenderItem& pair);
    bool BeginTechnique(const RenderItem* item, RenderStatesBuffer* buffer, float& savedWeight,
                        Technique*& technique);
    void EndTechnique(Technique* technique, float savedWeight);
    void Render(GraphicsManager& graphics, const RenderItem* item, Technique* technique);
    void ClearList(ItemMap& map);
    void Release(RenderItem* item, bool deregister);
    // Erases (back to the pool) the records the predicate picks.
    template <class Match> void EraseRecords(std::vector<RenderItem*>& list, Match match, bool deregister);

    MemoryPool memPool;
    ItemMap opaqueItems;
    ItemMap transparentItems;
    std::map<unsigned, BlendRenderItem> blendItems;
    CriticalSection lock;
    int queuedCount = 0;
};
