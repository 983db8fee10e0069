// Meshes, models, generated meshes and 3D debug drawing, seen through the
// recording pipe's log of primitives.
#include "Library/Graphics/3d/AttributeStream.h"
#include "Library/Graphics/3d/Mesh.h"
#include "Library/Graphics/3d/MeshGenerator.h"
#include "Library/Graphics/3d/Model.h"
#include "Library/Graphics/3d/Render3d.h"
#include "Library/Graphics/3d/VertexUnit.h"
#include "Library/Graphics/BaseMaterial.h"
#include "Library/Graphics/Technique.h"
#include "Library/Graphics/Texture.h"
#include "Library/Math/Sphere.h"
#include "Library/Math/Vector2.h"
#include "tests/Library/Graphics/wii/GraphicsFixture.h"
#include "tests/Support/RecordingSerializer.h"

#include <memory>

namespace
{

using R = RenderStates;

// Sets no render states of its own; it only counts the calls that Mesh makes around each batch it
// draws.
class CountingTechnique : public Technique
{
public:
    void PreRender(RenderStatesBuffer*) override { ++preRenders; }
    void PostRender() override { ++postRenders; }
    int preRenders = 0;
    int postRenders = 0;
};

class MeshTest : public GraphicsFixture
{
protected:
    // The base comes first, since it starts the pipe and puts in the test's device that the later
    // steps work on. Taking the log empties it, so a test counts its own primitives alone.
    void SetUp() override
    {
        GraphicsFixture::SetUp();
        device.Init();
        RenderStatesCache::InitDefaults();
        VertexUnit::OneTimeInit();
        GXHostTakePrimitives();
    }

    // Copies the positions out through the vertex stream, three floats to a Vector3, in vertex
    // order. The mesh needs a vertex unit with a position stream.
    static std::vector<Vector3> Positions(Mesh* mesh)
    {
        VertexUnit* unit = mesh->GetVertexUnit();
        std::vector<Vector3> out(static_cast<size_t>(unit->GetSize()));
        unit->GetVertexStream(ATTRIBUTEUSAGE_POSITION, 0)
            ->Extract(out.data(), AttributeDescription(ATTRIBUTEUSAGE_POSITION, ATTRIBUTETYPE_FLOAT, 3, 0), 0,
                      unit->GetSize());
        return out;
    }
};

TEST_F(MeshTest, ABoxOutlineHasItsCornersAtTheHalfSizeAndTwelveLines)
{
    std::unique_ptr<Mesh> box(MeshGenerator::Instance().CreateBoxOutlines(Vector3(1, 2, 3), Color(1.0f, 0.5f, 0.0f, 1.0f)));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetIndexStream()->GetSize(), 24);
    const std::vector<Vector3> p = Positions(box.get());
    ASSERT_EQ(p.size(), 8u);
    EXPECT_EQ(p[0], Vector3(-1, 2, -3));
    EXPECT_EQ(p[6], Vector3(1, -2, 3));
    uint32_t colour = 0;
    box->GetVertexUnit()->GetVertexStream(ATTRIBUTEUSAGE_COLOR, 0)->Extract(
        &colour, AttributeDescription(ATTRIBUTEUSAGE_COLOR, ATTRIBUTETYPE_U32, 1, 0), 7, 1);
    // Red is in the top byte and alpha in the lowest: 1.0, 0.5, 0.0, 1.0 become FF, 7F, 00, FF.
    EXPECT_EQ(colour, 0xFF7F00FFu) << "channels truncated: 0.5 gives 127";
    EXPECT_EQ(MeshGenerator::ColorBytes(Color(0.5f, 0.5f, 0.5f, 0.5f)), 0x7F7F7F7Fu);

    box->Render(nullptr);
    const GXPrimitiveRecords log = GXHostTakePrimitives();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].type, GX_LINES);
    ASSERT_EQ(log[0].vertices.size(), 24u);
    // The log follows the index order, so line n, counted from 0, owns vertices 2n and 2n + 1:
    // vertex 3 ends the second line and vertex 23 the twelfth.
    EXPECT_EQ(log[0].vertices[3].position[0], 1.0f) << "line 1-2 ends at corner 2";
    EXPECT_EQ(log[0].vertices[3].position[2], 3.0f);
    EXPECT_EQ(log[0].vertices[23].position[1], -2.0f) << "last line 3-7 ends at corner 7";
}

