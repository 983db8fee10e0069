/*
 * Gives two controller hooks empty defaults, so subclasses override what they need.
 */
#include "Library/Graphics/Camera/CameraController.h"

void CameraController::OnActivated(Camera*) {}

void CameraController::SetSmoothMovementEnabled(bool) {}
