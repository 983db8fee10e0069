/*
 * Queues batches for drawing, groups them under numeric keys and later draws each group with its
 * technique, material and lighting states applied. Add copies the caller's data into a pooled
 * record and files it as opaque, transparent or one half of a level-of-detail blend pair. Flush
 * sorts and draws the chosen lists through BeginTechnique, Render and EndTechnique, then clears
 * what it drew. Records watch their material, so a deleted material or a removed model takes its
 * records out before they can be drawn. One lock covers adding, flushing, clearing and removing,
 * and it is taken again inside Flush, so it must be re-enterable by the same thread.
 */
#include "Library/Graphics/RenderQueue.h"

#include "Library/Graphics/3d/BaseAttributes.h"
#include "Library/Graphics/3d/MaterialAttributes.h"
#include "Library/Graphics/3d/MeshAttributes.h"
#include "Library/Graphics/3d/ModelAttributes.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Graphics/RenderStates.h"
#include "Library/Graphics/Technique.h"
#include "Library/Math/Math.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace
{

// Items without a technique rank as priority 0.
int Priority(const RenderQueue::RenderItem* item)
{
    return item->technique != nullptr ? item->technique->priority : 0;
}

const unsigned char* TechniqueParameters(const RenderQueue::RenderItem* item)
{
    return item->techniqueAttributes != nullptr ? item->techniqueAttributes->GetParameterArray() : nullptr;
}

} // namespace

// Pool blocks are exactly one RenderItem long; Add constructs records in them and Release destroys
// them by hand.
RenderQueue::RenderQueue() : memPool(sizeof(RenderItem), static_cast<Heap*>(nullptr)) {}

RenderQueue::~RenderQueue()
{
    // Also deregisters the queue from every material still queued, which would otherwise keep a
    // pointer to a dead observer.
    Clear(0);
}

bool RenderQueue::SortFrontToBack(const RenderItem* a, const RenderItem* b)
{
    if (Priority(a) != Priority(b))
        return Priority(a) < Priority(b);
    return a->distanceToCamera < b->distanceToCamera;
}

// Lower priority still comes first; distance decides only between equals. The bias factor pulls an
// item nearer in the ordering: distance 10 with factor 1 counts as 9, so it is drawn after an item
// at 9.5 with factor 0.
bool RenderQueue::SortBackToFront(const RenderItem* a, const RenderItem* b)
{
    if (Priority(a) != Priority(b))
        return Priority(a) < Priority(b);
    return a->distanceToCamera - a->depthBiasFactor > b->distanceToCamera - b->depthBiasFactor;
}

// Affects only items added afterwards, because Add copies both values into each record.
void RenderQueue::SetGlobalLighting(bool enabled, const Color& color)
{
    globalLighting = enabled;
    globalLightingColor = color;
}

