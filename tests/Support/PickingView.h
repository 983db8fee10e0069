#pragma once
// A view that picking rays go through, for tests that point at things: the
// pointer and the frame buffer in the same units, a 90-degree perspective
// and a camera at an eye looking along a direction. What it changes is given
// back when it goes.

#include "Library/Graphics/2d/Align2d.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Graphics/RenderTarget.h"
#include "Library/Math/Math.h"
#include "Library/Math/Matrix4.h"
#include "Library/Math/Vector2.h"
#include "Library/Math/Vector3.h"

class PickingView
{
public:
    PickingView(const Vector3& eye, const Vector3& direction)
    {
        savedRatio = Align2d::correctionRatio;
        Align2d::correctionRatio = Vector2(1.0f, 1.0f);
        GraphicsManager& graphics = GraphicsManager::Instance();
        savedProjection = graphics.GetMatrix(MATRIXSTACK_PROJECTION);
        savedView = graphics.GetMatrix(MATRIXSTACK_VIEW);
        Matrix4 projection;
        projection.BuildPerspective(Math::HALF_PI, 1.0f, 1.0f, 100.0f, true);
        graphics.SetMatrix(projection, MATRIXSTACK_PROJECTION);
        Matrix4 view;
        view.BuildLookAt(eye, eye + direction, Vector3::Y_AXIS);
        graphics.SetMatrix(view, MATRIXSTACK_VIEW);
        const RenderTarget* target = graphics.GetRenderTarget();
        size = Vector2(static_cast<float>(target->GetWidth()), static_cast<float>(target->GetHeight()));
    }
    ~PickingView()
    {
        GraphicsManager& graphics = GraphicsManager::Instance();
        graphics.SetMatrix(savedProjection, MATRIXSTACK_PROJECTION);
        graphics.SetMatrix(savedView, MATRIXSTACK_VIEW);
        Align2d::correctionRatio = savedRatio;
    }
    PickingView(const PickingView&) = delete;
    PickingView& operator=(const PickingView&) = delete;

    // The render target's size, in pointer units.
    Vector2 size;

private:
    Vector2 savedRatio;
    Matrix4 savedProjection;
    Matrix4 savedView;
};
