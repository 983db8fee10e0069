#pragma once
// A camera placed in a level. Least form until the camera system is built:
// the element owns its camera and may name a position whose sector stays
// visible while that camera is active; the class maps cameras back to their
// elements.

#include "Library/GameElements/GameElement.h"
#include "Library/Graphics/Camera/Camera.h"
#include "Library/Math/Vector3.h"

#include <map>

class CameraElement : public GameElement
{
public:
    CameraElement();
    ~CameraElement() override;
    CameraElement(const CameraElement&) = delete;
    CameraElement& operator=(const CameraElement&) = delete;

    const char* GetClassName() const override { return "CameraElement"; }
    void Render() override {}
    void Update(float) override {}

    Camera* GetCamera() { return &camera; }
    const Camera* GetCamera() const { return &camera; }

    // The element of a camera; null for cameras that belong to none.
    static CameraElement* GetCameraElement(Camera* camera);
    static bool IsSectorIndicatorAvailable(Camera* camera);
    // Vector3::ZERO for cameras of no element.
    static const Vector3& GetSectorIndicator(Camera* camera);

    bool hasSectorIndicator = false;
    Vector3 sectorIndicator = Vector3::ZERO;

private:
    Camera camera;
    static std::map<Camera*, CameraElement*> cameraToElement;
};
