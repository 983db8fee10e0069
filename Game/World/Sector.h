#pragma once
// One streamed region of a level. Only what game elements read to find their
// sector is here so far.

#include "Library/GameElements/GameElement.h"
#include "Library/Math/AABB.h"

class Level;

class Sector : public GameElement
{
public:
    Sector();

    const char* GetClassName() const override { return "Sector"; }
    void Render() override;
    void Update(float deltaTime) override;

    Level* level = nullptr;
    AABB boundingBox;
    // The most detailed sector of the sector's LOD group (itself when alone).
    Sector* lod0Sector = this;
};
