// Streamed models built from writer-made GIMG images: which meshes reach the
// render queue (attributes, frustum, static geometry) and which answer
// triangle queries.
#include "Library/Graphics/3d/MeshAttributes.h"
#include "Library/Graphics/3d/MeshAttributesManager.h"
#include "Library/Graphics/3d/ModelAttributes.h"
#include "Library/Graphics/3d/ModelAttributesManager.h"
#include "Library/Graphics/3d/VertexUnit.h"
#include "Library/Graphics/BaseMaterial.h"
#include "Library/Graphics/ModelStreaming/StreamingModel.h"
#include "Library/Graphics/RenderQueue.h"
#include "Library/Graphics/Technique.h"
#include "Library/Graphics/Texture.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Math/Frustum.h"
#include "Library/Math/Ray.h"
#include "Library/Math/TriangleTreeCallback.h"
#include "Library/Memory/DefragHeap.h"
#include "Library/Memory/MovableMemory.h"
#include "tests/Library/Graphics/wii/GraphicsFixture.h"
#include "tests/Library/Graphics/wii/PrimitiveRecords.h"
#include "tests/Support/TriangleCounter.h"
#include "tools/Builders/GimgWriter.h"

#include <cstring>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace
{

// Empty on purpose: the tests need only a technique that can be found by name. With it set on a
// model's attributes, the model's meshes answer triangle queries, and without it they do not.
class ShadowTestTechnique : public Technique
{
};
// Registered during static initialisation, so the name is known before any test passes it to
// SetTechnique.
FactoryRegister<Technique, ShadowTestTechnique> registerShadow("ShadowTestTechnique");

Frustum farAway;
// The model asks for its frustum through a callback, so the view lives in a file-level variable
// that SetUp fills.
const Frustum* FarAway()
{
    return &farAway;
}

// Takes up room in a heap and holds nothing of interest.
class Filler : public MovableMemory
{
public:
    explicit Filler(unsigned length) : MovableMemory(length) {}
};

unsigned char* AddressOf(MovableMemory& block)
{
    // Locked just long enough to read the address, then left free to move. The result is good only
    // until the next defragmentation step.
    unsigned char* address = block.Lock();
    block.Unlock();
    return address;
}

// A block between two fillers in a heap of its own. The first filler is
// larger than the block, the second too large for its hole, so that freeing
// the first and defragmenting moves the block down, clear of its old place.
class PlacedBlock
{
public:
    // For a block of 1024 bytes the fillers are 2048 and 6144. Freeing the first leaves a hole of
    // about 2048, which takes the block but not the second filler, and the block's new end lies
    // below its old start.
    explicit PlacedBlock(MovableMemory& block_)
        : block(block_), heap(256 * 1024, HEAPHINT_MEM2), before(block_.GetLength() + 1024),
          after(2 * block_.GetLength() + 4096)
    {
        heap.criticalPercent = 1.0f; // every step fills the lowest hole
        // Allocated in this order so that the addresses rise in the same order, which InOrder lets
        // a test confirm before it relies on a move.
        heap.Alloc(&before);
        heap.Alloc(&block);
        heap.Alloc(&after);
    }
    // The block belongs to the caller and outlives this object, so it is taken out before the heap
    // that holds it is destroyed.
    ~PlacedBlock() { heap.Free(&block); }
    bool InOrder() { return AddressOf(before) < AddressOf(block) && AddressOf(block) < AddressOf(after); }
    // Returns the old address.
    unsigned char* Move()
    {
        unsigned char* old = AddressOf(block);
        heap.Free(&before);
        // Goes one step at a time and stops once the block has a new address, or when the heap has
        // nothing left to do. In the second case the address is unchanged, so callers compare it
        // with the returned one.
        while (AddressOf(block) == old && heap.Defragmentation(true))
        {
        }
        return old;
    }

private:
    MovableMemory& block;
    DefragHeap heap;
    Filler before;
    Filler after;
};

// The heights of the triangles a query visits (each triangle lies level).
class HeightsOfTriangles : public TriangleTreeCallback
{
public:
    bool ProcessTriangle(Vector3* a, Vector3*, Vector3*) override
    {
        // One corner is enough because the triangle lies level. The set folds the two triangles of
        // a quad into one height and keeps the heights in rising order.
        heights.insert(a->y);
        return true;
    }
    std::set<float> heights;
};

// Each test starts from one model, Hall, with two quads, interpreted straight from a byte vector
// without the loader or the resource manager. Render puts records into the render queue, which the
// tests count with Queued or turn into recorded primitives with Flush; calling Render on a mesh
// draws at once and skips the queue. Attributes, frustum callback and static-geometry flag are
// globals that tests change freely, because TearDown resets them.
class StreamingModelTest : public GraphicsFixture
{
protected:
    void SetUp() override
    {
        GraphicsFixture::SetUp();
        device.Init();
        RenderStatesCache::InitDefaults();
        VertexUnit::OneTimeInit();
        GimgFileDesc file;
        file.materials = {{"Granite", {}}};
        // The floor lies at height 0 and the roof at 5, both 2 wide. The fourth argument differs
        // so that the roof keeps its vertex data in separate arrays and both layouts are covered.
        file.models = {{"Hall", {GimgWriter::Quad("Floor", Vector3(0, 0, 0), 2, true, true),
                                 GimgWriter::Quad("Roof", Vector3(0, 5, 0), 2, false, true)}}};
        image = GimgWriter::Write(file);
        model.reset(new StreamingModel("hall.gimg"));
        // The meshes point into these bytes instead of holding a copy, so the vector must stay
        // alive and in place while the model uses it.
        model->OnDataLoaded(image.data(), static_cast<unsigned>(image.size()));
        ASSERT_EQ(model->children.size(), 1u);
        floor = model->children[0]->meshes[0];
        roof = model->children[0]->meshes[1];
        // The key joins the model's and the mesh's name. Both meshes share the attributes of their
        // model, so a change made through the floor's also reaches the roof.
        floorAttributes = MeshAttributesManager::Instance().CreateMeshAttributes("Hall|Floor", floor, false, "");
        roofAttributes = MeshAttributesManager::Instance().CreateMeshAttributes("Hall|Roof", roof, false, "");
        // A view that sees nothing near the origin.
        Matrix4 projection;
        // The view stands at z -1000 and looks further away, towards -2000, so both quads are
        // behind it.
        projection.BuildPerspective(1.0f, 1.0f, 1.0f, 10.0f, true);
        Matrix4 view;
        view.BuildLookAt(Vector3(0, 0, -1000), Vector3(0, 0, -2000), Vector3::Y_AXIS);
        farAway.FromMatrix4(view * projection);
        farAway.Normalize();
    }
    void TearDown() override
    {
        // Queued records refer to the model's meshes and have to go before the model does.
        RenderQueue::Instance().OnLevelExit();
        // Tests set these two statics and leave them set, so they are cleared here for the next
        // test.
        StreamingModel::activeFrustum = nullptr;
        StreamingModel::isRenderingStaticLevelGeometry = false;
        model.reset();
        MeshAttributesManager::Instance().Reset();
        ModelAttributesManager::Instance().Reset();
        Technique::DestroyAllTechniques();
        GraphicsFixture::TearDown();
    }

    int Queued() const { return RenderQueue::Instance().GetQueuedCount(); }

    std::vector<uint8_t> image;
    std::unique_ptr<StreamingModel> model;
    StreamingMesh* floor = nullptr;
    StreamingMesh* roof = nullptr;
    MeshAttributes* floorAttributes = nullptr;
    MeshAttributes* roofAttributes = nullptr;
};

TEST_F(StreamingModelTest, VisibleMeshesQueueOneRecordPerBatchAndDraw)
{
    model->Render();
    // Two meshes of one batch each give two records. The flush empties the queue again, so the
    // count after the next Render starts from zero.
    EXPECT_EQ(Queued(), 2);
    RenderQueue::Instance().Flush(0);
    EXPECT_EQ(GXHostTakePrimitives().size(), 2u);
    // Only the roof's own flag changes and the model's attributes stay as they were, so the floor
    // alone is queued.
    roofAttributes->visibilityFlag = BaseAttributes::VF_VISIBLE_NEVER;
    model->Render();
    EXPECT_EQ(Queued(), 1) << "the meshes' own flag without model attributes' say";
}

TEST_F(StreamingModelTest, ReadyDataMarkTheModelsAttributesLoadedAndChildrenFollowTheState)
{
    ModelAttributes* hall = ModelAttributesManager::Instance().GetAttributes("Hall");
    ASSERT_NE(hall, nullptr);
    // SetUp has already interpreted the data, and that alone does not mark the attributes;
    // OnDataIsReady does.
    EXPECT_FALSE(hall->IsLoaded());
    model->OnDataIsReady();
    EXPECT_TRUE(hall->IsLoaded());
    model->SetState(RESOURCE_STATE_LOAD_PENDING);
    // SetState changes only the model it is called on. The child takes the state over in Update.
    model->Update(0.1f);
    EXPECT_EQ(model->children[0]->GetState(), RESOURCE_STATE_LOAD_PENDING);
}

TEST_F(StreamingModelTest, AModelFlaggedNeverDrawsNoneOfItsMeshes)
{
    ModelAttributes* hall = ModelAttributesManager::Instance().GetAttributes("Hall");
    ASSERT_NE(hall, nullptr);
    EXPECT_EQ(floorAttributes->modelAttributes, hall);
    // Both meshes keep their own visible flags, so an empty queue shows that the model's flag
    // overrules them.
    hall->visibilityFlag = BaseAttributes::VF_VISIBLE_NEVER;
    model->Render();
    EXPECT_EQ(Queued(), 0);
}

TEST_F(StreamingModelTest, StaticGeometryIgnoresTheModelsMatrix)
{
    model->SetMatrix(Matrix4::CreateScale(1, 1, 1));
    Matrix4 moved = Matrix4::IDENTITY;
    moved.SetTranslation(10, 0, 0);
    model->SetMatrix(moved);
    model->Render();
    const RenderQueue::ItemMap& opaque = RenderQueue::Instance().GetOpaqueItems();
    ASSERT_FALSE(opaque.empty());
    // The record carries the matrix the model had when it was queued, here the move by 10 along x.
    EXPECT_EQ(opaque.begin()->second.front()->matrix.GetTranslation().x, 10.0f);
    // Drops the records undrawn, so that the first item read below comes from the second Render.
    RenderQueue::Instance().Clear(0);
    StreamingModel::isRenderingStaticLevelGeometry = true;
    model->Render();
    // The model's matrix still says 10, but while the flag is set the record gets a matrix without
    // the move.
    EXPECT_EQ(RenderQueue::Instance().GetOpaqueItems().begin()->second.front()->matrix.GetTranslation().x, 0.0f);
}

TEST_F(StreamingModelTest, CullingByTheLevelsFrustumOnlyWhenEnabled)
{
    StreamingModel::activeFrustum = &FarAway;
    // The callback is set in both halves of the test. Only the model's own switch differs, so it
    // alone decides whether the far view hides the quads.
    model->EnableFrustumCulling(false);
    model->Render();
    EXPECT_EQ(Queued(), 2);
    RenderQueue::Instance().Clear(0);
    model->EnableFrustumCulling(true);
    model->Render();
    EXPECT_EQ(Queued(), 0);
}

TEST_F(StreamingModelTest, OnlyMeshesThatReceiveShadowsAnswerTriangleQueries)
{
    const AABB everything(Vector3(-10, -10, -10), Vector3(10, 10, 10));
    TriangleCounter none;
    model->GetTrianglesInBox(everything, &none);
    EXPECT_EQ(none.count, 0) << "no technique, no shadows";
    // Set through the floor's attributes but on the model they belong to, so the roof answers too:
    // two quads of two triangles make the 4 below.
    floorAttributes->modelAttributes->SetTechnique(0, 0, "ShadowTestTechnique", "");
    TriangleCounter some;
    model->GetTrianglesInBox(everything, &some);
    EXPECT_EQ(some.count, 4) << "both meshes through their model's attributes";
}

// A segment asks every child's meshes that take shadows: only the meshes it
// passes answer (the floor at height 0, the roof at 5, both over x and z 0 to 2).
TEST_F(StreamingModelTest, ASegmentFindsTheTrianglesOfTheMeshesItPasses)
{
    floorAttributes->modelAttributes->SetTechnique(0, 0, "ShadowTestTechnique", "");
    const struct
    {
        const char* what;
        Vector3 from, to;
        // Written in rising order, because the found heights come out of a sorted set.
        std::vector<float> heights;
    } cases[] = {{"through the roof only", Vector3(1.5f, 9, 0.5f), Vector3(1.5f, 2, 0.5f), {5.0f}},
                 {"through both", Vector3(1.5f, 9, 0.5f), Vector3(1.5f, -2, 0.5f), {0.0f, 5.0f}},
                 {"beside both", Vector3(40, 9, 40), Vector3(40, -2, 40), {}}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        HeightsOfTriangles found;
        Ray segment;
        // A ray made from two points ends at the second. In the first case it runs from height 9
        // down to 2, so it meets the roof at 5 and never gets to the floor at 0.
        segment.FromPoints(c.from, c.to);
        model->GetTrianglesIntersectingRay(segment, &found);
        EXPECT_EQ(std::vector<float>(found.heights.begin(), found.heights.end()), c.heights);
    }
}

// The meshes of the model and its children, in order, as many as the room
// given holds and no more.
TEST_F(StreamingModelTest, GetMeshesFillsNoMoreThanItsRoom)
{
    StreamingMesh* found[3] = {nullptr, nullptr, nullptr};
    // Both the start position and the result: GetMeshes counts on from it, so it has to be zeroed
    // before the second call fills the array from the front again.
    unsigned count = 0;
    model->GetMeshes(found, count, 1);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(found[0], floor);
    EXPECT_EQ(found[1], nullptr);
    count = 0;
    model->GetMeshes(found, count, 3);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(found[0], floor);
    EXPECT_EQ(found[1], roof);
    // Only two meshes exist, so the third place keeps the null it was given.
    EXPECT_EQ(found[2], nullptr);
}

// A mesh the game calls water goes to the water handler, with its model,
// before it is queued like any other; without a handler it is only queued.
TEST_F(StreamingModelTest, WaterMeshesGoToTheWaterHandlerBeforeTheyAreQueued)
{
    // Static so that the lambdas below can reach them without a capture. They keep their contents
    // when the test is repeated, hence the assignments that follow.
    static MeshAttributes* water = nullptr;
    static std::vector<std::pair<StreamingModel*, Mesh*>> handled;
    water = floorAttributes;
    handled.clear();
    // The hooks are globals that TearDown does not touch, so the test saves them and puts them
    // back itself.
    const auto savedIs = StreamingModel::isWaterMesh;
    const auto savedHandle = StreamingModel::handleWater;
    StreamingModel::isWaterMesh = [](ModelAttributes*, MeshAttributes* mesh) { return mesh == water; };
    StreamingModel::handleWater = [](StreamingModel* owner, Mesh* mesh) { handled.emplace_back(owner, mesh); };
    model->Render();
    EXPECT_EQ(Queued(), 2);
    ASSERT_EQ(handled.size(), 1u);
    // The owner passed on is the child that holds the mesh, not the model on which Render was
    // called.
    EXPECT_EQ(handled[0].first, model->children[0]);
    EXPECT_EQ(handled[0].second, floor);
    RenderQueue::Instance().Clear(0);
    // The floor still counts as water here. With nobody to handle it, it must be queued like the
    // roof and not be dropped.
    StreamingModel::handleWater = nullptr;
    model->Render();
    EXPECT_EQ(Queued(), 2);
    StreamingModel::isWaterMesh = savedIs;
    StreamingModel::handleWater = savedHandle;
}

TEST_F(StreamingModelTest, AMovedImageDrawsTheSameFromItsNewPlace)
{
    floor->Render(nullptr);
    const GXPrimitiveRecords before = GXHostTakePrimitives();
    ASSERT_EQ(before.size(), 1u);

    // Stands for a block that moves while its load is still under way.
    model->SetState(RESOURCE_STATE_LOAD_PENDING);
    std::vector<uint8_t> early(image);
    model->OnMemoryMoved(early.data());
    EXPECT_EQ(model->GetImageAddress(), early.data());
    // The vertex stream still lies inside the first image, so the move has not touched the meshes'
    // pointers.
    EXPECT_EQ(floor->GetVertexUnit()->GetHandleForBuffer(0) >= static_cast<void*>(image.data()) &&
                  floor->GetVertexUnit()->GetHandleForBuffer(0) < static_cast<void*>(image.data() + image.size()),
              true)
        << "not ready: only the address is recorded";
    // Brings the recorded address back in line with the pointers before the state turns ready,
    // since from then on a move adjusts the pointers too.
    model->OnMemoryMoved(image.data());
    model->SetState(RESOURCE_STATE_READY);

    std::vector<uint8_t> moved(image);
    model->OnMemoryMoved(moved.data());
    // Overwritten so that a pointer left behind reads rubbish and changes the drawn positions,
    // instead of finding the same bytes and passing unnoticed.
    std::fill(image.begin(), image.end(), 0xEE); // the old place is gone
    floor->Render(nullptr);
    roof->Render(nullptr);
    const GXPrimitiveRecords after = GXHostTakePrimitives();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_TRUE(SamePositions(after[0], before[0]));
    EXPECT_EQ(after[1].vertices[0].position[1], 5.0f) << "separate arrays too";

    floorAttributes->modelAttributes->SetTechnique(0, 0, "ShadowTestTechnique", "");
    TriangleCounter counter;
    model->GetTrianglesInBox(AABB(Vector3(-10, -10, -10), Vector3(10, 10, 10)), &counter);
    EXPECT_EQ(counter.count, 4) << "the trees moved with the image";
}

TEST_F(StreamingModelTest, AnImageInAHeapBlockFollowsTheBlockWhenDefragmentationMovesIt)
{
    floor->Render(nullptr);
    const GXPrimitiveRecords expected = GXHostTakePrimitives();
    ASSERT_EQ(expected.size(), 1u);
    // Rounds up to a multiple of 32: 100 becomes 131 and, with the low five bits cleared, 128.
    const unsigned length = (static_cast<unsigned>(image.size()) + 31u) & ~31u;
    // Compares with what the fixture's own model drew, so the models in heap blocks need no
    // expected positions of their own.
    const auto drawsTheFloor = [&](StreamingModel& m)
    {
        m.children.at(0)->meshes.at(0)->Render(nullptr);
        const GXPrimitiveRecords drawn = GXHostTakePrimitives();
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_TRUE(SamePositions(drawn[0], expected[0]));
    };

    // Moved before its data are interpreted: the address is recorded, and
    // the data are read from the new place.
    StreamingModel early("hall.gimg", length);
    // The block is rounded up, so the true length of the image is told separately.
    early.SetImageLength(static_cast<unsigned>(image.size()));
    {
        PlacedBlock placed(early);
        ASSERT_TRUE(placed.InOrder());
        std::memcpy(early.MovableMemory::Lock(), image.data(), image.size());
        early.MovableMemory::Unlock();
        unsigned char* old = placed.Move();
        EXPECT_NE(old, AddressOf(early));
        // No buffer is passed: the model reads the bytes from its own block, at the place the
        // block has by now.
        early.OnDataLoaded(nullptr, 0);
        EXPECT_EQ(early.GetImageAddress(), AddressOf(early));
        drawsTheFloor(early);
        // The meshes point into the block, so they go before the end of this scope takes the block
        // out of its heap.
        early.FreeData();
    }

    // Moved when ready: streams, display lists and trees follow; the old
    // place is overwritten.
    StreamingModel ready("hall.gimg", length);
    ready.SetImageLength(static_cast<unsigned>(image.size()));
    PlacedBlock placed(ready);
    std::memcpy(ready.MovableMemory::Lock(), image.data(), image.size());
    ready.MovableMemory::Unlock();
    // This time the data is interpreted before the move, so pointers into the block exist and have
    // to be carried along.
    ready.OnDataLoaded(nullptr, 0);
    ASSERT_EQ(ready.GetState(), RESOURCE_STATE_READY);
    unsigned char* old = placed.Move();
    ASSERT_NE(old, AddressOf(ready));
    EXPECT_EQ(ready.GetImageAddress(), AddressOf(ready));
    // The sizes chosen in PlacedBlock keep the new place clear of the old one, so this wipes only
    // what was left behind.
    std::memset(old, 0xEE, image.size());
    drawsTheFloor(ready);
    // Only the floor of this second model gets attributes. Its roof has none and gives no
    // triangles, which is why 2 are expected and not 4.
    MeshAttributesManager::Instance().CreateMeshAttributes("Hall|Floor", ready.children[0]->meshes[0], false, "");
    MeshAttributesManager::Instance().GetAttributes("Hall|Floor")->modelAttributes->SetTechnique(
        0, 0, "ShadowTestTechnique", "");
    TriangleCounter counter;
    ready.GetTrianglesInBox(AABB(Vector3(-10, -10, -10), Vector3(10, 10, 10)), &counter);
    EXPECT_EQ(counter.count, 2) << "the floor's tree moved with the block";
    ready.FreeData();
}

TEST_F(StreamingModelTest, TexturesAreReadyWhenEverySlotIsFilledAndEveryTextureIsSettled)
{
    GimgFileDesc file;
    file.materials = {{"Granite", {"rock_a", "rock_b"}}};
    file.models = {{"Hall", {GimgWriter::Quad("Floor", Vector3(0, 0, 0), 2, true, true)}}};
    std::vector<uint8_t> bytes = GimgWriter::Write(file);
    StreamingModel textured("textured.gimg");
    // The material names two textures, but nothing loads them here. Its slots stay empty until the
    // test fills them by hand.
    textured.OnDataLoaded(bytes.data(), static_cast<unsigned>(bytes.size()));
    BaseMaterial* granite = textured.GetMaterial(0);
    ASSERT_NE(granite, nullptr);
    Texture* a = new Texture("a", 4, 4);
    Texture* b = new Texture("b", 4, 4);
    a->SetState(RESOURCE_STATE_READY);
    // The states are set directly, so that each step below changes just one thing.
    b->SetState(RESOURCE_STATE_LOAD_PENDING);

    EXPECT_FALSE(textured.AreTexturesReady()) << "empty slots";
    granite->AddTexture(a, false);
    granite->AddTexture(b, false);
    EXPECT_FALSE(textured.AreTexturesReady()) << "one still loading";
    EXPECT_FALSE(textured.GetTexturesError());
    b->SetState(RESOURCE_STATE_LOADING_ERROR);
    EXPECT_TRUE(textured.AreTexturesReady()) << "a failed texture is settled";
    EXPECT_TRUE(textured.GetTexturesError());
    // Goes back to loading only to show that the first yes is remembered: the textures are not
    // asked again.
    b->SetState(RESOURCE_STATE_LOAD_PENDING);
    EXPECT_TRUE(textured.AreTexturesReady()) << "once ready, for good";
    textured.FreeData();
}

} // namespace
