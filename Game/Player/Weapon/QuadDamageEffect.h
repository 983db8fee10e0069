#pragma once
// The scrolling texture laid over the weapon and the ice pick while the
// player's damage power-up lasts: added to the lit colour on the second
// texture stage, its offset moving at a set speed.

#include "Library/Base/Object.h"
#include "Library/Graphics/RenderStates.h"
#include "Library/Math/Matrix4.h"
#include "Library/Math/Vector2.h"
#include "Library/Util/String.h"

class Texture;

class QuadDamageEffect : public Object
{
public:
    QuadDamageEffect() = default;
    ~QuadDamageEffect() override;
    QuadDamageEffect(const QuadDamageEffect&) = delete;
    QuadDamageEffect& operator=(const QuadDamageEffect&) = delete;

    const char* GetClassName() const override { return "QuadDamageEffect"; }
    void Serialize(Serializer* serializer, const char* name) override;
    void Update(float dt);
    void Begin(RenderStatesBuffer* buffer);
    void End(RenderStatesBuffer* buffer);

    String textureName;
    Texture* texture = nullptr;
    Matrix4 matrix = Matrix4::IDENTITY;
    // Texture units per second.
    Vector2 dir0 = Vector2(1.0f, 1.0f);
    float totalTime = 0.0f;
};
