#pragma once
// The registry of cameras by id and the stack of pushed cameras. Least form
// until the camera system is built: it keeps the registered cameras and the
// stack, whose top is the active camera.

#include "Library/Base/Object.h"
#include "Library/Base/Singleton.h"
#include "Library/Debug/CallTrace.h"
#include "Library/Util/String.h"

#include <vector>

class Camera;

class CameraManager : public Singleton<CameraManager>, public Object
{
public:
    const char* GetClassName() const override { return "CameraManager"; }

    void AddCamera(Camera* camera, const String& id)
    {
        CallTrace::Record("CameraManager::AddCamera");
        cameras.push_back(camera);
        ids.push_back(id);
    }
    void RemoveCamera(Camera* camera)
    {
        CallTrace::Record("CameraManager::RemoveCamera");
        for (size_t i = 0; i < cameras.size(); ++i)
        {
            if (cameras[i] == camera)
            {
                cameras.erase(cameras.begin() + static_cast<long>(i));
                ids.erase(ids.begin() + static_cast<long>(i));
                return;
            }
        }
    }
    void Reset() { CallTrace::Record("CameraManager::Reset"); }
    void ResetStack()
    {
        CallTrace::Record("CameraManager::ResetStack");
        cameraStack.clear();
    }
    // Makes the camera the active one.
    void PushCamera(Camera* camera)
    {
        if (camera != nullptr)
            cameraStack.push_back(camera);
    }
    void Update(float) { CallTrace::Record("CameraManager::Update"); }
    // Null when the stack is empty. With false the camera of a running switch
    // animation counts (there is none in this form).
    Camera* GetActiveCamera(bool) const { return cameraStack.empty() ? nullptr : cameraStack.back(); }
    size_t GetCameraCount() const { return cameras.size(); }
    // The id a camera was registered under; "" if it is not registered.
    const char* GetCameraId(const Camera* camera) const
    {
        for (size_t i = 0; i < cameras.size(); ++i)
            if (cameras[i] == camera)
                return ids[i].c_str();
        return "";
    }

private:
    std::vector<Camera*> cameras;
    std::vector<String> ids;
    std::vector<Camera*> cameraStack;
};
