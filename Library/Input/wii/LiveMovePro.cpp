/*
 * Runs the motion-recognition kit on a private heap and turns accelerometer samples into gesture
 * labels. Init must come first, since it creates the two accelerometers that the rest depends on;
 * then a classifier is loaded, made active and automatic classification begun. Each Update feeds
 * the samples WiiInput read last, then runs one detection step per device and publishes the label
 * for that frame alone. WiiInput must therefore be updated before this class, or old samples are
 * fed again.
 */
#include "Library/Input/wii/LiveMovePro.h"

#include "Console/Kits/Motion/MotionKit.h"
#include "Console/WPAD/KPAD.h"
#include "Library/Debug/Debug.h"
#include "Library/File/File.h"
#include "Library/File/FileSystem.h"
#include "Library/Input/wii/WiiInput.h"
#include "Library/Platform/Platform.h"

namespace
{

// The heap the kit's memory callbacks use while the kit is open.
SimpleHeap* g_kitHeap = nullptr;

} // namespace

LiveMoveClassifier::~LiveMoveClassifier()
{
    LMDeleteClassifier(classifierWR);
    LMDeleteClassifier(classifierNC);
}

LiveMovePro::LiveMovePro() : heap("LiveMovePro") {}

LiveMovePro::~LiveMovePro()
{
    Exit();
}

// The order matters: the heap and the callbacks must be in place before the accelerometers are
// created, so that the kit's allocations land in this heap. A set heapBuffer marks the kit as open
// and makes a second call do nothing.
void LiveMovePro::Init()
{
    if (heapBuffer)
        return;
    BeginAllocGroup(ALLOCGROUP_LIVEMOVE);
    heapBuffer = new unsigned char[HEAP_SIZE];
    EndAllocGroup();
    heap.Init(heapBuffer, HEAP_SIZE, 4);
    g_kitHeap = &heap;
    LMSetMemoryCallbacks(&LiveMovePro::LiveMoveMalloc, &LiveMovePro::LiveMoveFree);
    accelWR = LMCreateAccelerometer(LM_DEVICE_REMOTE);
    accelNC = LMCreateAccelerometer(LM_DEVICE_NUNCHUK);
}

void LiveMovePro::Exit()
{
    // Classification ends while the accelerometers still exist, because ending it needs them.
    if (doAutomaticClassification)
        EndAutomaticClassification();
    LMDeleteAccelerometer(accelWR);
    LMDeleteAccelerometer(accelNC);
    ResetFields();
    if (!heapBuffer)
        return;
    LMClose();
    // The heap pointer is cleared only after the kit has closed, so blocks the kit frees while
    // closing still go back to the heap. From here on LiveMoveFree ignores what it is given, which
    // matters because the heap's memory is deleted next.
    g_kitHeap = nullptr;
    delete[] heapBuffer;
    heapBuffer = nullptr;
}

// Only forgets the active classifier and move trees; they are not owned here, and whoever loaded a
// classifier has to delete it.
void LiveMovePro::ResetFields()
{
    accelWR = nullptr;
    accelNC = nullptr;
    labelWR = labelNC = NO_LABEL;
    activeClassifier = nullptr;
    classificationActive = false;
    activeMoveTreeWR = activeMoveTreeNC = nullptr;
    currentMotionClassifiedWR = currentMotionClassifiedNC = false;
    doAutomaticClassification = false;
    motionInProgressWR = motionInProgressNC = false;
    automaticLabelWR = automaticLabelNC = NO_LABEL;
}

void* LiveMovePro::LiveMoveMalloc(uint32_t size)
{
    return g_kitHeap ? g_kitHeap->Alloc(size) : nullptr;
}

void LiveMovePro::LiveMoveFree(void* block)
{
    if (block && g_kitHeap)
        g_kitHeap->Free(block);
}

// The object is returned even if a file fails to load; that device's classifier is then null and
// Update skips it.
LiveMoveClassifier* LiveMovePro::LoadClassifier(const char* pathWR, const char* pathNC)
{
    BeginAllocGroup(ALLOCGROUP_LIVEMOVE);
    auto* classifier = new LiveMoveClassifier();
    EndAllocGroup();
    if (pathWR)
        classifier->classifierWR = LoadClassifier(pathWR);
    if (pathNC)
        classifier->classifierNC = LoadClassifier(pathNC);
    return classifier;
}

LMClassifier* LiveMovePro::LoadClassifier(const char* path)
{
    FileSystem& fileSystem = FileSystem::Instance();
    File* file = fileSystem.Open(path, "rb", FileSystem::OPEN_STANDARD);
    if (!file)
    {
        Error("LiveMovePro: cannot open motion classifier '%s'\n", path);
        return nullptr;
    }
    const unsigned length = file->Length();

    PushHint(HEAPHINT_MEM1_TEMP);
    BeginAllocGroup(ALLOCGROUP_LIVEMOVE);
    // An empty file still gets a buffer of one byte. The hint and the allocation group cover this
    // one allocation and are undone in reverse order.
    unsigned char* buffer = new unsigned char[length > 0 ? length : 1];
    EndAllocGroup();
    PopHint();

    const unsigned bytesRead = file->Read(buffer, length);
    fileSystem.Close(file);

    LMClassifier* classifier = nullptr;
    if (bytesRead != length)
    {
        Error("LiveMovePro: motion classifier '%s' read %u of %u bytes\n", path, bytesRead, length);
    }
    else
    {
        LMLoadResult result = LM_LOAD_OK;
        classifier = LMCreateClassifierFromBytes(buffer, length, &result);
        if (!classifier)
            Error("LiveMovePro: motion classifier '%s' is not valid: %s\n", path, LMLoadResultText(result));
    }
    // The file bytes are needed only while the classifier is created, and this one delete serves
    // both the short read and the parsed file.
    delete[] buffer;
    return classifier;
}

