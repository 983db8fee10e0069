#include "Game/VisualFx/Shaders/WaterShader.h"

#include "Library/Graphics/3d/AttributeStream.h"
#include "Library/Graphics/3d/Mesh.h"
#include "Library/Graphics/3d/MeshAttributes.h"
#include "Library/Graphics/3d/ModelAttributes.h"
#include "Library/Graphics/3d/VertexUnit.h"
#include "Library/Graphics/Camera/Camera.h"
#include "Library/Graphics/Camera/CameraManager.h"

#include <cmath>
#include <vector>

bool WaterShader::IsWaterMesh(ModelAttributes* model, MeshAttributes* mesh)
{
    if (model != nullptr)
        return model->IsWater();
    return mesh != nullptr && mesh->IsWater();
}

void WaterShader::CalcFresnelInVertexColor(Mesh* mesh, unsigned& startOffset, unsigned interval, float scale,
                                           float bias, unsigned char maxAlpha)
{
    if (interval == 0)
        return;
    VertexUnit* unit = mesh != nullptr ? mesh->GetVertexUnit() : nullptr;
    const Camera* camera = CameraManager::Instance().GetActiveCamera(false);
    AttributeStream* positions = unit != nullptr ? unit->GetVertexStream(ATTRIBUTEUSAGE_POSITION, 0) : nullptr;
    AttributeStream* colors = unit != nullptr ? unit->GetVertexStream(ATTRIBUTEUSAGE_COLOR, 0) : nullptr;
    if (camera != nullptr && positions != nullptr && colors != nullptr &&
        colors->GetDescription().type == ATTRIBUTETYPE_U32)
    {
        const int count = unit->GetSize();
        const AttributeDescription hostPosition(ATTRIBUTEUSAGE_POSITION, ATTRIBUTETYPE_FLOAT, 3, 0);
        const AttributeDescription hostColor(ATTRIBUTEUSAGE_COLOR, ATTRIBUTETYPE_U32, 1, 0);
        const Vector3 eye = camera->position;
        for (int v = static_cast<int>(startOffset); v < count; v += static_cast<int>(interval))
        {
            Vector3 p;
            uint32_t c = 0;
            if (!positions->Extract(&p, hostPosition, v, 1) || !colors->Extract(&c, hostColor, v, 1))
                break;
            Vector3 toEye = eye - p;
            toEye.Normalize();
            const float term = 1.0f - std::fabs(toEye.y);
            float f = scale * term * term * term + bias;
            f = f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
            const uint32_t alpha = (c & 0xFF) < maxAlpha ? (c & 0xFF) : maxAlpha;
            c = (static_cast<uint32_t>(f * 255.0f) << 24) | (c & 0x00FFFF00u) | alpha;
            colors->Fill(&c, hostColor, v, 1, LOCKFLAG_SAFE);
        }
    }
    startOffset = startOffset + 1 >= interval ? 0 : startOffset + 1;
}
