#pragma once
// One playable sound event. It holds an info-only handle of the kit event for
// its whole life and makes a real kit instance only while it is started and
// the listener is inside its activation shape ("real"); otherwise the
// instance goes back to the engine for deferred freeing ("virtual"). Setters
// store values and mark the event dirty; Update (called by the engine)
// applies them. Owned by the caller of SoundEngine::CreateEvent until it is
// released or handed to the engine.

#include "Library/Math/Quaternion.h"
#include "Library/Math/Vector3.h"
#include "Library/Util/Fader.h"
#include "Library/Util/String.h"

#include <cstdint>
#include <map>

class Event;
class Channel;
class ChannelGroup;
struct FMOD_VECTOR;
enum FMOD_RESULT : int32_t;
enum FMOD_EVENT_CALLBACKTYPE : int32_t;
using FMOD_CHANNEL = Channel;

class SoundEvent
{
public:
    enum Rolloff
    {
        ROLOFF_LINEAR = 0,
        ROLOFF_LOGARITHMIC = 1,
    };
    enum RolloffShape
    {
        SHAPE_SPHERE = 0,
        SHAPE_CYLINDER = 1,
        SHAPE_RECTANGULAR = 2,
        SHAPE_HALFSPHERE = 3,
    };

    // Logarithmic events go real within this distance.
    static constexpr float LOGARITHMIC_REAL_DISTANCE = 15.0f;

    SoundEvent(Event* info, bool advanceIfVirtual, bool forceAlwaysReal);
    ~SoundEvent();
    SoundEvent(const SoundEvent&) = delete;
    SoundEvent& operator=(const SoundEvent&) = delete;

    void Init();
    void Exit();
    void Play();
    void Stop(bool immediate);
    void FadeIn(float time, bool restart);
    void FadeOut(float time);
    void SetVolume(float value);
    float GetVolume();
    void SetPitch(float value);
    void SetLoopCount(int count) { loopCount = count; }
    bool IsPlaying() const { return wasStarted; }
    void SetPosition(const Vector3& value);
    void SetRotation(const Quaternion& value) { rotation = value; }
    void SetPositionAlwaysToListenerPosition();
    void Set3dAttributes(Rolloff rolloffValue, float minDistanceValue, float maxDistanceValue,
                         float activateDistanceValue);
    void SetRectangleRolloff(float halfWidth, float halfDepth, float halfHeight, float widthFraction,
                             float depthFraction);
    bool GetRectangleRolloff(float& halfWidth, float& halfDepth, float& halfHeight, float& widthFraction,
                             float& depthFraction) const;
    void Get3dAttributes(int& rolloffOut, float& minOut, float& maxOut, bool stored);
    bool Is2D();
    bool ExistsParameter(const char* name);
    void SetParameter(const char* name, float value);
    void ApplyParameters();
    bool KeyOff(const char* name);
    String GetName();
    int GetSystemID() const { return systemID; }

    void GoReal();
    void GoVirtual();
    void FreeData();
    void Shutdown();
    void Restart();
    void EventFinished();
    void HandleGotStolen();
    bool SetAllValuesToEventInstance();
    void Update(float dt);

    float ComputeRolloffValue(float distance);
    bool IsInsideRectangle() const;
    float ComputePan();

    static FMOD_RESULT Test(Event* event, FMOD_EVENT_CALLBACKTYPE type, void* param1, void* param2,
                            void* userData);
    static float Rectangular_Roloff(FMOD_CHANNEL* channel, float distance);
    static void SetPointerToAllChannels(Event* event, void* data);
    static void Set3dPanLevelToAllChannels(Event* event, float pan);
    static void Set3dPanLevelToAllChannels(ChannelGroup* group, float pan);
    static void SetVector3ToFmod(const Vector3& from, FMOD_VECTOR& to);
    static void SetFmodToVector3(const FMOD_VECTOR& from, Vector3& to);

    // Read-only views for the engine and tests.
    Event* GetInstance() const { return soundEvent; }
    Event* GetInfoHandle() const { return eventInfo; }
    bool IsReal() const { return soundEvent != nullptr; }
    float GetFadeFactor() const { return volumeFader.GetValue(); }

    float playTime = 0.0f;
    Event* eventInfo = nullptr;
    Event* soundEvent = nullptr;
    int systemID = -1;
    bool infoOnly = true;
    bool forceAlwaysReal = false;
    bool advanceIfVirtual = false;
    bool freeDataOnAllInstancesDestroyed = true;
    bool dirty = true;
    bool newPitchSet = true;
    bool setPositionAlwaysToListenerPosition = false;
    Rolloff rolloff = ROLOFF_LINEAR;
    float minDistance = 1.0f;
    float maxDistance = 20.0f;
    float activateDistance = 10.0f;
    Vector3 position = Vector3::ZERO;
    Quaternion rotation = Quaternion::IDENTITY;
    float volume = 1.0f;
    float pitch = 0.0f;
    bool wasStarted = false;
    bool fmodWasStarted = false;
    bool playedToEnd = false;
    bool shouldFreeData = false;
    bool dataFreed = false;
    int loopCount = 1;
    std::map<int, float> parameterValuePairs;
    bool shutdown = false;
    Fader volumeFader{1.0f};
    bool fadeOut = false;
    RolloffShape shape = SHAPE_SPHERE;
    float cylinderHeight = 2.0f;
    float rectangleDepth = 1.0f;
    float fullPercentageDepth = 0.8f;
    float lastRolloffValue = 0.0f;
    float manualPan = 0.0f;
    bool pauseOnVolumeZero = true;
    bool paused = false;
    float debugOutputTimer = 0.0f;
    bool loadingEvent = false;

private:
    void SetInstanceVolume(float value);
};