TEST_F(MeshTest, ASphereOfSixBySixCollapsesItsEndRingsToThePoles)
{
    std::unique_ptr<Mesh> sphere(MeshGenerator::Instance().CreateSphere(1.0f, 6, 6, Color::WHITE));
    ASSERT_NE(sphere, nullptr);
    EXPECT_EQ(sphere->GetVertexUnit()->GetSize(), 36);
    // Six rings make five bands of six quads. Two triangles each give 60, and so 180 indices; the
    // sixth slice therefore joins up with the first.
    EXPECT_EQ(sphere->GetIndexStream()->GetSize(), 180);
    EXPECT_EQ(sphere->GetBatchBag(0)->primitiveCount, 60);
    const std::vector<Vector3> p = Positions(sphere.get());
    for (int slice = 0; slice < 6; ++slice)
    {
        // Vertices run slice by slice, six to a slice from top to bottom: slice 2 holds 12 to 17,
        // with 12 at the upper pole and 17 at the lower.
        EXPECT_TRUE(p[static_cast<size_t>(slice * 6)].Equals(Vector3(0, 1, 0), 1e-6f));
        EXPECT_TRUE(p[static_cast<size_t>(slice * 6 + 5)].Equals(Vector3(0, -1, 0), 1e-6f));
    }
    sphere->Render(nullptr);
    const GXPrimitiveRecords log = GXHostTakePrimitives();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].vertices.size(), 180u);
    // A single ring makes no band, and the generator answers with null instead of a mesh.
    EXPECT_EQ(MeshGenerator::Instance().CreateSphere(1.0f, 6, 1, Color::WHITE), nullptr);
}

TEST_F(MeshTest, VisibilityHidesOnlyTheTechniqueFormAndEmptyBatchesAreSkipped)
{
    std::unique_ptr<Mesh> mesh(MeshGenerator::Instance().CreateBoxOutlines(Vector3::ONE, Color::WHITE));
    // The fifth argument is the number of primitives, here none. With the generator's own batch
    // and the next one the mesh has three batches, of which two draw.
    mesh->AddBatch(0, 0, 8, 0, 0, nullptr, false, nullptr, PRIMITIVETYPE_LINELIST, true);
    mesh->AddBatch(0, 0, 8, 4, 2, new Material("owned"), true, nullptr, PRIMITIVETYPE_LINELIST, true);
    CountingTechnique technique;
    mesh->Render(&technique);
    EXPECT_EQ(GXHostTakePrimitives().size(), 2u);
    EXPECT_EQ(technique.preRenders, 2) << "the empty batch is not drawn";
    EXPECT_EQ(technique.postRenders, 2);

    mesh->SetVisible(false);
    mesh->Render(&technique);
    EXPECT_TRUE(GXHostTakePrimitives().empty());
    // The count takes in all three batches, the empty one too, which is skipped here as well.
    mesh->Render(3, &technique);
    EXPECT_EQ(GXHostTakePrimitives().size(), 2u) << "the count form draws a hidden mesh";
    EXPECT_EQ(RenderStatesStack::GetDepth(), 0) << "every batch's states undone";
}

TEST_F(MeshTest, BoundingVolumesAreComputedOnceUntilDirtied)
{
    std::unique_ptr<Mesh> mesh(MeshGenerator::Instance().CreateBoxOutlines(Vector3(1, 2, 3), Color::WHITE));
    mesh->ComputeBoundingVolumes();
    EXPECT_EQ(mesh->GetAABoundingBox().maxVertex, Vector3(1, 2, 3));
    // The sphere has to reach the corners, sqrt(1 + 4 + 9) = 3.742 from the centre; the 1e-4
    // allows for rounding.
    EXPECT_GE(mesh->GetBoundingSphere().radius, Vector3(1, 2, 3).Length() - 1e-4f);
    // Move a corner: nothing changes until the flag is set again.
    const float far[3] = {10, 0, 0};
    // Fill does not mark the volumes as stale, so code that moves vertices must call
    // SetBoundingVolumesDirty itself. Vertex 0 goes to x = 10, while the other corners stay within
    // 1.
    mesh->GetVertexUnit()->GetVertexStream(ATTRIBUTEUSAGE_POSITION, 0)->Fill(
        far, AttributeDescription(ATTRIBUTEUSAGE_POSITION, ATTRIBUTETYPE_FLOAT, 3, 0), 0, 1, LOCKFLAG_SAFE);
    mesh->ComputeBoundingVolumes();
    EXPECT_EQ(mesh->GetAABoundingBox().maxVertex.x, 1.0f);
    mesh->SetBoundingVolumesDirty();
    mesh->ComputeBoundingVolumes();
    EXPECT_EQ(mesh->GetAABoundingBox().maxVertex.x, 10.0f);
}

