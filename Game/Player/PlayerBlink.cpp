/*
 * Runs a three-state timer that turns elapsed time into a lid closure factor between 0 (open) and
 * 1 (shut), then applies the factor to a model. Update advances the timer and writes
 * currentFactor; UpdateModel only reads it, so a model shows the factor of the latest Update.
 */
#include "Game/Player/PlayerBlink.h"

#include "Game/Player/Player.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Graphics/Granny/GrannySkeleton.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/Random.h"

#include <cfloat>

void PlayerBlink::OneTimeInit()
{
    static const char* const BONES[2][2] = {{"jRightEyeTop", "jRightEyeBottom"}, {"jLeftEyeTop", "jLeftEyeBottom"}};
    Player* player = Player::singletonPointer;
    GrannyModel* model = player ? player->GetModel() : nullptr;
    const GrannySkeleton* skeleton = model ? model->GetSkeleton() : nullptr;
    for (int eye = 0; eye < 2; ++eye)
    {
        eyesData[eye].topBone = skeleton ? skeleton->FindBone(BONES[eye][0]) : -1;
        eyesData[eye].bottomBone = skeleton ? skeleton->FindBone(BONES[eye][1]) : -1;
    }
}

void PlayerBlink::Restart()
{
    state = STATE_WAITING;
    totalTime = 0.0f;
    nextBlinkTime = minInterval + Random::Unit() * (maxInterval - minInterval);
}

void PlayerBlink::DisableBlinking(float seconds)
{
    if (seconds <= 0.0f)
        return;
    state = STATE_WAITING;
    currentFactor = 0.0f;
    // The wait still left is nextBlinkTime - totalTime, and a request shorter than that changes
    // nothing. With totalTime 2 and nextBlinkTime 4, asking for 5 seconds moves the next blink to
    // 7.
    if (seconds > nextBlinkTime - totalTime)
        nextBlinkTime = totalTime + seconds;
}

void PlayerBlink::Update(float dt)
{
    totalTime += dt;
    switch (state)
    {
    case STATE_WAITING:
        currentFactor = 0.0f;
        if (totalTime >= nextBlinkTime)
        {
            state = STATE_CLOSING;
            totalTime = 0.0f;
        }
        break;
    case STATE_CLOSING:
        currentFactor = totalTime / blinkTime;
        if (currentFactor >= 1.0f)
        {
            currentFactor = 1.0f;
            state = STATE_OPENING;
            totalTime = 0.0f;
        }
        break;
    default:
        // Closing run backwards: with blinkTime 0.05, 0.02 seconds into opening gives 1 - 0.4 =
        // 0.6.
        currentFactor = 1.0f - totalTime / blinkTime;
        if (currentFactor <= 0.0f)
        {
            currentFactor = 0.0f;
            Restart();
        }
        break;
    }
}

void PlayerBlink::UpdateModel(GrannyModel* model)
{
    if (!model || currentFactor <= FLT_EPSILON)
        return;
    RotateLids(model);
    // The lids turn in the local pose, so the world pose has to be rebuilt afterwards.
    model->UpdateWorldPose();
}

void PlayerBlink::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("PlayerBlink", name);
    serializer->Update("Min Interval", &minInterval);
    serializer->Update("Max Interval", &maxInterval);
    serializer->Update("Blink Time", &blinkTime);
    serializer->SectionEnd();
    if (!serializer->IsReading())
        return;
    // Order matters: the minimum is settled first, then the maximum is raised to it, so the span
    // Restart draws from is not negative.
    if (minInterval < blinkTime)
        minInterval = 10.0f * blinkTime;
    if (maxInterval < minInterval)
        maxInterval = minInterval;
    Restart();
}
