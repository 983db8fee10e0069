// Which meshes are water, and the depth-bias projection of decals.
#include "Game/VisualFx/Shaders/DecalShader.h"
#include "Game/VisualFx/Shaders/WaterShader.h"
#include "Library/Graphics/3d/MeshAttributes.h"
#include "Library/Graphics/3d/ModelAttributes.h"
#include "Library/Math/Matrix4.h"

#include <gtest/gtest.h>

namespace
{

TEST(WaterShaderTest, TheModelsWaterFlagDecidesElseTheMeshs)
{
    ModelAttributes model;
    MeshAttributes mesh;
    EXPECT_FALSE(WaterShader::IsWaterMesh(nullptr, nullptr));
    EXPECT_FALSE(WaterShader::IsWaterMesh(&model, &mesh));
    EXPECT_FALSE(WaterShader::IsWaterMesh(nullptr, &mesh));
    unsigned offset = 2;
    WaterShader::CalcFresnelInVertexColor(nullptr, offset, 3, 1.0f, 0.0f, 200);
    EXPECT_EQ(offset, 0u) << "the slice wraps at the interval";
}

TEST(DecalShaderTest, WithoutACameraTheProjectionIsIdentity)
{
    const Matrix4 m = DecalShader::BuildDepthBiasProj(-0.01f);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m.entry[i], Matrix4::IDENTITY.entry[i]);
}

} // namespace