TEST_F(MeshTest, AnAttachedModelFollowsMatrixTimesBoneTimesOffset)
{
    Model parent;
    Model child;
    parent.SetPosition(Vector3(1, 0, 0));
    parent.SetScale(Vector3(2, 2, 2));
    Model::AttachedModel* attached = new Model::AttachedModel();
    attached->model = &child;
    attached->boneMatrix.SetTranslation(0, 5, 0);
    attached->offset.SetTranslation(0, 0, 7);
    parent.attachedModels.push_back(attached);
    Matrix4 m;
    // Each factor moves along an axis of its own, so the result shows that all three took part.
    // The parent's scale of 2 does not stretch the attachment: if it did, 5 and 7 would come out
    // as 10 and 14.
    parent.CalculateMatrix(*attached, m);
    EXPECT_EQ(m.GetTranslation(), Vector3(1, 5, 7));
    parent.Update(0.1f);
    EXPECT_EQ(child.GetPosition(), Vector3(1, 5, 7));
    EXPECT_EQ(child.GetScale(), Vector3(2, 2, 2));
    child.SetPosition(Vector3::ZERO);
    parent.SetEnabled(false);
    parent.Update(0.1f);
    EXPECT_EQ(child.GetPosition(), Vector3::ZERO) << "a disabled model moves no child";
}

// Reads a given matrix for every matrix key.
class MatrixReader : public RecordingSerializer
{
public:
    // Makes Serialize take the matrix in, so that the value below ends up in the model.
    bool IsWriting() override { return false; }
    void Update(const char* name, Matrix4* m) override
    {
        // The base class notes the key; the matrix is replaced after it, so the base cannot change
        // what the model receives.
        RecordingSerializer::Update(name, m);
        *m = value;
    }
    Matrix4 value;
};

TEST_F(MeshTest, AModelSerializesItsMatrixUnderTheKeyMatrixWhateverItsName)
{
    Model model;
    MatrixReader reader;
    reader.value.SetTranslation(4, 5, 6);
    model.Serialize(&reader, "Statue");
    EXPECT_EQ(reader.Keys(), std::vector<std::string>{"Matrix"});
    EXPECT_EQ(model.GetPosition(), Vector3(4, 5, 6));
}

TEST_F(MeshTest, AModelDrawsItsVisibleBindingsUnderItsMatrixAndScale)
{
    Model model;
    model.meshes.push_back(Model::MeshBinding{MeshGenerator::Instance().CreateBoxOutlines(Vector3::ONE, Color::WHITE)});
    model.meshes.push_back(Model::MeshBinding{MeshGenerator::Instance().CreateBoxOutlines(Vector3::ONE, Color::WHITE)});
    model.SetMeshVisible(1, false);
    model.SetPosition(Vector3(3, 0, 0));
    model.SetScale(Vector3(2, 2, 2));
    GraphicsManager& graphics = GraphicsManager::Instance();
    // The stack need not be empty beforehand, so the test compares depths: Render must pop what it
    // pushes.
    const size_t depth = graphics.GetStack(MATRIXSTACK_WORLD).size();
    model.Render();
    EXPECT_EQ(GXHostTakePrimitives().size(), 1u);
    EXPECT_EQ(graphics.GetStack(MATRIXSTACK_WORLD).size(), depth);
    // The left factor applies first: 1 is scaled to 2, then moved by 3 to give 5. The other order
    // would give (1 + 3) * 2 = 8.
    const Vector3 corner = Matrix4::CreateScale(Vector3(2, 2, 2)) * model.GetMatrix() * Vector3(1, 1, 1);
    EXPECT_EQ(corner, Vector3(5, 2, 2));
}

