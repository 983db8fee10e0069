#pragma once
// Motion recognition: gives the motion-recognition kit its own heap, loads
// motion classifiers (".lmc" files), feeds the kit every accelerometer sample
// of the Wii Remote and the Nunchuk of controller 0 and reports at most one
// recognised gesture label per motion and device. Main thread only.

#include "Library/Base/Singleton.h"
#include "Library/Memory/SimpleHeap.h"

#include <cstdint>

struct LMAccelerometer;
struct LMClassifier;
struct LMMoveTree;

// The classifiers of one set of gestures for the two devices (either may be null).
class LiveMoveClassifier
{
public:
    static constexpr float DEFAULT_ACCEPT_PERCENTAGE = 0.8f;

    LiveMoveClassifier() = default;
    ~LiveMoveClassifier();
    LiveMoveClassifier(const LiveMoveClassifier&) = delete;
    LiveMoveClassifier& operator=(const LiveMoveClassifier&) = delete;

    LMClassifier* classifierWR = nullptr;
    LMClassifier* classifierNC = nullptr;
    // Motion progress above which a running gesture is accepted early.
    float acceptPercentageWR = DEFAULT_ACCEPT_PERCENTAGE;
    float acceptPercentageNC = DEFAULT_ACCEPT_PERCENTAGE;
};

class LiveMoveMoveTree
{
public:
    LMMoveTree* moveTree = nullptr;
};

class LiveMovePro : public Singleton<LiveMovePro>
{
public:
    static constexpr unsigned HEAP_SIZE = 0x80000;
    static constexpr int16_t NO_LABEL = -1;

    LiveMovePro();
    ~LiveMovePro() override;

    void Init();
    void Exit();

    // A classifier object with the classifiers of the given files; a null
    // path leaves that device's classifier null.
    LiveMoveClassifier* LoadClassifier(const char* pathWR, const char* pathNC);
    // The classifier of one file, or null (with a message) when the file
    // cannot be read or is not a classifier.
    LMClassifier* LoadClassifier(const char* path);

    void SetActiveClassifier(LiveMoveClassifier* classifier);
    void SetActiveMoveTree(LiveMoveMoveTree* treeWR, LiveMoveMoveTree* treeNC);
    void BeginAutomaticClassification();
    void EndAutomaticClassification();
    // This frame's labels, NO_LABEL when nothing was recognised.
    void GetLastAutomaticClassfication(int& labelWiimote, int& labelNunchuk) const;
    void Update(float dt);

    bool IsInitialised() const { return accelWR != nullptr && accelNC != nullptr; }
    bool IsAutomaticClassificationOn() const { return doAutomaticClassification; }
    LiveMoveClassifier* GetActiveClassifier() const { return activeClassifier; }
    LiveMoveMoveTree* GetActiveMoveTreeWR() const { return activeMoveTreeWR; }
    LiveMoveMoveTree* GetActiveMoveTreeNC() const { return activeMoveTreeNC; }

private:
    static void* LiveMoveMalloc(uint32_t size);
    static void LiveMoveFree(void* block);
    // A class index once per gesture (early past the accept percentage, or
    // at its end), else NO_LABEL.
    static int16_t DetectGesture(LMAccelerometer* acc, const LMClassifier* classifier, bool& motionInProgress,
                                 bool& motionClassified, int16_t& label, float acceptPercentage);
    void ResetFields();

    SimpleHeap heap;
    unsigned char* heapBuffer = nullptr;
    LMAccelerometer* accelWR = nullptr;
    LMAccelerometer* accelNC = nullptr;
    int16_t labelWR = NO_LABEL;
    int16_t labelNC = NO_LABEL;
    LiveMoveClassifier* activeClassifier = nullptr;
    bool classificationActive = false;
    LiveMoveMoveTree* activeMoveTreeWR = nullptr;
    LiveMoveMoveTree* activeMoveTreeNC = nullptr;
    bool currentMotionClassifiedWR = false;
    bool currentMotionClassifiedNC = false;
    bool doAutomaticClassification = false;
    bool motionInProgressWR = false;
    bool motionInProgressNC = false;
    int16_t automaticLabelWR = NO_LABEL;
    int16_t automaticLabelNC = NO_LABEL;
};