void RenderQueue::Add(const Item& item)
{
    // Render dereferences the batch without a test, so an item lacking one must not get into a
    // list.
    if (item.batch == nullptr || item.batch->primitiveCount <= 0)
        return;
    ScopedLock<CriticalSection> guard(lock);
    void* memory = memPool.Alloc();
    if (memory == nullptr)
        return;
    RenderItem* r = new (memory) RenderItem();
    r->model = item.model;
    r->vu = item.vu;
    r->indexBuffer = item.indexBuffer;
    r->batch = item.batch;
    r->material = item.material;
    r->materialAttribs = item.materialAttribs;
    r->meshAttributes = item.meshAttributes;
    r->modelAttributes = item.modelAttributes;
    r->cameraPosition = item.cameraPosition;
    r->distanceToCamera = item.distanceToCamera;
    r->depthBiasFactor = item.depthBiasFactor;
    // The matrix is copied, so the caller's may change or vanish before the flush.
    r->matrix = item.matrix != nullptr ? *item.matrix : Matrix4::IDENTITY;
    // Brings the material's deletion to OnDestroy. Release undoes this registration.
    if (r->material != nullptr)
        r->material->AddObserver(this);
    r->technique = nullptr;
    r->blendTechnique = nullptr;
    r->blendWeight = item.blendWeight;
    r->lodIndex = 0;
    r->blendLodIndex = 0;
    r->techniqueAttributes = nullptr;
    r->globalAlpha = globalAlpha;
    r->globalLighting = globalLighting;
    r->globalLightingColor = globalLightingColor;
    ++queuedCount;

    // The first attributes with a technique win: material before mesh before model. The technique
    // and the attributes that supplied it are stored together, since the parameters are later read
    // from those attributes.
    BaseAttributes* const candidates[3] = {item.materialAttribs, item.meshAttributes, item.modelAttributes};
    for (BaseAttributes* attributes : candidates)
    {
        if (attributes != nullptr && attributes->GetTechnique() != nullptr)
        {
            r->technique = attributes->GetTechnique();
            r->techniqueAttributes = attributes;
            break;
        }
    }

    // Transparent either through the queue's global alpha or because the technique asks for
    // sorting. Only the second case lets the technique scale the depth bias, which then shifts the
    // item in SortBackToFront.
    bool transparent = r->globalAlpha < 1.0f - Math::FLOAT_EPSILON;
    if (!transparent && r->technique != nullptr && r->technique->NeedsAlphaSorting())
    {
        transparent = true;
        float factor = 1.0f;
        if (r->technique->ChangesDepthBias(TechniqueParameters(r), factor))
            r->depthBiasFactor *= factor;
    }

    // An item in mid-fade waits in its pair for the other level and gets no sorting key. Both
    // levels meet through the same blendId; any non-zero blendIndex means level 1.
    if (item.blendWeight <= 0.999f)
    {
        BlendRenderItem& pair = blendItems[item.blendId];
        const unsigned level = item.blendIndex != 0 ? 1 : 0;
        pair.weight[level] = item.blendWeight;
        pair.items[level].push_back(r);
        pair.isSet[level] = true;
        return;
    }

    // Items with equal keys share one list, and sorting happens only within a list. A transparent
    // item at alpha 0.5 with priority 2 gets 99999 + 50 * 1000 - 2 * 100 = 149799. An opaque one
    // at alpha 1 gets its attributes' hash plus 100000, less the priority part. The arithmetic is
    // unsigned and may wrap, which is harmless for a grouping value.
    unsigned key = transparent ? 99999u
                               : (r->techniqueAttributes != nullptr ? r->techniqueAttributes->GetHashKey() : 0u);
    key += static_cast<unsigned>(100.0f * r->globalAlpha) * 1000u;
    if (r->technique != nullptr)
        key -= static_cast<unsigned>(r->technique->priority) * 100u;
    Insert(key, r, transparent ? &transparentItems : &opaqueItems);
}

void RenderQueue::Insert(unsigned key, RenderItem* item, ItemMap* map)
{
    std::vector<RenderItem*>& list = (*map)[key];
    if (list.capacity() == 0)
        list.reserve(10);
    list.push_back(item);
}

// Mode 0 draws everything, 1 the opaque lists and blend pairs, 2 the transparent lists. The lock
// is held throughout, so other threads wait to add or remove until drawing and clearing are done.
void RenderQueue::Flush(int mode)
{
    ScopedLock<CriticalSection> guard(lock);
    if (mode == 0 || mode == 1)
        ++opaqueFlushes;
    if (mode == 0 || mode == 2)
        ++transparentFlushes;
    if (mode == 0 || mode == 1)
        FlushList(opaqueItems, SORTING_FRONT_TO_BACK, true);
    if (mode == 0 || mode == 2)
        FlushList(transparentItems, SORTING_BACK_TO_FRONT, false);
    // Pairs belong to the opaque mode, yet in mode 0 they are drawn after the transparent lists.
    if (mode == 0 || mode == 1)
    {
        for (std::pair<const unsigned, BlendRenderItem>& pair : blendItems)
            FlushBlendItem(pair.second);
    }
    Clear(mode);
}

