#pragma once
// An opening between sectors: an oriented box that counts as visible only
// when it is in the camera's frustum and the camera looks through it along
// its forward axis (portals are one-way). The level updates and draws it;
// drawing is a debug outline with an arrow along the forward axis.

#include "Library/GameElements/GameElement.h"
#include "Library/Math/Box.h"
#include "Library/Util/Color.h"

class Frustum;
class Mesh;

class Portal : public GameElement
{
public:
    // The depth of every portal, whatever the settings say.
    static constexpr float DEPTH = 0.2f;

    Portal();
    ~Portal() override;

    const char* GetClassName() const override { return "Portal"; }
    void Serialize(Serializer* serializer, const char* name) override;

    // Width and height from s; the depth keeps its value.
    void SetScale(const Vector3& s) override;
    Vector3 GetScale() const override { return scale; }
    void UpdateBox();

    bool IsVisible(const Frustum& frustum, const Vector3& cameraPosition) const;
    // The status bit's test stays available beside the camera test.
    using GameElement::IsVisible;

    void Update(float deltaTime) override;
    void Render() override;

    // Four line segments along the forward axis: eight vertices of position
    // and colour, eight 16-bit indices.
    static Mesh* CreateArrowMesh(float length, const Vector3& size, const Color& color);

    const Box& GetBox() const { return box; }
    void SetRenderColor(const Color& color) { renderColor = color; }
    const Color& GetRenderColor() const { return renderColor; }
    const Mesh* GetBoxMesh() const { return boxMesh; }
    const Mesh* GetArrowMesh() const { return arrowMesh; }

private:
    Vector3 scale = Vector3(5.0f, 5.0f, DEPTH);
    Box box;
    Mesh* boxMesh = nullptr;
    Mesh* arrowMesh = nullptr;
    Color renderColor;
    Color defaultColor;
};
