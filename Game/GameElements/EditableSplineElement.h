#pragma once
// An element that owns an editable spline whose first point is the element's
// own position. The spline barriers build on it.

#include "Library/GameElements/GameElement.h"

class EditableSpline;

class EditableSplineElement : public GameElement
{
public:
    EditableSplineElement();
    ~EditableSplineElement() override;
    EditableSplineElement(const EditableSplineElement&) = delete;
    EditableSplineElement& operator=(const EditableSplineElement&) = delete;

    const char* GetClassName() const override { return "EditableSplineElement"; }
    void Serialize(Serializer* serializer, const char* name) override;
    void Update(float) override {}
    void Render() override;

    unsigned GetNumPositionableSubObjects() const override;
    void SetSubPosition(const Vector3& position, unsigned index) override;
    Vector3 GetSubPosition(unsigned index) const override;
    void SetSubRotation(const Quaternion& rotation, unsigned index) override;
    Quaternion GetSubRotation(unsigned index) const override;
    Vector3 GetSubScale(unsigned index) const override;
    void SetSubScale(const Vector3&, unsigned) override {}

    EditableSpline* spline = nullptr; // owned
};