void RenderQueue::FlushList(ItemMap& map, SortOrder order, bool shareTechnique)
{
    for (std::pair<const unsigned, std::vector<RenderItem*>>& entry : map)
    {
        // Remove and OnDestroy can leave a key with an empty list, and FlushItem reads the front
        // element.
        if (!entry.second.empty())
            FlushItem(entry.second, order, shareTechnique, false);
    }
}

// Leaves technique null and returns false when there is nothing to begin; EndTechnique ignores
// null, so callers need not check. The technique's weight is scaled by the item's alpha for the
// draw: 0.6 with alpha 0.5 becomes 0.3. The old weight goes back through savedWeight, because
// techniques are shared between items.
bool RenderQueue::BeginTechnique(const RenderItem* item, RenderStatesBuffer* buffer, float& savedWeight,
                                 Technique*& technique)
{
    savedWeight = 1.0f;
    technique = nullptr;
    if (!techniquesEnabled || item->technique == nullptr)
        return false;
    technique = item->technique;
    if (item->techniqueAttributes != nullptr)
        item->techniqueAttributes->SetParametersToTechnique(technique);
    savedWeight = technique->blendWeight;
    technique->blendWeight = savedWeight * item->globalAlpha;
    technique->Begin(buffer);
    return true;
}

void RenderQueue::EndTechnique(Technique* technique, float savedWeight)
{
    if (technique == nullptr)
        return;
    technique->End();
    technique->blendWeight = savedWeight;
}

void RenderQueue::FlushItem(std::vector<RenderItem*>& list, SortOrder order, bool shareTechnique, bool)
{
    if (order != SORTING_NONE && list.size() > 1)
        std::sort(list.begin(), list.end(), order == SORTING_FRONT_TO_BACK ? SortFrontToBack : SortBackToFront);
    GraphicsManager& graphics = GraphicsManager::Instance();
    RenderStatesBuffer buffer;
    float sharedWeight = 1.0f;
    Technique* shared = nullptr;
    // Begun once, after sorting, with the front item's parameters and alpha, which then serve the
    // whole list. Transparent lists instead begin and end a technique for each item.
    if (shareTechnique)
        BeginTechnique(list.front(), &buffer, sharedWeight, shared);
    for (const RenderItem* item : list)
    {
        currentItem = item;
        if (shareTechnique)
        {
            Render(graphics, item, shared);
        }
        else
        {
            float weight = 1.0f;
            Technique* technique = nullptr;
            BeginTechnique(item, &buffer, weight, technique);
            Render(graphics, item, technique);
            EndTechnique(technique, weight);
            buffer.Reset();
        }
        currentItem = nullptr;
    }
    if (shareTechnique)
    {
        EndTechnique(shared, sharedWeight);
        buffer.Reset();
    }
}

void RenderQueue::FlushItem(const RenderItem* item, Technique*)
{
    GraphicsManager& graphics = GraphicsManager::Instance();
    RenderStatesBuffer buffer;
    float weight = 1.0f;
    Technique* technique = nullptr;
    BeginTechnique(item, &buffer, weight, technique);
    currentItem = item;
    Render(graphics, item, technique);
    currentItem = nullptr;
    EndTechnique(technique, weight);
    buffer.Reset();
}