// Ignored until Init has created both accelerometers. Null is accepted afterwards and makes Update
// stop before detection.
void LiveMovePro::SetActiveClassifier(LiveMoveClassifier* classifier)
{
    if (accelWR && accelNC)
        activeClassifier = classifier;
}

void LiveMovePro::SetActiveMoveTree(LiveMoveMoveTree* treeWR, LiveMoveMoveTree* treeNC)
{
    activeMoveTreeWR = treeWR;
    activeMoveTreeNC = treeNC;
}

// Set the active classifier first: without one the flags still go on, but the kit is not started
// on either device. All per-motion state is cleared so that a motion cut off by an earlier end is
// not carried over.
void LiveMovePro::BeginAutomaticClassification()
{
    if (accelWR && accelNC && activeClassifier)
    {
        if (activeClassifier->classifierWR)
            LMBeginClassification(accelWR, activeClassifier->classifierWR);
        if (activeClassifier->classifierNC)
            LMBeginClassification(accelNC, activeClassifier->classifierNC);
    }
    doAutomaticClassification = true;
    classificationActive = true;
    motionInProgressWR = motionInProgressNC = false;
    currentMotionClassifiedWR = currentMotionClassifiedNC = false;
    labelWR = labelNC = NO_LABEL;
    automaticLabelWR = automaticLabelNC = NO_LABEL;
}

void LiveMovePro::EndAutomaticClassification()
{
    if (accelWR)
        LMEndClassification(accelWR);
    if (accelNC)
        LMEndClassification(accelNC);
    doAutomaticClassification = false;
    classificationActive = false;
    labelWR = labelNC = NO_LABEL;
    automaticLabelWR = automaticLabelNC = NO_LABEL;
}

void LiveMovePro::GetLastAutomaticClassfication(int& labelWiimote, int& labelNunchuk) const
{
    labelWiimote = automaticLabelWR;
    labelNunchuk = automaticLabelNC;
}

void LiveMovePro::Update(float)
{
    if (!accelWR || !accelNC)
        return;
    // A label lasts for one Update, so a reader that skips a frame misses it.
    automaticLabelWR = automaticLabelNC = NO_LABEL;

    const WiiInput& input = WiiInput::Instance();
    // Samples are stored newest first but the kit needs them in time order, so the loop runs
    // backwards: with 3 samples it feeds 2, 1, 0. This happens even while classification is off.
    for (int k = input.GetReadCount(0) - 1; k >= 0; --k)
    {
        const KPADStatus* sample = input.GetKPADStatusRaw(0, k);
        if (!sample)
            continue;
        LMUpdateAccelerometer(accelWR, sample->acc.x, sample->acc.y, sample->acc.z);
        LMUpdateAccelerometer(accelNC, sample->nunchuk.acc.x, sample->nunchuk.acc.y, sample->nunchuk.acc.z);
    }

    if (!doAutomaticClassification || !activeClassifier)
        return;
    if (activeClassifier->classifierWR)
    {
        const int16_t label =
            DetectGesture(accelWR, activeClassifier->classifierWR, motionInProgressWR,
                          currentMotionClassifiedWR, labelWR, activeClassifier->acceptPercentageWR);
        // Negative results leave NO_LABEL in place, so a published label is 0 or higher.
        if (label >= 0)
            automaticLabelWR = label;
    }
    if (activeClassifier->classifierNC)
    {
        const int16_t label =
            DetectGesture(accelNC, activeClassifier->classifierNC, motionInProgressNC,
                          currentMotionClassifiedNC, labelNC, activeClassifier->acceptPercentageNC);
        if (label >= 0)
            automaticLabelNC = label;
    }
}

// One step of a small state machine, run once per Update and device. A motion starts when the kit
// reports activity, may be accepted early while it runs, and ends when activity stops. The two
// flags carry the state between calls and belong to the caller, one pair per device.
int16_t LiveMovePro::DetectGesture(LMAccelerometer* acc, const LMClassifier* classifier,
                                   bool& motionInProgress, bool& motionClassified, int16_t& label,
                                   float acceptPercentage)
{
    int16_t longEnough = 0;
    const bool active = LMIsMotionActive(acc, &longEnough);
    label = NO_LABEL;
    if (motionInProgress && !active)
    {
        motionInProgress = false;
        // The end of a motion yields a guess only if it lasted long enough and was not already
        // reported early, which keeps it to one label per motion.
        if (longEnough != 0 && !motionClassified)
            label = LMGetBestGuess(acc);
        return label;
    }
    if (motionInProgress)
    {
        if (motionClassified)
            return NO_LABEL;
        const int16_t guess = LMGetBestGuess(acc);
        // With an accept percentage of 0.8, a progress of 0.75 reports nothing yet, while 0.85
        // reports the guess and sets motionClassified. Later calls then stay silent until the
        // motion has ended.
        if (guess != LM_UNDETERMINED_CLASS && LMGetMotionProgress(acc, guess) > acceptPercentage)
        {
            motionClassified = true;
            label = guess;
        }
        return label;
    }
    if (active)
    {
        // The first active call only starts the classification; a label can come from the next
        // call at the earliest.
        LMBeginIntermediateClassification(acc, classifier);
        motionClassified = false;
        motionInProgress = true;
    }
    return NO_LABEL;
}
