/*
 * Wraps one editable spline as a game element, which owns it and offers its points as positionable
 * sub-objects; point 0 also stands for the element itself.
 */
#include "Game/GameElements/EditableSplineElement.h"

#include "Editor/EditableSpline.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"
#include "Library/Platform/Platform.h"

static FactoryRegister<GameElement, EditableSplineElement> registerEditableSplineElement("EditableSplineElement");

EditableSplineElement::EditableSplineElement()
{
    // The hint is meant for the spline's allocation alone, so the push must be matched by the pop.
    PushHint(HEAPHINT_MEM1, true);
    spline = new EditableSpline(this, true, Vector3::ZERO, Vector3::X_AXIS);
    PopHint();
}

EditableSplineElement::~EditableSplineElement()
{
    delete spline;
}

void EditableSplineElement::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("EditableSplineElement", name);
    GameElement::Serialize(serializer, name);
    spline->Serialize(serializer, name);
    serializer->SectionEnd();
    if (serializer->IsReading())
        SetPosition(GetPosition());
}

void EditableSplineElement::Render()
{
    spline->Render();
}

unsigned EditableSplineElement::GetNumPositionableSubObjects() const
{
    return spline->GetPointCount();
}

void EditableSplineElement::SetSubPosition(const Vector3& position, unsigned index)
{
    // Moving the first point takes the element along; the other points change only the spline.
    if (index == 0)
        GameElement::SetPosition(position);
    spline->SetPoint(index, position);
}

Vector3 EditableSplineElement::GetSubPosition(unsigned index) const
{
    return spline->GetPoint(index);
}

// Points have no rotation of their own: index 0 turns the element, and other indexes are ignored.
void EditableSplineElement::SetSubRotation(const Quaternion& rotation, unsigned index)
{
    if (index == 0)
        GameElement::SetRotation(rotation);
}

Quaternion EditableSplineElement::GetSubRotation(unsigned) const
{
    return GetRotation();
}

Vector3 EditableSplineElement::GetSubScale(unsigned) const
{
    return Vector3::ONE;
}
