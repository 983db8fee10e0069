#pragma once
// A 3D model inside a menu rectangle: a first model fitted to the rectangle
// and rocked gently back and forth, and an optional second model drawn in
// the same place, optionally with a texture of its own. Models loaded from
// the item's file names are the item's; models set by a caller stay the
// caller's. The HUD draws models in its own rectangles through RenderModel.

#include "Library/Math/Quaternion.h"
#include "Library/Math/Vector3.h"
#include "Library/Menu/MenuItem.h"
#include "Library/Util/FRect.h"

class GrannyModel;
class PropAttributes;
class Texture;

class MenuModel : public MenuItem
{
public:
    // The rocking: speed and amplitude about x, then about y. The game
    // hands in the inventory's hovering values; without it the model stands still.
    static inline void (*readHoveringConfig)(float& xSpeed, float& xAmplitude, float& ySpeed,
                                             float& yAmplitude) = nullptr;
    // The depth the screen rectangle is cleared to before the model.
    static constexpr float CLEAR_DEPTH = 0.99999988f;
    static constexpr float MODEL_DEPTH = 500.0f;

    MenuModel();
    ~MenuModel() override;

    const char* GetClassName() const override { return "MenuModel"; }
    void Serialize(Serializer* serializer, const char* name) override;

    void LoadAssets() override;
    void UnloadAssets() override;
    void DoUpdate(MenuTraversalState* state) override;
    void DoRender(MenuTraversalState* state) override;

    // Loads the model from the file; the item owns it.
    void SetModel(const char* name);
    // The caller's model, measured as a loaded one; the item never deletes it.
    void SetFirstModel(GrannyModel* newModel);
    void SetSecondModel(GrannyModel* newModel);
    void ClearFirstModel();
    void ClearSecondModel();
    // Takes a reference to the new texture (null allowed), gives back the old one.
    void SetSecondModelTexture(Texture* texture);
    void ClearVertexBuffers();
    GrannyModel* GetModel() const { return model; }
    GrannyModel* GetSecondModel() const { return secondModel; }

    // Null for an empty name or a file that does not load; measures the
    // meshes' box for offsetPosition and maxDiagonal.
    GrannyModel* LoadModel(const char* name);
    // The meshes' box in the rest pose: offsetPosition and maxDiagonal.
    void Measure(GrannyModel* measured);

    static void RenderModel(MenuRectStack* rectStack, const FRect& rect, GrannyModel* first, GrannyModel* second,
                            Texture* secondTexture, PropAttributes* attributes, const Vector3& offset,
                            const Quaternion& rotation, const Vector3& scale, const Color& irradiance);

    String modelName;
    String secondModelName;
    GrannyModel* model = nullptr;
    GrannyModel* secondModel = nullptr;
    Texture* secondModelTexture = nullptr;
    float rotationFactor = 0.0f;
    float maxDiagonal = 0.0f;
    Vector3 offsetPosition = Vector3::ZERO;
    // All zero: the identity rotation.
    Quaternion baseRotation = Quaternion(0.0f, 0.0f, 0.0f, 0.0f);
    Vector3 baseOffset = Vector3::ZERO;
    Vector3 baseScale = Vector3(1.0f, 1.0f, 1.0f);
    PropAttributes* propAttributes = nullptr;
    Color irradianceColor = Color(255, 255, 255);
};
