// Which meshes are water, and the depth-bias projection of decals.
#include "Game/VisualFx/Shaders/WaterShader.h"
#include "Game/VisualFx/Shaders/DecalShader.h"
#include "Library/Graphics/3d/MeshAttributes.h"
#include "Library/Graphics/3d/ModelAttributes.h"
#include "Library/Graphics/Camera/Camera.h"
#include "Library/Graphics/Camera/CameraManager.h"
#include "Library/Graphics/Technique.h"
#include "Library/Math/Matrix4.h"

#include <gtest/gtest.h>

namespace
{

// IsWaterMesh takes the model's attributes first and the mesh's second. The cases go through null,
// plain and water-flagged values of both, so a change to the fallback order shows up here.
TEST(WaterShaderTest, WaterNeedsModelAttributesThenTheModelsFlagDecidesElseTheMeshs)
{
    // A mesh's own water flag no longer counts without model attributes.
    {
        ModelAttributes model;
        ModelAttributes waterModel;
        MeshAttributes mesh;
        MeshAttributes waterMesh;
        waterModel.SetTechnique(0.0f, 0.0f, "WaterShader", "");
        waterMesh.SetTechnique(0.0f, 0.0f, "WaterShader", "");
        ASSERT_TRUE(waterMesh.IsWater());
        EXPECT_FALSE(WaterShader::IsWaterMesh(nullptr, nullptr));
        EXPECT_FALSE(WaterShader::IsWaterMesh(nullptr, &waterMesh));
        EXPECT_FALSE(WaterShader::IsWaterMesh(&model, &mesh));
        EXPECT_FALSE(WaterShader::IsWaterMesh(&model, nullptr));
        EXPECT_TRUE(WaterShader::IsWaterMesh(&model, &waterMesh));
        EXPECT_TRUE(WaterShader::IsWaterMesh(&waterModel, &mesh));
        EXPECT_TRUE(WaterShader::IsWaterMesh(&waterModel, nullptr));
    }
    Technique::DestroyAllTechniques();
    // The offset is passed by reference and moved on by the call. Starting at 2 with an interval
    // of 3, the next slice would be 3, which wraps to 0.
    unsigned offset = 2;
    WaterShader::CalcFresnelInVertexColor(nullptr, offset, 3, 1.0f, 0.0f, 200);
    EXPECT_EQ(offset, 0u) << "the slice wraps at the interval";
    WaterShader::CalcFresnelInVertexColor(nullptr, offset, 0, 1.0f, 0.0f, 200);
    EXPECT_EQ(offset, 0u) << "an interval of 0 reads as 1";
}

TEST(DecalShaderTest, WithoutACameraTheProjectionIsIdentity)
{
    // This test pushes no camera, so it relies on none being active. The comparison below is exact
    // because no arithmetic is expected.
    const Matrix4 m = DecalShader::BuildDepthBiasProj(-0.01f);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m.entry[i], Matrix4::IDENTITY.entry[i]);
}

TEST(DecalShaderTest, TheActiveCamerasProjectionKeepsAllButItsNearDistance)
{
    // Level-of-detail cross-fades draw one level with it: it must put the
    // model where the camera's own projection does.
    CameraManager& cameras = CameraManager::Instance();
    // A camera left active from elsewhere would otherwise supply the projection.
    cameras.Reset();
    Camera camera;
    cameras.AddCamera(&camera, String("C"));
    ASSERT_TRUE(cameras.PushCameraAndSetActive(&camera, false, 0.0f, 0, 360.0f));
    struct Case
    {
        float nearDistance, farDistance;
    };
    // The camera is pushed once and its projection rebuilt on each pass, so the function has to
    // read the active camera's current matrix. The bias of 0.5 moves the near distances to 2.5 and
    // 0.6 while the far ones stay.
    for (const Case c : {Case{2.0f, 100.0f}, Case{0.1f, 3000.0f}})
    {
        camera.projectionMatrix.BuildPerspective(1.0f, 1.5f, c.nearDistance, c.farDistance, true);
        const Matrix4 m = DecalShader::BuildDepthBiasProj(0.5f);
        Matrix4 expected;
        expected.BuildPerspective(1.0f, 1.5f, c.nearDistance + 0.5f, c.farDistance, true);
        // The tolerance grows with the entry, and its small fixed part covers the entries that are
        // zero.
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(m.entry[i], expected.entry[i], 1e-3f * std::abs(expected.entry[i]) + 1e-6f)
                << "entry " << i << ", near " << c.nearDistance;
    }
    // The manager refers to the camera on this test's stack, so it has to let go before that goes
    // out of scope.
    cameras.Reset();
}

} // namespace
