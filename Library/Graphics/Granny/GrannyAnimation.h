#pragma once
// One animation of a kit file. Its name is the tracker name (the file name
// without folder and extension). An animation kept packed in memory has no
// kit data until it is loaded for its first user (its scene unpacks it) and
// loses it with its last.

#include "Library/Base/Object.h"
#include "Library/Base/Uncopyable.h"

#include <cstdint>

struct granny_animation;
class GrannyScene;

class GrannyAnimation : public Object, public Uncopyable
{
public:
    // Without kit data the animation is one made at run time (loaded on demand).
    GrannyAnimation(granny_animation* animation, GrannyScene* scene);
    // Tells both scenes, which remove it from their templates and trackers.
    ~GrannyAnimation() override;

    float GetDuration() const;
    // Acquire and release the kit data of an on-demand animation.
    void Load();
    void Unload();

    granny_animation* GetGrannyAnimation() const { return grannyAnimation; }
    void SetGrannyAnimation(granny_animation* animation) { grannyAnimation = animation; }
    GrannyScene* GetScene() const { return scene; }

    bool IsDelta() const { return (flags & DELTA) != 0; }
    void SetDelta(bool delta) { SetFlag(DELTA, delta); }
    bool IsCreatedAtRuntime() const { return (flags & CREATED_AT_RUNTIME) != 0; }
    bool IsMatchedWithTemplates() const { return (flags & MATCHED_WITH_TEMPLATES) != 0; }
    void SetMatchedWithTemplates(bool matched) { SetFlag(MATCHED_WITH_TEMPLATES, matched); }
    // Users of an on-demand animation (13 bits).
    unsigned GetRuntimeRefCount() const { return flags & REFCOUNT_MASK; }
    void SetRuntimeRefCount(unsigned count)
    {
        flags = static_cast<uint16_t>((flags & ~REFCOUNT_MASK) | (count & REFCOUNT_MASK));
    }

    static constexpr unsigned REFCOUNT_MASK = 0x1FFF;

private:
    static constexpr uint16_t DELTA = 0x8000;
    static constexpr uint16_t CREATED_AT_RUNTIME = 0x4000;
    static constexpr uint16_t MATCHED_WITH_TEMPLATES = 0x2000;

    void SetFlag(uint16_t flag, bool on)
    {
        flags = static_cast<uint16_t>(on ? (flags | flag) : (flags & ~flag));
    }

    granny_animation* grannyAnimation;
    uint16_t flags = 0;
    GrannyScene* scene;
};