TEST_F(MeshTest, DebugSpheresAndStatesBlendOnlyWhenNotOpaque)
{
    Render3d& render3d = Render3d::Instance();
    render3d.Init();
    ASSERT_NE(render3d.GetSphereMesh(), nullptr);
    {
        RenderStatesBuffer buffer;
        // A known start: the opaque colour must leave this 0 as it is, and the half-transparent
        // one must turn it to 1.
        RenderStatesCache::Set(R::ALPHA_BLENDING, 0);
        Render3d::SetStates(Color::WHITE, buffer);
        EXPECT_EQ(buffer.GetNumStates(), 9) << "blending untouched";
        EXPECT_EQ(RenderStatesCache::Get(R::ALPHA_BLENDING), 0u);
        EXPECT_EQ(RenderStatesCache::Get(R::COMBINER_COLORARG1, 0), static_cast<RsValue>(R::COMBINERARG_CONSTANT));
        // Empties the buffer, so the next count stands alone: nine states and three more for
        // blending.
        buffer.Reset();
        Render3d::SetStates(Color(1.0f, 1.0f, 1.0f, 0.5f), buffer);
        EXPECT_EQ(buffer.GetNumStates(), 12);
        EXPECT_EQ(RenderStatesCache::Get(R::ALPHA_BLENDING), 1u);
        EXPECT_EQ(RenderStatesCache::Get(R::SOURCE_BLEND), static_cast<RsValue>(R::BLEND_SOURCEALPHA));
        buffer.Reset();
    }
    render3d.Render(Sphere(Vector3(0, 0, 0), 2.0f), Color::WHITE);
    EXPECT_EQ(GXHostTakePrimitives().size(), 1u);
    EXPECT_EQ(RenderStatesStack::GetDepth(), 0);
    render3d.Exit();
    EXPECT_EQ(render3d.GetSphereMesh(), nullptr);
}

TEST_F(MeshTest, QuadsAreAStripWithATextureAndAListWithout)
{
    const Vector3 corners[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    Render3d::RenderQuad(corners, nullptr, nullptr, Color::WHITE, true, false);
    GXPrimitiveRecords log = GXHostTakePrimitives();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].type, GX_TRIANGLES);
    // Two triangles, 0 3 2 and 1 0 2, share the diagonal 0-2 and wind the same way.
    const int listOrder[6] = {0, 3, 2, 1, 0, 2};
    ASSERT_EQ(log[0].vertices.size(), 6u);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(Vector3(log[0].vertices[static_cast<size_t>(i)].position[0],
                          log[0].vertices[static_cast<size_t>(i)].position[1], 0),
                  corners[listOrder[i]]);
    EXPECT_EQ(RenderStatesStack::GetDepth(), 0) << "the five states restored";
    EXPECT_EQ(RenderStatesCache::Get(R::ZWRITE), 1u);

    Texture texture{"t", 8, 8};
    Render3d::RenderQuad(corners, nullptr, &texture, Color::WHITE, true, true);
    log = GXHostTakePrimitives();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].type, GX_TRIANGLESTRIP);
    ASSERT_EQ(log[0].vertices.size(), 4u);
    EXPECT_EQ(log[0].vertices[2].position[1], 1.0f) << "strip order 0, 1, 3, 2";
    EXPECT_EQ(log[0].vertices[2].position[0], 0.0f);
    for (const GXVertexRecord& v : log[0].vertices)
    {
        EXPECT_EQ(v.texCoord[0][0], 0.0f);
        EXPECT_EQ(v.texCoord[0][1], 0.0f);
    }
    const Vector2 uvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    Render3d::RenderQuad(corners, uvs, &texture, Color::WHITE, true, true);
    log = GXHostTakePrimitives();
    ASSERT_EQ(log.size(), 1u);
    // Strip order puts corner 2 last, so its uv must be reordered with it: vertex 3 gets (1, 1).
    EXPECT_EQ(log[0].vertices[3].texCoord[0][0], 1.0f) << "corner 2 carries uv 2";
    EXPECT_EQ(log[0].vertices[3].texCoord[0][1], 1.0f);
}

} // namespace
