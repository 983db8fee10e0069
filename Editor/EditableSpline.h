#pragma once
// The path an element holds, as the editor handles it; the path itself, its
// points, settings and events, is the engine's ElementSpline.

#include "Library/GameElements/ElementSpline.h"

class EditableSpline : public ElementSpline
{
public:
    using ElementSpline::ElementSpline;

    const char* GetClassName() const override { return "EditableSpline"; }
    void Render() {}
};
