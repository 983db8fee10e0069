/*
 * Translates an enemy's animation identifiers into sequence names and plays them from a library
 * instance that belongs to this controller alone. The mappings added after construction fill a
 * multimap; PlayAnimation draws one variant by weight, keeps it while the same identifier is
 * requested, and starts it on the enemy's model through the AnimationSystem. Speeds reach
 * sequences either at that start or through the two speed setters. The constructor registers the
 * controller with the AnimationSystem and the destructor undoes this.
 */
#include "Game/Enemy/EnemyAnimationController.h"

#include "Game/Enemy/Enemy.h"
#include "Library/AnimationSystem/Animation.h"
#include "Library/AnimationSystem/AnimationLibrary.h"
#include "Library/AnimationSystem/AnimationSystem.h"
#include "Library/Debug/Debug.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Math/Random.h"

#include <cstring>

// Shared by all controllers whatever their library, and counted up only, so a number is not used
// again after its controller is gone.
int EnemyAnimationController::farmerLibraryCount = 1;

// The number goes into the instance name but not into the path. If the first two controllers both
// ask for a library "A", they load the same A.xml as "A1" and "A2", and so don't share the state
// of their sequences.
EnemyAnimationController::EnemyAnimationController(Enemy* owner, const char* libraryName) : enemy(owner)
{
    OnParametersChanged();
    const char* library = libraryName != nullptr ? libraryName : "";
    const String instanceName = String::Create("%s%d", library, farmerLibraryCount);
    ++farmerLibraryCount;
    const String path = String::Create("<CP>/Characters/Enemies/Libraries/%s.xml", library);
    AnimationSystem& system = AnimationSystem::Instance();
    animationLibrary = system.AddLibrary(path.c_str(), instanceName.c_str(), true);
    system.RegisterSyncListener(this);
}

// Undoes the registration first, so that the system no longer knows this listener while its
// library and names are being taken down.
EnemyAnimationController::~EnemyAnimationController()
{
    AnimationSystem& system = AnimationSystem::Instance();
    system.UnregisterSyncListener(this);
    if (animationLibrary != nullptr)
        system.RemoveLibrary(animationLibrary);
    animationNames.clear();
}

// Adds without looking for duplicates: the same name added twice has two chances of being drawn.
// The weights are not scaled, so they work as shares only when those of one identifier add up to
// 1.
bool EnemyAnimationController::AddAnimationMapping(AnimationId id, const char* name, float likelihood)
{
    AnimIdInfo info;
    info.name = name != nullptr ? name : "";
    info.likelihood = likelihood;
    animationNames.emplace(id, info);
    return true;
}

bool EnemyAnimationController::RemoveAnimationMapping(AnimationId id, const char* name)
{
    // Only the identifier's own mapping: the same animation may stand for
    // another identifier too, and that one stays.
    const auto range = animationNames.equal_range(id);
    for (auto it = range.first; it != range.second; ++it)
        if (std::strcmp(it->second.name.c_str(), name != nullptr ? name : "") == 0)
        {
            // Erasing invalidates the iterator, so the loop has to be left here. Of two equal
            // mappings the second therefore stays.
            animationNames.erase(it);
            return true;
        }
    return false;
}

// The range test comes first, so a mapping stored under an identifier outside it is never
// reported.
bool EnemyAnimationController::HasAnimation(AnimationId id) const
{
    if (id < 0 || id >= ANIM_UNKNOWN)
        return false;
    return animationNames.find(id) != animationNames.end();
}

// Adds up the weights until the sum passes the draw. With 0.5, 0.3 and 0.2 and a draw of 0.6, the
// sums are 0.5 and then 0.8, so the second variant is taken. The pointer belongs to the stored
// mapping and should not be kept beyond it.
const char* EnemyAnimationController::GetAnimationName(AnimationId id) const
{
    if (!HasAnimation(id))
        return "";
    const float r = Random::Unit();
    const auto range = animationNames.equal_range(id);
    float sum = 0.0f;
    for (auto it = range.first; it != range.second; ++it)
    {
        sum += it->second.likelihood;
        // Strictly greater, so a variant of weight 0 can't be picked in this loop, even by a draw
        // of exactly 0.
        if (sum > r)
            return it->second.name.c_str();
    }
    // The weights add up to less than the draw.
    return range.first->second.name.c_str();
}

// Searches the mappings in identifier order, so when several identifiers share a name, the lowest
// one is returned.
EnemyAnimationController::AnimationId EnemyAnimationController::GetAnimation(const char* name) const
{
    if (name == nullptr)
        return ANIM_UNKNOWN;
    for (const auto& [id, info] : animationNames)
        if (std::strcmp(info.name.c_str(), name) == 0)
            return id;
    return ANIM_UNKNOWN;
}

// A sequence that is not among this controller's mappings comes back as ANIM_UNKNOWN.
EnemyAnimationController::AnimationId EnemyAnimationController::GetCurrentStartAnimation() const
{
    GrannyModel* model = enemy != nullptr ? enemy->GetModel() : nullptr;
    return GetAnimation(AnimationSystem::Instance().GetCurrentStartSequence(model));
}

EnemyAnimationController::AnimationId EnemyAnimationController::GetCurrentEndAnimation() const
{
    return GetAnimation(GetCurrentEndAnimationName());
}

const char* EnemyAnimationController::GetCurrentEndAnimationName() const
{
    GrannyModel* model = enemy != nullptr ? enemy->GetModel() : nullptr;
    return AnimationSystem::Instance().GetCurrentEndSequence(model);
}

