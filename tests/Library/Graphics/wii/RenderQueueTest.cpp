// The render queue: sort keys, cross-fade pairs, flush modes, draw order,
// the global overrides, and records of models and materials that go away.
#include "Library/Graphics/3d/MeshAttributes.h"
#include "Library/Graphics/3d/MeshGenerator.h"
#include "Library/Graphics/3d/VertexUnit.h"
#include "Library/Graphics/BaseMaterial.h"
#include "Library/Graphics/OcclusionCulling.h"
#include "Library/Graphics/RenderQueue.h"
#include "Library/Graphics/Technique.h"
#include "Library/Graphics/Texture.h"
#include "Library/Graphics/TextureManager.h"
#include "Library/Graphics/wii/TextureHandle.h"
#include "Library/Main/FactoryRegister.h"
#include "tests/Library/Graphics/wii/GraphicsFixture.h"

#include <memory>
#include <string>
#include <vector>

namespace
{

using R = RenderStates;

// Records what the queue does with it.
class QueueTestTechnique : public Technique
{
public:
    QueueTestTechnique() { parameters.AddParameter("Color", Color::BLACK, 0); }
    bool Begin(RenderStatesBuffer*) override
    {
        log.push_back("begin");
        return true;
    }
    void End() override { log.push_back("end"); }
    void PreRender(RenderStatesBuffer* buffer) override
    {
        if (writesDepth && buffer != nullptr)
            buffer->Set(R::ZWRITE, 1);
        const RenderQueue::RenderItem* item = RenderQueue::Instance().currentItem;
        drawn.push_back(item != nullptr ? item->distanceToCamera : -1.0f);
        weights.push_back(blendWeight);
        zwrite.push_back(RenderStatesCache::Get(R::ZWRITE));
        projections.push_back(GraphicsManager::Instance().GetStack(MATRIXSTACK_PROJECTION).size());
        if (item != nullptr)
        {
            places.push_back(item->matrix.GetTranslation());
            biases.push_back(item->depthBiasFactor);
            itemWeights.push_back(item->blendWeight);
        }
    }
    bool NeedsAlphaSorting() const override { return alphaSorting; }
    bool ChangesDepthBias(const unsigned char*, float& factor) const override
    {
        if (biasFactor == 0.0f)
            return false;
        factor = biasFactor;
        return true;
    }
    Light* GetLight() override { return light; }

    bool alphaSorting = false;
    float biasFactor = 0.0f; // 0: the depth bias is left alone
    bool writesDepth = false;
    std::vector<Vector3> places;
    std::vector<float> biases;
    std::vector<float> itemWeights;
    Light* light = nullptr;
    std::vector<std::string> log;
    std::vector<float> drawn;
    std::vector<float> weights;
    std::vector<RsValue> zwrite;
    std::vector<size_t> projections;
};

FactoryRegister<Technique, QueueTestTechnique> registerQueueTechnique("QueueTestTechnique");

float lastOffset = 0.0f;
Matrix4 RecordOffset(float offset)
{
    lastOffset = offset;
    return Matrix4::IDENTITY;
}

class RenderQueueTest : public GraphicsFixture
{
protected:
    void SetUp() override
    {
        GraphicsFixture::SetUp();
        device.Init();
        RenderStatesCache::InitDefaults();
        VertexUnit::OneTimeInit();
        mesh.reset(MeshGenerator::Instance().CreateBoxOutlines(Vector3::ONE, Color::WHITE));
        attributes.SetTechnique(0, 0, "QueueTestTechnique", "");
        technique = static_cast<QueueTestTechnique*>(attributes.GetTechnique());
        technique->priority = 2;
        RenderQueue::buildDepthBiasProj = &RecordOffset;
        GXHostTakePrimitives();
    }
    void TearDown() override
    {
        RenderQueue& queue = RenderQueue::Instance();
        queue.OnLevelExit();
        queue.globalAlpha = 1.0f;
        queue.techniquesEnabled = true;
        queue.globalDepthBiasFactor = 1.0f;
        queue.SetGlobalLighting(false, Color::WHITE);
        RenderQueue::buildDepthBiasProj = nullptr;
        mesh.reset();
        Technique::DestroyAllTechniques();
        GraphicsFixture::TearDown();
    }

