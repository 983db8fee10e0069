#pragma once
// What engine modules outside the elements ask of an editable spline: only
// the elements may see the editor's splines.

#include "Library/Math/Vector3.h"

class EditableSpline;

float GetSplineLength(const EditableSpline* spline);
// The point at the fraction t of the path.
Vector3 GetSplinePoint(const EditableSpline* spline, float t);
