#include "Console/Kits/Animation/AnimationKit.h"
#include "Library/Graphics/BaseMaterial.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Graphics/Texture.h"
#include "Library/Graphics/Granny/AnimationTracker.h"
#include "Library/Graphics/Granny/Granny.h"
#include "Library/Graphics/Granny/GrannyAnimation.h"
#include "Library/Graphics/Granny/GrannyMesh.h"
#include "Library/Graphics/Granny/GrannyMeshTemplate.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Graphics/Granny/GrannyModelTemplate.h"
#include "Library/Graphics/Granny/GrannySkeleton.h"
#include "Library/Math/Matrix4.h"
#include "Library/Graphics/3d/AttributeStream.h"
#include "Library/Graphics/3d/VertexUnit.h"
#include "tests/Library/Graphics/wii/GraphicsFixture.h"
#include "tests/Support/AnimationDisc.h"
#include "tools/Builders/AnimationFixtures.h"
#include "tools/Builders/ImageWriters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using AnimationFile::Content;

Vector3 Translation(const GrannyModel& model, int bone)
{
    Matrix4 m;
    model.GetPosedBoneMatrix(bone, m);
    return m.GetTranslation();
}

float BigFloat(const unsigned char* p)
{
    const uint32_t bits = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

// The vertex memory the pipe reads (big-endian), empty without a unit.
std::vector<unsigned char> Vertices(const Mesh& mesh)
{
    VertexUnit* unit = mesh.GetVertexUnit();
    if (unit == nullptr || !unit->Lock(0, 0, -1, LOCKFLAG_READONLY))
        return {};
    const auto* data = static_cast<const unsigned char*>(unit->GetLockedData());
    std::vector<unsigned char> bytes(data, data + unit->GetSize() * unit->GetDescriptor().GetVertexSize(0));
    unit->Unlock();
    return bytes;
}

// The positions the pipe drew, triangle corner by corner.
std::vector<Vector3> DrawnPositions()
{
    std::vector<Vector3> positions;
    for (const GXPrimitiveRecord& primitive : GXHostTakePrimitives())
        for (const GXVertexRecord& v : primitive.vertices)
            positions.emplace_back(v.position[0], v.position[1], v.position[2]);
    return positions;
}

// The rig in the level scene, with its walk, the delta wave and "stride",
// a walk whose root moves by (2, 0, 2) in 2 s.
class GrannyModelTest : public GraphicsFixture
{
protected:
    void SetUp() override
    {
        GraphicsFixture::SetUp();
        disc.Put("Data/Common/hero.gr2", AnimationFixtures::RigModel());
        disc.Put("Data/Common/walk.gr2", AnimationFixtures::RigWalk());
        disc.Put("Data/Wii/wave.grz", AnimationFixtures::RigWave());
        disc.Put("Data/Wii/wave2.grz", AnimationFixtures::RigWave());
        Content stride = AnimationFixtures::RigWalk();
        stride.animations[0].groups[0].tracks[0].positions[1].value = {2, 0, 2};
        disc.Put("Data/Common/stride.gr2", stride);
        ASSERT_NE(Level().Load("<CP>/hero.gr2", nullptr, GrannyScene::LOADFLAG_DEFAULT), nullptr);
        hero = Level().GetModelTemplate("Hero");
        model.reset(hero->InstantiateModel());
    }

    // Vertex units and display lists go back to the test's device.
    void TearDown() override
    {
        model.reset();
        Level().UnloadAll();
        GraphicsFixture::TearDown();
    }

    static Granny& Level() { return Granny::Instance(); }

    // Kept packed, an animation reaches the templates only when told to (or
    // when first played): a delta flag set here is seen by the trackers.
    GrannyAnimation* LoadAnimation(const char* path, bool delta = false)
    {
        GrannyFile* file = Level().LoadAnimation(path, delta ? GrannyScene::LOADFLAG_LEAVE_COMPRESSED
                                                             : GrannyScene::LOADFLAG_DEFAULT);
        std::vector<GrannyAnimation*> animations;
        Level().GetAnimations(file, animations);
        if (animations.empty())
            return nullptr;
        animations[0]->SetDelta(delta);
        return animations[0];
    }

    AnimationDisc disc;
    GrannyModelTemplate* hero = nullptr;
    std::unique_ptr<GrannyModel> model;
};

TEST_F(GrannyModelTest, BeforeTheFirstAnimatedUpdateBonesAreAtRest)
{
    EXPECT_FALSE(model->WasAnimated());
    EXPECT_TRUE(Translation(*model, 2).Equals(Vector3(0, 2, 0), 1e-6f));
    EXPECT_TRUE(Translation(*model, 99).Equals(Vector3::ZERO, 0.0f)); // outside: the identity
    model->Update(0.5f);
    EXPECT_FALSE(model->WasAnimated()); // no tracker is active
    EXPECT_FLOAT_EQ(model->GetClock(), 0.5f);
    EXPECT_EQ(model->GetSkeleton()->FindBone("spine"), 1);
    EXPECT_EQ(model->GetSkeleton()->FindBone("sp", 2), 1);
    EXPECT_EQ(model->GetSkeleton()->FindBone("tail"), -1);
}

TEST_F(GrannyModelTest, InactiveOrWeightlessTrackersKeepThePoseAndTheSkinning)
{
    LoadAnimation("<CP>/walk.gr2");
    AnimationTracker* walk = model->GetAnimationTracker("walk", false);
    ASSERT_NE(walk, nullptr);
    walk->StartForward();
    model->Update(1.0f);
    ASSERT_TRUE(model->WasAnimated());
    EXPECT_FALSE(model->IsDeformed());
    model->Render();
    EXPECT_TRUE(model->IsDeformed());
    Matrix4 head;
    model->GetPosedBoneMatrix(2, head);
    const std::vector<unsigned char> skinned = Vertices(*model->GetGrannyMesh(0));
    ASSERT_FALSE(skinned.empty());
    // The spine, and the head with it, has turned an eighth about Y.
    EXPECT_NEAR(head.entry[0], std::sqrt(0.5f), 1e-5f);

    for (int variant = 0; variant < 2; ++variant)
    {
        if (variant == 0)
            walk->SetWeight(0.0f);
        else
            walk->Stop();
        model->Update(0.5f);
        Matrix4 again;
        model->GetPosedBoneMatrix(2, again);
        EXPECT_EQ(0, std::memcmp(again.entry, head.entry, sizeof head.entry)) << variant;
        EXPECT_TRUE(model->IsDeformed()) << variant;
        EXPECT_EQ(Vertices(*model->GetGrannyMesh(0)), skinned) << variant;
    }
    EXPECT_FLOAT_EQ(model->GetClock(), 2.0f);
}

TEST_F(GrannyModelTest, RootMotionIsScaledByTheModelScale)
{
    LoadAnimation("<CP>/stride.gr2");
    AnimationTracker* stride = model->GetAnimationTracker("stride", false);
    stride->StartForward();
    model->scale = Vector3(2, 3, 0.5f); // each axis by its own factor
    model->EnableVda(true);
    model->Update(0.5f);
    EXPECT_TRUE(model->GetVdaMotion().Equals(Vector3(1.0f, 0.0f, 0.25f), 1e-5f));
    // The root stays at its start in the pose: the owner moves the model.
    EXPECT_TRUE(Translation(*model, 0).Equals(Vector3::ZERO, 1e-6f));
    model->EnableVda(false);
    EXPECT_TRUE(model->GetVdaMotion().Equals(Vector3::ZERO, 0.0f));
    EXPECT_TRUE(model->GetVdaRotation() == Matrix3::IDENTITY);
}

TEST_F(GrannyModelTest, DeltaAnimationsShareOneDeltaLayerAndAddTheirChange)
{
    GrannyAnimation* wave = LoadAnimation("<CP>/wave.gr2", true);
    ASSERT_NE(wave, nullptr);
    hero->AddAnimation(wave);
    ASSERT_EQ(model->GetAnimationLayerCount(), 1);
    AnimationLayer* layer = model->GetAnimationLayer(0);
    EXPECT_TRUE(layer->IsDelta());
    EXPECT_FLOAT_EQ(layer->GetLayeringWeightNone(), 1.0f);
    EXPECT_FLOAT_EQ(layer->GetLayeringWeightAll(), 1.0f);
    AnimationTracker* tracker = model->GetAnimationTracker(wave);
    EXPECT_EQ(tracker->GetLayer(), 1u);
    EXPECT_TRUE(tracker->IsDeltaPrepared());
    GrannyAnimation* second = LoadAnimation("<CP>/wave2.gr2", true);
    hero->AddAnimation(second);
    EXPECT_EQ(model->GetAnimationLayerCount(), 1);
    EXPECT_EQ(model->GetAnimationTracker(second)->GetLayer(), 1u);

    // The wave moves the head by (0, 2, 0) from its pose at clock 0.
    tracker->StartForward();
    model->Update(0.5f);
    EXPECT_TRUE(Translation(*model, 2).Equals(Vector3(0, 4, 0), 1e-5f));
    EXPECT_TRUE(Translation(*model, 1).Equals(Vector3(0, 1, 0), 1e-5f));
}

TEST_F(GrannyModelTest, PosedBonesAreSkinnedAtTheNextRender)
{
    model->Render(); // rest vertices
    GrannyMesh* body = model->GetGrannyMesh(0);
    const int stride = body->GetStrippedDescriptor().GetDescriptions().size() == 3 ? 32 : 0;
    ASSERT_EQ(stride, 32); // Position, Normal, TextureCoordinates0
    EXPECT_FLOAT_EQ(BigFloat(Vertices(*body).data() + 3 * stride + 8), 0.0f);

    model->CopySkeletonMatricesToWorldPose();
    Matrix4 head;
    model->GetPosedBoneMatrix(2, head);
    head.entry[14] += 1.0f; // one forward
    model->PoseBone(2, head);
    EXPECT_FALSE(model->IsDeformed());
    const size_t depth = GraphicsManager::Instance().GetStack(MATRIXSTACK_WORLD).size();
    model->Render();
    EXPECT_EQ(GraphicsManager::Instance().GetStack(MATRIXSTACK_WORLD).size(), depth); // pushes and pops pair
    EXPECT_TRUE(model->IsDeformed());
    const std::vector<unsigned char> skinned = Vertices(*body);
    ASSERT_EQ(skinned.size(), 4u * stride);
    const unsigned char* vertices = skinned.data();
    EXPECT_FLOAT_EQ(BigFloat(vertices + 3 * stride + 8), 1.0f);               // on the head
    EXPECT_FLOAT_EQ(BigFloat(vertices + 2 * stride + 8), 128.0f / 255.0f);   // half on it
    EXPECT_FLOAT_EQ(BigFloat(vertices + 0 * stride + 8), 0.0f);               // on the root
    // The rigid hat follows the head with its bone matrix.
    const Model::MeshBinding& hat = model->meshes.at(1);
    EXPECT_TRUE(hat.rigidBinding);
    EXPECT_EQ(hat.boneIndex, 2);
    ASSERT_NE(hat.matrix, nullptr);
    EXPECT_FLOAT_EQ(hat.matrix->entry[14], 1.0f);
    // Vertex memory goes and comes back.
    model->FreeVertexUnit();
    EXPECT_EQ(body->GetVertexUnit(), nullptr);
    model->CheckVertexUnit();
    EXPECT_EQ(Vertices(*body).size(), 4u * stride);
    EXPECT_EQ(model->FindGrannyMesh("Hat"), 1);
    EXPECT_EQ(model->FindGrannyMesh("hat"), -1);
}

TEST_F(GrannyModelTest, MeshesAreBoundByTheirTemplatesAndDeformedByTheirLayout)
{
    ASSERT_EQ(model->meshes.size(), 2u);
    EXPECT_FALSE(model->meshes[0].rigidBinding);
    EXPECT_EQ(model->meshes[0].boneIndex, -1);
    EXPECT_EQ(model->GetGrannyMesh(0)->GetDeformationType(), GrannyDeformPositionNormal);
    // Normal and tangent without binormal: the position-normal-tangent deformer.
    Content tangents = AnimationFixtures::RigModel();
    AnimationFile::Mesh& hat = tangents.meshes[1];
    hat.vertexType.insert(hat.vertexType.begin() + 2, AnimationFile::Member{AnimationFile::REAL32, "Tangent", 3, 0});
    for (std::vector<float>& v : hat.vertices)
        v.insert(v.begin() + 6, {1, 0, 0});
    tangents.models[0].name = "Tangents";
    disc.Put("Data/Common/tangents.gr2", tangents);
    ASSERT_NE(Level().Load("<CP>/tangents.gr2", nullptr, GrannyScene::LOADFLAG_DEFAULT), nullptr);
    std::unique_ptr<GrannyModel> other(Level().GetModelTemplate("Tangents")->InstantiateModel());
    EXPECT_EQ(other->GetGrannyMesh(1)->GetDeformationType(), GrannyDeformPositionNormalTangent);
}

TEST_F(GrannyModelTest, TheBoundingSphereHoldsTheBoneBoxesAsPosed)
{
    // At rest the body's boxes reach from the root's to the head's.
    const Sphere rest = model->GetBoundingSphere();
    EXPECT_TRUE(rest.IsInside(Vector3(-0.4f, -0.4f, 0.0f)));
    EXPECT_TRUE(rest.IsInside(Vector3(0.9f, 2.4f, 0.4f)));
    EXPECT_FALSE(rest.IsInside(Vector3(0.0f, 0.0f, 3.0f)));
    model->CopySkeletonMatricesToWorldPose();
    Matrix4 head;
    model->GetPosedBoneMatrix(2, head);
    head.entry[14] += 3.0f;
    model->PoseBone(2, head);
    model->Render();
    model->ComputeBoundingSphere();
    EXPECT_TRUE(model->GetBoundingSphere().IsInside(Vector3(0.0f, 2.0f, 3.0f)));
    EXPECT_TRUE(model->GetBoundingSphere().IsInside(Vector3(0.0f, 0.0f, 0.0f)));
}

TEST_F(GrannyModelTest, EachTriangleGroupHasAMaterialAndDoubleSidedOnesAreNotCulled)
{
    const GrannyMesh* body = model->GetGrannyMesh(0);
    ASSERT_EQ(body->GetBatchCount(), 2u);
    BaseMaterial* skin = body->GetBatchMaterial(0);
    BaseMaterial* rock = body->GetBatchMaterial(1);
    EXPECT_STREQ(skin->GetName(), "Skin");
    EXPECT_STREQ(rock->GetName(), "Rock_DOUBLE_01");
    EXPECT_EQ(skin->GetTextureCount(), 1u); // one map (no texture: the test loads none)
    EXPECT_EQ(skin->GetRenderStates()->Find(RenderStates::CULLING), nullptr);
    const RsValue* culling = rock->GetRenderStates()->Find(RenderStates::CULLING);
    ASSERT_NE(culling, nullptr);
    EXPECT_EQ(*culling, 0u);
}

TEST_F(GrannyModelTest, MeshesThatUseAlphaAreDrawnLastTheLastOneFirst)
{
    // The hero again with textures of its own, and its meshes twice over.
    disc.Put("Data/Common/Textured/hero.gr2", AnimationFixtures::RigModel());
    TgaDesc picture;
    picture.width = picture.height = 4;
    picture.depth = 24; // no alpha: only the mesh made to use it sorts last
    picture.pixels.assign(4 * 4 * 4, 200);
    for (const char* name : {"skin.tga", "cloth_light.tga", "cloth.tga", "cloth_bump.tga", "rock.tga"})
        disc.Put(std::string("Data/Common/Maps/") + name, BuildTga(picture));
    GrannyFile* file = Level().Load("<CP>/Textured/hero.gr2", "<CP>/Maps", GrannyScene::LOADFLAG_DEFAULT);
    ASSERT_NE(file, nullptr);
    std::vector<GrannyModelTemplate*> templates;
    Level().GetModelTemplates(file, templates);
    std::unique_ptr<GrannyModel> textured(templates.at(0)->InstantiateModel());
    textured->SetMeshTemplates(file, true);
    ASSERT_EQ(textured->meshes.size(), 4u); // body, hat, body, hat
    Texture* cloth = textured->GetGrannyMesh(1)->GetBatchMaterial(0)->GetTexture(2);
    ASSERT_NE(cloth, nullptr);
    cloth->useAlpha = true;
    textured->UpdateRenderOrder();
    cloth->useAlpha = false; // the texture is shared by name
    EXPECT_EQ(textured->GetRenderOrder(), (std::vector<int>{0, 2, 3, 1}));
}

TEST_F(GrannyModelTest, ModelsOutliveTheirTemplate)
{
    LoadAnimation("<CP>/walk.gr2");
    ASSERT_EQ(model->GetAnimationTrackerCount(), 1u);
    Level().UnloadAll();
    EXPECT_EQ(model->GetModelTemplate(), nullptr);
    EXPECT_EQ(model->GetAnimationTrackerCount(), 0u); // the animation went with the scene
    EXPECT_TRUE(model->meshes.empty()); // and the meshes with their lists and vertices
    model->Render();
}

TEST_F(GrannyModelTest, ASecondInstanceReusesTheBatchesAndKeepsNoIndexStream)
{
    GrannyMesh* body = model->GetGrannyMesh(0);
    GrannyMeshTemplate* bodyTemplate = body->GetMeshTemplate();
    // The index stream was needed only to build the display lists.
    EXPECT_EQ(body->GetIndexStream(), nullptr);
    EXPECT_FALSE(bodyTemplate->HasIndexBuffer());
    ASSERT_EQ(body->GetBatchCount(), 2u);
    ASSERT_NE(bodyTemplate->GetBatch(0), nullptr);
    EXPECT_EQ(bodyTemplate->GetBatch(2), nullptr);

    const int streams = AttributeStream::GetLiveStreamCount();
    std::unique_ptr<GrannyModel> second(hero->InstantiateModel());
    EXPECT_EQ(AttributeStream::GetLiveStreamCount(), streams); // no index stream, no vertices yet
    GrannyMesh* secondBody = second->GetGrannyMesh(0);
    EXPECT_EQ(secondBody->GetIndexStream(), nullptr);
    for (unsigned g = 0; g < 2; ++g)
        EXPECT_EQ(secondBody->GetBatchBag(g)->batch, bodyTemplate->GetBatch(g)) << g;
    EXPECT_NE(secondBody->GetBatchMaterial(1), body->GetBatchMaterial(1)); // materials are the mesh's own

    // The shared lists draw the second instance at rest: body, then hat.
    GXHostTakePrimitives();
    second->Render();
    const std::vector<Vector3> drawn = DrawnPositions();
    const std::vector<Vector3> expected = {{0, 0, 0}, {1, 1, 0}, {0, 2, 0}, {1, 1, 0},   {1, 2, 0},
                                           {0, 2, 0}, {0, 0, 0}, {0.5f, 0, 0}, {0, 0, 0.5f}};
    ASSERT_EQ(drawn.size(), expected.size());
    for (size_t i = 0; i < drawn.size(); ++i)
        EXPECT_TRUE(drawn[i].Equals(expected[i], 1e-6f)) << i;
}

TEST_F(GrannyModelTest, RigidInstancesShareOneFilledVertexUnitUntilOneIsSkinned)
{
    std::unique_ptr<GrannyModel> second(hero->InstantiateModel());
    GrannyMesh* hat = model->GetGrannyMesh(1);
    GrannyMesh* secondHat = second->GetGrannyMesh(1);
    model->CheckVertexUnit();
    second->CheckVertexUnit();
    ASSERT_NE(hat->GetVertexUnit(), nullptr);
    EXPECT_EQ(hat->GetVertexUnit(), secondHat->GetVertexUnit());
    EXPECT_TRUE(hat->HasSharedVertexUnit());
    const std::vector<unsigned char> rest = Vertices(*secondHat);
    ASSERT_EQ(rest.size(), 3u * 32u);
    EXPECT_FLOAT_EQ(BigFloat(rest.data() + 32 + 0), 0.5f); // vertex 1 x

    // Skinning one hat gives it a unit of its own; the other keeps the rest vertices.
    std::vector<float> composite(3 * 16, 0.0f);
    for (int bone = 0; bone < 3; ++bone)
    {
        for (int d = 0; d < 4; ++d)
            composite[static_cast<size_t>(16 * bone + 5 * d)] = 1.0f;
        composite[static_cast<size_t>(16 * bone + 12)] = 2.0f; // moved along x
    }
    hat->DeformVertices(composite.data());
    EXPECT_FALSE(hat->HasSharedVertexUnit());
    EXPECT_TRUE(secondHat->HasSharedVertexUnit());
    EXPECT_FLOAT_EQ(BigFloat(Vertices(*hat).data() + 32), 2.5f);
    EXPECT_EQ(Vertices(*secondHat), rest);

    // The shared unit lives while an instance uses it.
    const int streams = AttributeStream::GetLiveStreamCount();
    secondHat->FreeVertexUnit();
    EXPECT_EQ(AttributeStream::GetLiveStreamCount(), streams - 3); // position, normal, uv
    EXPECT_FALSE(secondHat->GetMeshTemplate()->ReleaseSharedVertexUnit(hat->GetVertexUnit()));
}

TEST_F(GrannyModelTest, AStaticMeshOfATemplateDrawsItsGroupsAndBoundsItsVertices)
{
    GrannyMeshTemplate* bodyTemplate = model->GetGrannyMesh(0)->GetMeshTemplate();
    Mesh* plain = bodyTemplate->CreateMesh(true, true, true, nullptr);
    ASSERT_NE(plain->GetIndexStream(), nullptr);
    EXPECT_FALSE(bodyTemplate->HasIndexBuffer()); // the mesh keeps the stream it was given
    ASSERT_EQ(plain->GetBatchCount(), 2u);
    EXPECT_STREQ(plain->GetBatchMaterial(1)->GetName(), "Rock_DOUBLE_01");
    EXPECT_EQ(plain->GetBatchBag(1)->startIndex, 3);

    GXHostTakePrimitives();
    plain->Render(nullptr);
    const std::vector<Vector3> drawn = DrawnPositions();
    ASSERT_EQ(drawn.size(), 6u);
    EXPECT_TRUE(drawn[4].Equals(Vector3(1, 2, 0), 1e-6f));

    // In a model's binding the plain mesh is bounded by its vertices.
    delete model->meshes[1].mesh;
    model->meshes[1].mesh = plain;
    model->meshes[1].visible = true;
    model->meshes[0].visible = false;
    model->ComputeBoundingSphere();
    EXPECT_TRUE(plain->GetAABoundingBox().minVertex.Equals(Vector3(0, 0, 0), 0.0f));
    EXPECT_TRUE(plain->GetAABoundingBox().maxVertex.Equals(Vector3(1, 2, 0), 0.0f));
    EXPECT_GT(model->GetBoundingSphere().radius, 1.0f);

    // Without index stream or batches: vertices only.
    std::unique_ptr<Mesh> bare(bodyTemplate->CreateMesh(false, false, false, nullptr));
    EXPECT_EQ(bare->GetIndexStream(), nullptr);
    EXPECT_EQ(bare->GetBatchCount(), 0u);
    EXPECT_EQ(Vertices(*bare).size(), 4u * 32u);
}

} // namespace
