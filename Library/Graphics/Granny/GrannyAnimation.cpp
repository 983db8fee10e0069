/*
 * Passes itself to its scene for loading and unloading only when it was built without kit data,
 * and has the Granny singleton drop it from the scenes in its destructor.
 */
#include "Library/Graphics/Granny/GrannyAnimation.h"

#include "Console/Kits/Animation/AnimationKit.h"
#include "Library/Graphics/Granny/Granny.h"
#include "Library/Graphics/Granny/GrannyScene.h"

GrannyAnimation::GrannyAnimation(granny_animation* animation, GrannyScene* scene_)
    : grannyAnimation(animation), scene(scene_)
{
    // Decided once: SetGrannyAnimation later changes the pointer but not this flag, so Unload
    // still works.
    SetFlag(CREATED_AT_RUNTIME, animation == nullptr);
}

GrannyAnimation::~GrannyAnimation() { Granny::Instance().OnAnimationDestroyed(this); }

float GrannyAnimation::GetDuration() const { return GrannyGetAnimationDuration(grannyAnimation); }

// An animation that is always loaded has no users to count.
void GrannyAnimation::Load()
{
    if (scene != nullptr && IsCreatedAtRuntime())
        scene->CreateAnimation(this);
}

void GrannyAnimation::Unload()
{
    if (scene != nullptr && IsCreatedAtRuntime())
        scene->FreeAnimation(this);
}
