#pragma once
// Where the player enters a level: a point, a heading about the Y axis and
// the name of the sector that contains the point, from which the level starts
// streaming. Every level has exactly one; the level creates it. A saved game
// records the player's place in it, so that continuing starts there.

#include "Library/GameElements/GameElement.h"
#include "Library/Util/String.h"

class Level;

class StartPosition : public GameElement
{
public:
    explicit StartPosition(Level* level);

    const char* GetClassName() const override { return "StartPosition"; }
    void Serialize(Serializer* serializer, const char* name) override;
    void SerializeSaveData(Serializer* serializer, const char* name) override;
    bool IsUsingSaveData() const override { return true; }

    // The heading: the angle about Y of the rotation's look vector.
    float GetRotationY() const;
    void Update(float) override {}
    void Render() override {}

    const String& GetStartSector() const { return startSector; }
    void SetStartSector(const char* name) { startSector = name; }

private:
    // Rotation about Y by the heading, the position, and the level told.
    void Apply(const Vector3& position, float heading);

    Level* level;
    String startSector;
};