// Draws one item inside a technique the caller has already begun, or without one if null. The
// matrix, light slot 0 and the local state buffer are all put back at the end, so nothing carries
// over to the next item.
void RenderQueue::Render(GraphicsManager& graphics, const RenderItem* item, Technique* technique)
{
    graphics.SetVertexUnit(item->vu, false);
    if (item->indexBuffer != nullptr)
        graphics.SetIndexStream(item->indexBuffer, false);
    RenderStatesBuffer buffer;
    graphics.PushMatrix(MATRIXSTACK_WORLD);
    graphics.SetMatrix(item->matrix, MATRIXSTACK_WORLD);
    if (item->material != nullptr)
    {
        if (const RenderStatesCollection* states = item->material->GetRenderStates())
            states->SetBuffer(buffer);
        else
            item->material->ApplyTextures(&buffer);
    }
    Light* light = nullptr;
    const bool useTechnique = techniquesEnabled && technique != nullptr;
    if (useTechnique)
    {
        // The light stays null unless the technique provides one, and the same pointer later tells
        // whether slot 0 must be emptied.
        if (item->globalLighting)
        {
            const int colour = technique->parameters.FindParameterByName("Color");
            if (colour >= 0)
                technique->parameters.SetValue(colour, item->globalLightingColor);
            light = technique->GetLight();
            if (light != nullptr)
            {
                if (configureLight != nullptr)
                    configureLight(*light, item->globalLightingColor, nullptr);
                graphics.SetActiveLight(0, light);
            }
        }
        // Runs after the material has filled the same buffer, so the technique has the last word
        // on states both of them set.
        technique->PreRender(&buffer);
        if (std::find(techniquesDrawn.begin(), techniquesDrawn.end(), technique) == techniquesDrawn.end())
            techniquesDrawn.push_back(technique);
    }
    graphics.RenderBatch(item->batch->batch);
    polyCount += static_cast<unsigned>(item->batch->primitiveCount);
    if (useTechnique)
        technique->PostRender();
    if (light != nullptr)
        graphics.SetActiveLight(0, nullptr);
    graphics.PopMatrix(MATRIXSTACK_WORLD);
    buffer.Reset();
}

void RenderQueue::FlushBlendItem(const BlendRenderItem& pair)
{
    // With only one level queued there is nothing to fade against, so it is drawn at full weight
    // whatever its blend weight says.
    if (!(pair.isSet[0] && pair.isSet[1]))
    {
        const int level = pair.isSet[0] ? 0 : 1;
        for (const RenderItem* item : pair.items[level])
        {
            if (item->technique != nullptr)
                item->technique->blendWeight = 1.0f;
            FlushItem(item, item->technique);
        }
        return;
    }
    // The heavier level is drawn solid and the lighter one over it at twice its weight. Weights
    // 0.7 and 0.3 give a fade of 0.6; at 0.5 each the fade reaches 1, so both are fully visible
    // when the roles swap and nothing pops.
    const int first = pair.weight[0] >= 0.5f ? 0 : 1;
    const int second = 1 - first;
    const float fade = 2.0f * pair.weight[second];

    // Takes whichever front item's factor lies further from 1: of 1.2 and 0.5 it picks 0.5. The
    // lists are tested first because Remove may have emptied one while isSet stays true.
    float bias = 1.0f;
    auto outside = [](float f) { return f < 1.0f - Math::FLOAT_EPSILON || f > 1.0f + Math::FLOAT_EPSILON; };
    if (!pair.items[first].empty() && outside(pair.items[first].front()->depthBiasFactor))
        bias = pair.items[first].front()->depthBiasFactor;
    if (!pair.items[second].empty())
    {
        const float f = pair.items[second].front()->depthBiasFactor;
        if (outside(f) && std::abs(f - 1.0f) > std::abs(bias - 1.0f))
            bias = f;
    }
    const float offset = -0.00172f * bias * globalDepthBiasFactor;
    GraphicsManager& graphics = GraphicsManager::Instance();

    auto drawLevel = [&](int level, bool fading)
    {
        // Only level 0 gets the shifted projection, whether it is the solid or the fading level,
        // so that the two levels' surfaces do not lie at equal depth.
        const bool biased = level == 0 && buildDepthBiasProj != nullptr;
        if (biased)
        {
            graphics.PushMatrix(MATRIXSTACK_PROJECTION);
            graphics.SetMatrix(buildDepthBiasProj(offset), MATRIXSTACK_PROJECTION);
        }
        for (const RenderItem* item : pair.items[level])
        {
            if (!fading)
            {
                FlushItem(item, item->technique);
                continue;
            }
            // The fade travels in the technique's weight, so an item without a technique cannot be
            // faded and is left out.
            if (item->technique == nullptr)
                continue;
            item->technique->blendWeight = fade;
            FlushItem(item, item->technique);
            item->technique->blendWeight = 1.0f;
        }
        if (biased)
            graphics.PopMatrix(MATRIXSTACK_PROJECTION);
    };

    drawLevel(first, false);
    // The level faded in over it writes no depth.
    RenderStatesBuffer depth;
    depth.Set(RenderStates::ZWRITE, 0);
    // The lock spans the whole pass because each FlushItem applies material and technique states
    // that could turn depth writes on again.
    RenderStatesCache::Lock(RenderStates::ZWRITE);
    drawLevel(second, true);
    RenderStatesCache::Unlock(RenderStates::ZWRITE);
    depth.Reset();
}

