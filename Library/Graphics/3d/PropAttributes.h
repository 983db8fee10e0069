#pragma once
// The render attributes of a prop or character model: the technique that
// draws it (prepared for the model's light colour), the element that owns
// it and its level-of-detail distances. Props, pickups, weapons, enemies and
// the menus' model views draw their animated models through them.

#include "Library/Graphics/3d/BaseAttributes.h"
#include "Library/Graphics/RenderStates.h"

struct Color;
class GameElement;
class Model;

class PropAttributes : public BaseAttributes
{
public:
    explicit PropAttributes(GameElement* owner = nullptr) : gameElement(owner) {}

    const char* GetClassName() const override { return "PropAttributes"; }
    void Serialize(Serializer* serializer, const char* name) override;
    // An element's keys "DefaultPropAttributes" (its attributes come from a
    // table; the editor is told of a change and hides the attributes) and
    // "PropAttributes".
    static void SerializeWithDefault(Serializer* serializer, bool& useDefault, PropAttributes* attributes);
    // From the owner's placed bounding-sphere centre; 0 without an owner.
    float GetDistanceToPointSqr(const Vector3& point) const override;

    // "LitVertexColorsTechnique" with a texture and blending, alpha-tested when asked.
    static void ConfigureLitProps(PropAttributes& attributes, bool alphaTest);
    // The technique with the attributes' parameters written in and, given a
    // colour, its "Color" and its light set from it; null without one.
    Technique* PrepareTechnique(const Color* color, const Color* ambient);
    // Draws the model inside the technique's Begin and End with its light
    // active; two passes (opaque, then alpha) when asked.
    static void RenderModel(Model* model, Technique* technique, bool twoPasses);
    // The two halves of RenderModel; false when the technique did not begin.
    static bool BeginRender(Technique* technique, RenderStatesBuffer& buffer);
    static void EndRender(Technique* technique, RenderStatesBuffer& buffer);

    GameElement* gameElement = nullptr;
    float lodMinDist = 0.0f;
    float lodMaxDist = -1.0f; // no limit
};
