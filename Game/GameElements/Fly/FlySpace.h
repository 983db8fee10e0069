#pragma once
// A place the flies keep to: a volume with a density and a colour. Every
// space registers itself with the fly manager while it lives.

#include "Library/GameElements/GameElement.h"
#include "Library/Util/Color.h"

class FlySpace : public GameElement
{
public:
    FlySpace();
    ~FlySpace() override;

    const char* GetClassName() const override { return "FlySpace"; }

    virtual Vector3 GetRandomPosition() const = 0;
    virtual float GetVolume() const = 0;
    // 0 inside.
    virtual float GetDistance(const Vector3& point) const = 0;
    virtual float GetDistance(FlySpace* other) const = 0;
    void Render() override = 0;

    Color GetColor() const { return color; }
    float GetDensity() const { return density; }

    float density = 1.0f;
    Color color = Color::WHITE;
};
