/*
 * Forwards placement, updates and drawing to the held model, and manages without one. SetModel
 * does not place the new model, which receives the element's position and rotation only when they
 * are next set.
 */
#include "Game/Character/Character.h"

#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/Matrix3.h"
#include "Library/Math/Quaternion.h"

Character::~Character()
{
    delete model;
    model = nullptr;
}

void Character::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("Character", name);
    GameElement::Serialize(serializer, name);
    serializer->SectionEnd();
}

void Character::SetPosition(const Vector3& position)
{
    GameElement::SetPosition(position);
    if (model != nullptr)
        model->SetPosition(position);
}

void Character::SetRotation(const Quaternion& rotation)
{
    GameElement::SetRotation(rotation);
    if (model != nullptr)
        model->SetRotation(rotation);
}

void Character::Orient(const Matrix3& orientation)
{
    SetRotation(Quaternion(orientation));
}

void Character::Update(float dt)
{
    if (model != nullptr)
        model->Update(dt);
}

void Character::Render()
{
    // Goes through the virtual overload, so a subclass that overrides drawing with a technique
    // also changes plain drawing.
    Render(nullptr);
}

void Character::Render(Technique* technique)
{
    if (model != nullptr)
        model->Render(technique);
}

void Character::SetModel(GrannyModel* newModel, bool deleteOld)
{
    // The held model handed in again stays: deleting it would leave it dangling.
    if (newModel == model)
        return;
    if (model != nullptr && deleteOld)
    {
        model->EnableVda(false);
        delete model;
    }
    // When deleteOld is false the former pointer is simply dropped here, so the caller must
    // already hold it.
    model = newModel;
}

void Character::ComputeBoundingVolumes()
{
    if (model == nullptr)
        return;
    // The model's sphere is refreshed first; otherwise the element would copy the one from before
    // the mesh change.
    model->ComputeBoundingSphere();
    SetBoundingSphere(model->GetBoundingSphere());
}