// Ends a record's life but leaves its pointer in the list, so the caller must erase or clear that
// entry. Deregistration comes before the destructor, while the record's material can still be
// read.
void RenderQueue::Release(RenderItem* item, bool deregister)
{
    if (deregister && item->material != nullptr)
        item->material->RemoveObserver(this);
    item->~RenderItem();
    memPool.Free(item);
    --queuedCount;
}

void RenderQueue::ClearList(ItemMap& map)
{
    for (std::pair<const unsigned, std::vector<RenderItem*>>& entry : map)
    {
        for (RenderItem* item : entry.second)
            Release(item, true);
    }
    map.clear();
}

void RenderQueue::Clear(int mode)
{
    ScopedLock<CriticalSection> guard(lock);
    if (mode == 0 || mode == 1)
        ClearList(opaqueItems);
    if (mode == 0 || mode == 2)
        ClearList(transparentItems);
    if (mode == 0 || mode == 1)
    {
        for (std::pair<const unsigned, BlendRenderItem>& pair : blendItems)
        {
            for (int level = 0; level < 2; ++level)
            {
                for (RenderItem* item : pair.second.items[level])
                    Release(item, true);
            }
        }
        blendItems.clear();
    }
}

template <class Match> void RenderQueue::EraseRecords(std::vector<RenderItem*>& list, Match match, bool deregister)
{
    // Walks backwards so that an erase shifts only entries already visited. With matches at 1 and
    // 2 of three, 2 goes first and index 1 still names the right record; an empty list never
    // enters the loop.
    for (size_t i = list.size(); i-- > 0;)
    {
        if (!match(list[i]))
            continue;
        Release(list[i], deregister);
        list.erase(list.begin() + static_cast<long>(i));
    }
}

void RenderQueue::Remove(StreamingModel* model)
{
    ScopedLock<CriticalSection> guard(lock);
    auto ofModel = [model](const RenderItem* item) { return item->model == model; };
    for (ItemMap* map : {&opaqueItems, &transparentItems})
    {
        for (std::pair<const unsigned, std::vector<RenderItem*>>& entry : *map)
            EraseRecords(entry.second, ofModel, true);
    }
    // Pair records of the model would draw a destroyed model too.
    for (std::pair<const unsigned, BlendRenderItem>& pair : blendItems)
    {
        for (std::vector<RenderItem*>& list : pair.second.items)
            EraseRecords(list, ofModel, true);
    }
}

void RenderQueue::OnDestroy(BaseMaterial* material)
{
    ScopedLock<CriticalSection> guard(lock);
    // The material is going away: no deregistration.
    auto ofMaterial = [material](const RenderItem* item) { return item->material == material; };
    for (ItemMap* map : {&opaqueItems, &transparentItems})
    {
        for (std::pair<const unsigned, std::vector<RenderItem*>>& entry : *map)
            EraseRecords(entry.second, ofMaterial, false);
    }
    // Pair records stay queued and lose only the material: Render then applies no material states,
    // and Release skips deregistration.
    for (std::pair<const unsigned, BlendRenderItem>& pair : blendItems)
    {
        for (std::vector<RenderItem*>& list : pair.second.items)
        {
            for (RenderItem* item : list)
            {
                if (item->material == material)
                    item->material = nullptr;
            }
        }
    }
}

void RenderQueue::OnLevelExit()
{
    // Records must go before the pool is emptied, since releasing them runs destructors in its
    // memory.
    Clear(0);
    memPool.Clear();
}
