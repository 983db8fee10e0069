#pragma once
// A second image of the player: the player's own model drawn once more as if
// turned half a turn about the vertical line through the element, so that it
// stands opposite the player and faces back. Scripts fade it through the
// element's fader; the element has no model of its own.

#include "Library/GameElements/GameElement.h"
#include "Library/Math/Quaternion.h"
#include "Library/Math/Vector3.h"
#include "Library/Util/Fader.h"

class MirrorDravin : public GameElement
{
public:
    MirrorDravin();
    ~MirrorDravin() override;

    const char* GetClassName() const override { return "MirrorDravin"; }
    // Section "MirrorDravin" after the element's keys: "Position", "Rotation".
    void Serialize(Serializer* serializer, const char* name) override;
    // Moves the player's model to the image, draws the player with the fade
    // as alpha, and puts the model back where the player stands.
    void Render() override;
    void Update(float dt) override;
    Fader* GetFader() override { return &fader; }

    // Where and how turned the image of a figure standing at the given place stands.
    Vector3 ImagePosition(const Vector3& standing) const;
    Quaternion ImageRotation(const Quaternion& facing) const;

    Fader fader{1.0f};
};