    RenderQueue::Item MakeItem(float distance, BaseMaterial* material = nullptr)
    {
        RenderQueue::Item item;
        item.model = model;
        item.vu = mesh->GetVertexUnit();
        item.indexBuffer = mesh->GetIndexStream();
        item.batch = mesh->GetBatchBag(0);
        item.material = material;
        item.matrix = &Matrix4::IDENTITY;
        item.distanceToCamera = distance;
        item.meshAttributes = &attributes;
        return item;
    }

    RenderQueue& queue = RenderQueue::Instance();
    std::unique_ptr<Mesh> mesh;
    MeshAttributes attributes;
    QueueTestTechnique* technique = nullptr;
    StreamingModel* model = reinterpret_cast<StreamingModel*>(0x1000);
};

TEST_F(RenderQueueTest, SortKeysFollowAlphaTechniqueKeyAndPriority)
{
    const unsigned h = attributes.GetHashKey();
    queue.Add(MakeItem(1));
    queue.globalAlpha = 0.5f;
    queue.Add(MakeItem(2));
    ASSERT_EQ(queue.GetOpaqueItems().size(), 1u);
    EXPECT_EQ(queue.GetOpaqueItems().begin()->first, h + 100000u - 200u);
    ASSERT_EQ(queue.GetTransparentItems().size(), 1u);
    EXPECT_EQ(queue.GetTransparentItems().begin()->first, 99999u + 50000u - 200u);

    RenderQueue::Item empty = MakeItem(3);
    Mesh::BatchBag none = *empty.batch;
    none.primitiveCount = 0;
    empty.batch = &none;
    queue.Add(empty);
    EXPECT_EQ(queue.GetQueuedCount(), 2) << "a batch without primitives is not queued";
}

TEST_F(RenderQueueTest, AWeightOfExactly0999JoinsAPair)
{
    RenderQueue::Item a = MakeItem(1);
    a.blendWeight = 0.999f;
    a.blendId = 7;
    queue.Add(a);
    RenderQueue::Item b = MakeItem(1);
    b.blendWeight = 0.9991f;
    queue.Add(b);
    ASSERT_EQ(queue.GetBlendItems().size(), 1u);
    EXPECT_TRUE(queue.GetBlendItems().at(7).isSet[0]);
    EXPECT_FALSE(queue.GetBlendItems().at(7).isSet[1]);
    EXPECT_EQ(queue.GetOpaqueItems().size(), 1u);
}

TEST_F(RenderQueueTest, AnEvenPairDrawsTheNearLevelBiasedThenFadesTheFarInWithoutDepth)
{
    queue.globalDepthBiasFactor = 2.0f;
    for (unsigned level = 0; level < 2; ++level)
    {
        RenderQueue::Item item = MakeItem(static_cast<float>(level));
        item.blendWeight = 0.5f;
        item.blendIndex = level;
        item.blendId = 3;
        item.depthBiasFactor = level == 0 ? 1.0f : 1.5f;
        queue.Add(item);
    }
    const size_t projection = GraphicsManager::Instance().GetStack(MATRIXSTACK_PROJECTION).size();
    queue.Flush(1);
    ASSERT_EQ(technique->drawn.size(), 2u);
    EXPECT_EQ(technique->drawn[0], 0.0f) << "level 0 first";
    EXPECT_EQ(technique->projections[0], projection + 1) << "under the depth-bias projection";
    EXPECT_EQ(technique->projections[1], projection);
    EXPECT_FLOAT_EQ(lastOffset, -0.00172f * 1.5f * 2.0f);
    EXPECT_EQ(technique->zwrite[0], 1u);
    EXPECT_EQ(technique->zwrite[1], 0u) << "the faded level writes no depth";
    EXPECT_FLOAT_EQ(technique->weights[1], 1.0f) << "fade weight 2 x 0.5";
    EXPECT_EQ(RenderStatesCache::Get(R::ZWRITE), 1u) << "restored";
    RenderStatesCache::Set(R::ZWRITE, 0);
    EXPECT_EQ(RenderStatesCache::Get(R::ZWRITE), 0u) << "and unlocked";
    EXPECT_EQ(technique->blendWeight, 1.0f);
    EXPECT_TRUE(queue.GetBlendItems().empty());
}

TEST_F(RenderQueueTest, APairWithoutItsOtherLevelDrawsAtFullWeightAndLevelsAtOneKeepTheBaseOffset)
{
    RenderQueue::Item alone = MakeItem(4);
    alone.blendWeight = 0.5f;
    alone.blendIndex = 1;
    alone.blendId = 5;
    queue.Add(alone);
    technique->blendWeight = 0.25f;
    queue.Flush(1);
    ASSERT_EQ(technique->weights.size(), 1u);
    EXPECT_FLOAT_EQ(technique->weights[0], 1.0f);

    queue.globalDepthBiasFactor = 2.0f;
    for (unsigned level = 0; level < 2; ++level)
    {
        RenderQueue::Item item = MakeItem(static_cast<float>(level));
        item.blendWeight = 0.5f;
        item.blendIndex = level;
        item.blendId = 6;
        queue.Add(item);
    }
    queue.Flush(1);
    EXPECT_FLOAT_EQ(lastOffset, -0.00172f * 2.0f) << "no level moves the bias off one";
}

// The far level fades in at twice its weight, and no depth write its technique asks for gets through.
TEST_F(RenderQueueTest, AnUnevenPairFadesTheFarLevelInAtTwiceItsWeight)
{
    technique->writesDepth = true;
    for (unsigned level = 0; level < 2; ++level)
    {
        RenderQueue::Item item = MakeItem(static_cast<float>(level));
        item.blendWeight = level == 0 ? 0.7f : 0.3f;
        item.blendIndex = level;
        item.blendId = 7;
        queue.Add(item);
    }
    queue.Flush(1);
    ASSERT_EQ(technique->weights.size(), 2u);
    EXPECT_FLOAT_EQ(technique->weights[0], 1.0f);
    EXPECT_FLOAT_EQ(technique->weights[1], 0.6f);
    EXPECT_EQ(technique->zwrite[1], 0u);
    EXPECT_EQ(technique->blendWeight, 1.0f) << "given back";
}

// Each item keeps its own matrix, weight and depth bias; a technique that sorts by alpha scales
// the bias.
TEST_F(RenderQueueTest, AnItemKeepsItsMatrixWeightAndScaledDepthBias)
{
    const Matrix4 placed = Matrix4::CreateTranslation(3.0f, 5.0f, 7.0f);
    RenderQueue::Item a = MakeItem(1);
    a.matrix = &placed;
    queue.Add(a);
    RenderQueue::Item b = MakeItem(2);
    b.matrix = nullptr;
    queue.Add(b);
    queue.Flush(1);
    ASSERT_EQ(technique->places.size(), 2u);
    EXPECT_EQ(technique->places[0], Vector3(3.0f, 5.0f, 7.0f));
    EXPECT_EQ(technique->places[1], Vector3(0.0f, 0.0f, 0.0f)) << "no matrix: identity";

    technique->alphaSorting = true;
    technique->biasFactor = 2.0f;
    RenderQueue::Item c = MakeItem(30);
    c.depthBiasFactor = 3.0f;
    queue.Add(c);
    queue.Flush(2);
    ASSERT_EQ(technique->biases.size(), 3u);
    EXPECT_FLOAT_EQ(technique->biases[2], 6.0f);
    EXPECT_FLOAT_EQ(technique->itemWeights[2], 1.0f) << "the weight is not scaled";
}

TEST_F(RenderQueueTest, FlushModesDrawAndClearOnlyTheirLists)
{
    queue.ResetPolyCounter();
    queue.Add(MakeItem(1));
    RenderQueue::Item pair = MakeItem(1);
    pair.blendWeight = 0.5f;
    queue.Add(pair);
    queue.globalAlpha = 0.5f;
    queue.Add(MakeItem(1));
    queue.Flush(3);
    EXPECT_EQ(queue.GetQueuedCount(), 3);
    EXPECT_TRUE(GXHostTakePrimitives().empty());
    queue.Flush(2);
    EXPECT_EQ(GXHostTakePrimitives().size(), 1u);
    EXPECT_EQ(queue.GetQueuedCount(), 2) << "opaque and pairs stay";
    EXPECT_TRUE(queue.GetTransparentItems().empty());
    queue.Flush(1);
    EXPECT_EQ(GXHostTakePrimitives().size(), 2u);
    EXPECT_EQ(queue.GetQueuedCount(), 0);
    EXPECT_EQ(queue.polyCount, 36u);
}

TEST_F(RenderQueueTest, OpaqueDrawsNearerFirstAndTransparentFartherFirstAfterBias)
{
    for (float d : {5.0f, 1.0f, 3.0f})
        queue.Add(MakeItem(d));
    queue.Flush(1);
    EXPECT_EQ(technique->drawn, (std::vector<float>{1, 3, 5}));
    EXPECT_EQ(technique->log, (std::vector<std::string>{"begin", "end"})) << "one begin per key";

    technique->drawn.clear();
    technique->log.clear();
    technique->alphaSorting = true;
    RenderQueue::Item a = MakeItem(10);
    a.depthBiasFactor = 9.5f; // 10 - 9.5 = 0.5
    queue.Add(a);
    queue.Add(MakeItem(2)); // 2 - 1 = 1
    queue.Flush(2);
    EXPECT_EQ(technique->drawn, (std::vector<float>{2, 10}));
    EXPECT_EQ(technique->log.size(), 4u) << "one begin per transparent record";
}

TEST_F(RenderQueueTest, WithoutTechniquesNoColourNoLightButTheDrawHappens)
{
    queue.techniquesEnabled = false;
    queue.SetGlobalLighting(true, Color(1.0f, 0.0f, 0.0f, 1.0f));
    queue.Add(MakeItem(1));
    queue.Flush(0);
    EXPECT_TRUE(technique->log.empty());
    EXPECT_TRUE(technique->drawn.empty());
    EXPECT_EQ(GXHostTakePrimitives().size(), 1u);
    EXPECT_EQ(technique->parameters.GetColor(0), Color::BLACK);

    queue.techniquesEnabled = true;
    queue.Add(MakeItem(1));
    queue.Flush(0);
    EXPECT_EQ(technique->parameters.GetColor(0), Color(1.0f, 0.0f, 0.0f, 1.0f));
}

TEST_F(RenderQueueTest, WithoutTechniquesTheMaterialsTexturesStillApply)
{
    queue.techniquesEnabled = false;
    Texture* texture = TextureManager::Instance().CreateTexture(4, 4, FORMAT_A8R8G8B8, 1, false, false, nullptr, true);
    ASSERT_NE(texture, nullptr);
    Material material("stone");
    material.AddTexture(texture, false);
    const uint32_t loads = GXHostGetState().texMapLoads;
    queue.Add(MakeItem(1, &material));
    queue.Flush(0);
    EXPECT_EQ(GXHostTakePrimitives().size(), 1u);
    EXPECT_TRUE(technique->log.empty());
    EXPECT_GT(GXHostGetState().texMapLoads, loads);
    EXPECT_EQ(GXHostGetState().texMaps[GX_TEXMAP0].image,
              static_cast<const TextureHandle*>(texture->handle)->texObj.image);
}

TEST_F(RenderQueueTest, DestroyedMaterialsAndModelsLeaveNothingToDraw)
{
    std::unique_ptr<BaseMaterial> material(new BaseMaterial("stone"));
    queue.Add(MakeItem(1, material.get()));
    RenderQueue::Item pair = MakeItem(1, material.get());
    pair.blendWeight = 0.5f;
    queue.Add(pair);
    EXPECT_EQ(material->observers.size(), 2u);
    material.reset();
    EXPECT_EQ(queue.GetQueuedCount(), 1);
    EXPECT_EQ(queue.GetBlendItems().begin()->second.items[0][0]->material, nullptr);
    queue.Flush(1);
    EXPECT_EQ(GXHostTakePrimitives().size(), 1u) << "the pair draws without its material";

    queue.Add(MakeItem(1));
    RenderQueue::Item blended = MakeItem(1);
    blended.blendWeight = 0.5f;
    queue.Add(blended);
    queue.Remove(model);
    EXPECT_EQ(queue.GetQueuedCount(), 0) << "pair records of the model go too";
    queue.Flush(0);
    EXPECT_TRUE(GXHostTakePrimitives().empty());
}

TEST_F(RenderQueueTest, OcclusionCullingClearsTheMetricEachFrame)
{
    OcclusionCulling& culling = OcclusionCulling::Instance();
    culling.Init();
    const uint32_t clears = culling.metricClears;
    const uint32_t frame = culling.GetCurrentFrameId();
    culling.OnFrameBegin();
    culling.OnFrameEnd();
    culling.OnFrameBegin();
    EXPECT_EQ(culling.metricClears, clears + 2);
    EXPECT_EQ(culling.GetCurrentFrameId(), frame + 2);
    EXPECT_TRUE(culling.IsEnabled());
    OcclusionCulling::OnBreakPoint(); // nothing pending: the breakpoint goes off
}

} // namespace
