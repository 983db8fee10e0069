#include "Library/GameElements/CameraElement.h"

std::map<Camera*, CameraElement*> CameraElement::cameraToElement;

CameraElement::CameraElement()
{
    cameraToElement[&camera] = this;
}

CameraElement::~CameraElement()
{
    cameraToElement.erase(&camera);
}

CameraElement* CameraElement::GetCameraElement(Camera* cam)
{
    const auto it = cameraToElement.find(cam);
    return it == cameraToElement.end() ? nullptr : it->second;
}

bool CameraElement::IsSectorIndicatorAvailable(Camera* cam)
{
    const CameraElement* element = GetCameraElement(cam);
    return element != nullptr && element->hasSectorIndicator;
}

const Vector3& CameraElement::GetSectorIndicator(Camera* cam)
{
    const CameraElement* element = GetCameraElement(cam);
    return element != nullptr ? element->sectorIndicator : Vector3::ZERO;
}
