#include "Library/Graphics/Granny/GrannyModel.h"

#include "Library/Debug/Debug.h"
#include "Library/Graphics/Granny/AnimationTracker.h"

GrannyModel::~GrannyModel()
{
    for (AnimationTracker* tracker : trackers)
        delete tracker;
}

bool GrannyModel::HasAnimationTracker(const char* name, unsigned* index) const
{
    for (unsigned i = 0; i < trackers.size(); ++i)
    {
        if (trackers[i]->GetName().CompareNoCase(name != nullptr ? name : "") == 0)
        {
            if (index != nullptr)
                *index = i;
            return true;
        }
    }
    return false;
}

AnimationTracker* GrannyModel::GetAnimationTracker(const char* name, bool reportMissing) const
{
    unsigned index = 0;
    if (HasAnimationTracker(name, &index))
        return trackers[index];
    if (reportMissing)
        Warning("GrannyModel: no animation tracker '%s'\n", name != nullptr ? name : "");
    return nullptr;
}

AnimationTracker* GrannyModel::GetAnimationTracker(GrannyAnimation* animation) const
{
    for (AnimationTracker* tracker : trackers)
        if (tracker->GetAnimation() == animation)
            return tracker;
    return nullptr;
}

AnimationTracker* GrannyModel::CreateAnimationTracker(const String& name, GrannyAnimation* animation,
                                                      float localDuration)
{
    trackers.push_back(new AnimationTracker(name, animation, localDuration));
    return trackers.back();
}