// False means the identifier has no mapping or the enemy no model. True means the request was
// handed to the system, even if that returned no sequence.
bool EnemyAnimationController::PlayAnimation(AnimationId id, bool force)
{
    if (!HasAnimation(id))
        return false;
    // Drawn on repeated requests too, where the result is dropped, so moving this line would
    // change the sequence of random numbers.
    const char* name = GetAnimationName(id);
    // A repeated request keeps the variant chosen before.
    if (id != currentAnimationId)
    {
        // States may ask for the same identifier again and again; taking the new draw each time
        // would make the enemy jump between variants in mid-movement. Both fields are set before
        // the model is checked, so they tell what was last requested.
        currentAnimationId = id;
        currentAnimationName = name;
    }
    GrannyModel* model = enemy != nullptr ? enemy->GetModel() : nullptr;
    if (model == nullptr)
        return false;
    AnimationSystem& system = AnimationSystem::Instance();
    AnimationSequence* sequence = force ? system.ForceSequence(animationLibrary, currentAnimationName, model)
                                        : system.PlaySequence(animationLibrary, currentAnimationName, model);
    // The setter for all animations reaches only sequences that are playing, so one that starts
    // later picks up the common speed here. This also replaces a speed set earlier for that
    // sequence alone.
    if (sequence != nullptr)
        sequence->SetSpeed(allAniSpeed);
    return true;
}

// Leaves the current identifier and name as they are, so playing the same identifier afterwards
// resumes with the same variant.
void EnemyAnimationController::StopCurrentAnimation()
{
    GrannyModel* model = enemy != nullptr ? enemy->GetModel() : nullptr;
    AnimationSystem& system = AnimationSystem::Instance();
    if (model != nullptr && system.GetActiveSequence(model) != nullptr)
        system.StopSequence(model, nullptr, nullptr);
}

// Sets every variant of the identifier, playing or not, as any of them may be drawn next. A speed
// outside -100 to 100 gives a warning but is still applied.
void EnemyAnimationController::SetAnimationSpeedForAnimationId(AnimationId id, float speed)
{
    if (!HasAnimation(id))
        return;
    if (speed < -100.0f || speed > 100.0f)
        Warning("illegal speed?\n");
    if (animationLibrary == nullptr)
        return;
    const auto range = animationNames.equal_range(id);
    for (auto it = range.first; it != range.second; ++it)
    {
        AnimationSequence* sequence = animationLibrary->GetSequence<AnimationSequence>(it->second.name.c_str());
        if (sequence == nullptr)
        {
            Error("Trying to set speed of animation thats not existing: %s\n", it->second.name.c_str());
            // Goes on to the next variant, so one missing sequence does not keep the others from
            // getting the speed.
            continue;
        }
        sequence->SetSpeed(speed);
    }
}

void EnemyAnimationController::SetAnimationSpeedForAllAnimations(float speed)
{
    // Stored before the library is checked, so PlayAnimation finds the new speed in any case.
    allAniSpeed = speed;
    if (animationLibrary == nullptr)
        return;
    for (const auto& entry : animationNames)
    {
        AnimationSequence* sequence = animationLibrary->GetSequence<AnimationSequence>(entry.second.name.c_str());
        if (sequence != nullptr && sequence->IsPlaying())
            sequence->SetSpeed(speed);
    }
}

// Gathers the reasons for having no sequence into a single null, which the callers test before
// use.
AnimationSequence* EnemyAnimationController::FindSequence(AnimationId id) const
{
    if (animationLibrary == nullptr || !HasAnimation(id))
        return nullptr;
    return animationLibrary->GetSequence<AnimationSequence>(GetAnimationName(id));
}

bool EnemyAnimationController::IsAnimationPlaying(AnimationId id) const
{
    const AnimationSequence* sequence = FindSequence(id);
    return sequence != nullptr && !sequence->IsFinished() && sequence->IsPlaying();
}

// Rewinds only a sequence that is still running. One that has ended or was never started gives
// false and has to be started with PlayAnimation.
bool EnemyAnimationController::RestartAnimation(AnimationId id)
{
    AnimationSequence* sequence = FindSequence(id);
    if (sequence == nullptr || sequence->IsFinished() || !sequence->IsPlaying())
        return false;
    sequence->SetClock(0.0f);
    return true;
}

float EnemyAnimationController::GetScaledAnimationDuration(AnimationId id) const
{
    const AnimationSequence* sequence = FindSequence(id);
    // The type has to be checked before the cast below, which is only valid for an Animation.
    // Other kinds of sequence report a duration of 0.
    if (sequence == nullptr || sequence->GetType() != AnimationSequence::AST_ANIMATION)
        return 0.0f;
    return static_cast<const Animation*>(sequence)->GetScaledTotalTime();
}

bool EnemyAnimationController::GetHoldAnimations(std::vector<AnimationTracker*>& trackers) const
{
    if (animationLibrary == nullptr)
        return false;
    if (trackers.capacity() < 2)
        trackers.reserve(2);
    GrannyModel* model = enemy != nullptr ? enemy->GetModel() : nullptr;
    // The order is part of the result: the winning tracker is appended before the losing one. The
    // vector is not cleared, so a caller that reads by index should pass an empty one.
    for (AnimationId id : {ANIM_HOLD_WINNING, ANIM_HOLD_LOSING})
    {
        if (!HasAnimation(id))
            return false;
        const Animation* animation = animationLibrary->GetSequence<Animation>(GetAnimationName(id));
        if (animation == nullptr || model == nullptr)
            return false;
        AnimationTracker* tracker = model->GetAnimationTracker(animation->GetAnimationData()->trackerName, true);
        if (tracker == nullptr)
            return false;
        trackers.push_back(tracker);
    }
    return true;
}
