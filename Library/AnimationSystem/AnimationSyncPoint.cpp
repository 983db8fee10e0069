/*
 * Holds a sync point's type, time and interned parameter, and converts types to and from the
 * keywords used in the file. The constructor and SetParameter intern the text; the destructor
 * gives it back.
 */
#include "Library/AnimationSystem/AnimationSyncPoint.h"

#include "Library/AnimationSystem/AnimationSystem.h"
#include "Library/Util/String.h"

#include <cstring>

namespace {
// Indexed by Type, so the order must follow the enum and a new type needs its keyword here.
const char* const TYPE_KEYWORDS[] = {"animSync", "soundEvent", "finishSpecialAnimation", "activateSpell",
                                     "specialAction"};
}

AnimationSyncPoint::AnimationSyncPoint(Type type_, float time_, const char* parameter_)
    : type(type_), time(time_), parameter(AnimationSystem::GetName(parameter_))
{
}

AnimationSyncPoint::~AnimationSyncPoint() { AnimationSystem::ReleaseName(parameter); }

void AnimationSyncPoint::SetParameter(const String& text)
{
    AnimationSystem::ReleaseName(parameter);
    parameter = AnimationSystem::GetName(text.c_str());
}

bool AnimationSyncPoint::ParameterEquals(const char* text) const
{
    // Interning turns empty text into null, so an empty argument has to count as none too.
    const bool noText = text == nullptr || *text == '\0';
    if (parameter == nullptr || noText)
        return parameter == nullptr && noText;
    return std::strcmp(parameter, text) == 0;
}

const char* AnimationSyncPoint::GetTypeKeyword(Type type)
{
    // The range check keeps ASPT_UNKNOWN, which has no entry, from indexing past the table.
    return type >= ASPT_ANIMATION_SYNC && type < ASPT_UNKNOWN ? TYPE_KEYWORDS[type] : "unknown";
}

AnimationSyncPoint::Type AnimationSyncPoint::TypeFromKeyword(const char* keyword)
{
    for (int i = 0; i < ASPT_UNKNOWN; ++i)
        if (keyword != nullptr && std::strcmp(keyword, TYPE_KEYWORDS[i]) == 0)
            return static_cast<Type>(i);
    return ASPT_UNKNOWN;
}

AnimationSyncListener::~AnimationSyncListener() = default;
