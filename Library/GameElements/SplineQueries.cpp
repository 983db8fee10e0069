/*
 * Answers length and point queries on a spline; a null spline gives zero length or the zero
 * vector.
 */
#include "Library/GameElements/SplineQueries.h"

#include "Editor/EditableSpline.h"

float GetSplineLength(const EditableSpline* spline)
{
    return spline != nullptr ? spline->GetTotalArcLength() : 0.0f;
}

Vector3 GetSplinePoint(const EditableSpline* spline, float t)
{
    return spline != nullptr ? spline->GetPosition(t) : Vector3::ZERO;
}
