#pragma once
// A game element that stands for one animated figure: the player and every
// enemy. It owns the figure's animated model, which follows the element's
// place, advances with its update and is drawn by its render.

#include "Library/GameElements/GameElement.h"

class GrannyModel;
class Matrix3;
class Technique;

class Character : public GameElement
{
public:
    Character() = default;
    // Deletes the model when one is held.
    ~Character() override;

    const char* GetClassName() const override { return "Character"; }
    // The element keys inside a section of type "Character".
    void Serialize(Serializer* serializer, const char* name) override;
    void SetPosition(const Vector3& position) override;
    void SetRotation(const Quaternion& rotation) override;
    void Render() override;
    void Update(float dt) override;
    GrannyModel* GetModel() override { return model; }

    // With deleteOld the held model is deleted (its root motion switched off
    // first); without, it goes back to the caller unchanged.
    virtual void SetModel(GrannyModel* newModel, bool deleteOld);
    // Draws the model with the technique (null: the model's own materials).
    virtual void Render(Technique* technique);
    // The facing angle about the vertical axis.
    virtual float GetOrientationAngleY() const = 0;
    // The figure's parameter table was read or edited.
    virtual void OnParametersChanged() = 0;

    // Through the virtual SetRotation, so a subclass sees the change.
    void Orient(const Matrix3& orientation);
    // The element's bounding sphere becomes the model's, after its meshes changed.
    void ComputeBoundingVolumes();

protected:
    GrannyModel* model = nullptr;
};
