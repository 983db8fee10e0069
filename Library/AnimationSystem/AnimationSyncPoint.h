#pragma once
// A named moment of an animation (a footstep, the frame a spell fires) and
// the interface of everything that wants to hear about them. Listeners
// filter by type, parameter and model themselves.

class GrannyModel;
class String;

class AnimationSyncPoint
{
public:
    enum Type
    {
        ASPT_ANIMATION_SYNC = 0,
        ASPT_SOUND_EVENT = 1,
        ASPT_FINISH_SPECIAL_ANIMATION = 2,
        ASPT_ACTIVATE_SPELL = 3,
        ASPT_SPECIAL_ACTION = 4,
        ASPT_UNKNOWN = 5,
    };

    AnimationSyncPoint(Type type, float time, const char* parameter);
    ~AnimationSyncPoint();
    AnimationSyncPoint(const AnimationSyncPoint&) = delete;
    AnimationSyncPoint& operator=(const AnimationSyncPoint&) = delete;

    Type GetType() const { return type; }
    float GetTime() const { return time; }
    // Null when the point has none.
    const char* GetParameter() const { return parameter; }
    void SetParameter(const String& text);
    // Both none (null or empty), or both present and equal (case-sensitive).
    bool ParameterEquals(const char* text) const;

    // The file's keyword of a type ("animSync", ...), and back; an unknown
    // keyword gives ASPT_UNKNOWN.
    static const char* GetTypeKeyword(Type type);
    static Type TypeFromKeyword(const char* keyword);

private:
    Type type;
    float time;
    const char* parameter = nullptr; // interned
};

struct AnimationSyncPointInfo
{
    GrannyModel* model = nullptr; // the model the reporting animation plays on
};

class AnimationSyncListener
{
public:
    virtual ~AnimationSyncListener();
    virtual void Notify(AnimationSyncPoint* syncPoint, AnimationSyncPointInfo* info) = 0;
};
