#pragma once
// The material of a streamed model: a plain material whose textures are
// loaded one by one after the model's data arrived.

#include "Library/Graphics/BaseMaterial.h"

class StreamingMaterial : public BaseMaterial
{
public:
    StreamingMaterial() = default;
};
