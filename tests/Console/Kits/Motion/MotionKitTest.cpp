/*
 * Checks the motion kit from template file to recognised gesture, using synthetic acceleration
 * traces. Templates are described in memory, serialised to bytes and loaded as a classifier;
 * traces are then fed sample by sample into an accelerometer, whose motion state, best guess and
 * progress are read back. The recognition tests keep one order: load, attach with
 * LMBeginClassification, feed rest, feed the motion, then feed rest until the motion ends. The
 * fixture owns one accelerometer and at most one classifier, and closes the kit after each test.
 */
#include "Console/Kits/Motion/MotionKit.h"

#include "tools/Builders/MotionClassifierWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <limits>
#include <vector>

namespace {

using Trace = std::vector<std::array<float, 3>>;

constexpr float kPi = 3.14159265f;
constexpr int kSamples = 30;

// Three gestures that start away from rest, so a motion begins at their first sample.
Trace Slash()
{
    // Half a cosine takes x from 2.5 at k = 0 to -2.5 at k = 29; dividing by kSamples - 1 makes
    // the last sample land on the far end. The constant 0.5 on y keeps the vector from reaching
    // zero when x changes sign, so no sample equals a rest sample.
    Trace t;
    for (int k = 0; k < kSamples; ++k)
        t.push_back({2.5f * std::cos(kPi * k / (kSamples - 1)), 0.5f, 0.0f});
    return t;
}

Trace Lift()
{
    // The same curve with x and y swapped, so slash and lift differ in axis but not in length or
    // strength.
    Trace t;
    for (int k = 0; k < kSamples; ++k)
        t.push_back({0.5f, 2.5f * std::cos(kPi * k / (kSamples - 1)), 0.0f});
    return t;
}

Trace Circle()
{
    // One full turn of radius 2 in the x-y plane: the first and last samples are both about (2, 0,
    // 0.5), and the vector's length stays near 2.06 throughout.
    Trace t;
    for (int k = 0; k < kSamples; ++k)
        t.push_back({2.0f * std::cos(2 * kPi * k / (kSamples - 1)), 2.0f * std::sin(2 * kPi * k / (kSamples - 1)),
                     0.5f});
    return t;
}

MotionClassifierDesc ThreeGestures(float reject = 0.0f)
{
    // The ids 10, 11 and 12 differ from the indices 0, 1 and 2, so mixing up index and id makes a
    // check fail.
    MotionClassifierDesc desc;
    desc.rejectDistance = reject;
    desc.gestures = {{10, "slash", Slash()}, {11, "lift", Lift()}, {12, "circle", Circle()}};
    return desc;
}

LMClassifier* Load(const std::vector<uint8_t>& bytes, LMLoadResult* result = nullptr)
{
    // Tests pass the writer's temporary vector, which is gone after the statement, so the
    // classifier must not depend on these bytes later. The caller owns the result and hands it to
    // LMDeleteClassifier.
    return LMCreateClassifierFromBytes(bytes.data(), static_cast<uint32_t>(bytes.size()), result);
}

class MotionKitTest : public ::testing::Test
{
protected:
    // A failed assertion here skips the test body, yet TearDown still runs, then with acc null.
    void SetUp() override
    {
        acc = LMCreateAccelerometer(LM_DEVICE_REMOTE);
        ASSERT_NE(acc, nullptr);
    }
    // Both deletes come before LMClose, which puts the default allocator back. A test that deletes
    // the classifier itself must set the field to null or replace it, or it would be deleted twice
    // here.
    void TearDown() override
    {
        LMDeleteAccelerometer(acc);
        LMDeleteClassifier(classifier);
        LMClose();
    }

    void Feed(const Trace& trace)
    {
        for (const auto& s : trace)
            LMUpdateAccelerometer(acc, s[0], s[1], s[2]);
    }
    // Zero vectors stand for a still device; slightly more than LM_STILL_SAMPLES of them in a row
    // end a running motion in these tests.
    void Rest(int samples)
    {
        for (int i = 0; i < samples; ++i)
            LMUpdateAccelerometer(acc, 0.0f, 0.0f, 0.0f);
    }

    LMAccelerometer* acc = nullptr;
    LMClassifier* classifier = nullptr;
};

TEST_F(MotionKitTest, LoadsGesturesWithTheirIdsAndNames)
{
    // Starts as a failure code, so LM_LOAD_OK below shows that the load wrote it. Ids are looked
    // up by index but names by id: index 3 is one past the end, and no gesture has id 13.
    LMLoadResult result = LM_LOAD_NO_MEMORY;
    classifier = Load(WriteMotionClassifier(ThreeGestures()), &result);
    ASSERT_NE(classifier, nullptr);
    EXPECT_EQ(result, LM_LOAD_OK);
    EXPECT_EQ(LMGetGestureCount(classifier), 3);
    EXPECT_EQ(LMGetGestureId(classifier, 2), 12);
    EXPECT_EQ(LMGetGestureId(classifier, 3), LM_UNDETERMINED_CLASS);
    EXPECT_STREQ(LMGetGestureName(classifier, 11), "lift");
    EXPECT_EQ(LMGetGestureName(classifier, 13), nullptr);
}

struct BadFile
{
    const char* what;
    // Runs on the description before it is serialised. A nullptr here makes an empty
    // std::function, which the test skips.
    std::function<void(MotionClassifierDesc&)> changeDesc;
    // Runs on the finished bytes, for damage such as a wrong magic or a trailing byte.
    std::function<void(std::vector<uint8_t>&)> changeBytes;
    LMLoadResult expected;
};

class MotionClassifierBadFile : public ::testing::TestWithParam<BadFile>
{
};

TEST_P(MotionClassifierBadFile, IsRefusedWithItsReason)
{
    MotionClassifierDesc desc = ThreeGestures();
    if (GetParam().changeDesc)
        GetParam().changeDesc(desc);
    std::vector<uint8_t> bytes = WriteMotionClassifier(desc);
    if (GetParam().changeBytes)
        GetParam().changeBytes(bytes);
    // Starts as OK so that the refusal has to overwrite it.
    LMLoadResult result = LM_LOAD_OK;
    EXPECT_EQ(Load(bytes, &result), nullptr);
    EXPECT_EQ(result, GetParam().expected) << LMLoadResultText(result);
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Each entry makes one change to a good file, so the expected code has one cause. The id 40000
// fits a uint16_t but would read back as -25536 in the int16_t that holds a guess.
INSTANTIATE_TEST_SUITE_P(
    Files, MotionClassifierBadFile,
    ::testing::Values(
        BadFile{"magic", nullptr, [](auto& b) { b[0] = 'X'; }, LM_LOAD_BAD_MAGIC},
        BadFile{"version", [](auto& d) { d.version = 2; }, nullptr, LM_LOAD_BAD_VERSION},
        BadFile{"no gestures", [](auto& d) { d.gestures.clear(); }, nullptr, LM_LOAD_BAD_COUNT},
        BadFile{"gesture count 65535", nullptr, [](auto& b) { b[6] = b[7] = 0xFF; }, LM_LOAD_BAD_COUNT},
        BadFile{"65 gestures",
                [](auto& d) {
                    // The added gestures are copies of the first and share its id 10. Renumbering
                    // all of them 0 to 64 leaves the count as the fault, not a duplicate id.
                    d.gestures.resize(65, d.gestures[0]);
                    for (size_t i = 0; i < d.gestures.size(); ++i)
                        d.gestures[i].id = static_cast<uint16_t>(i);
                },
                nullptr, LM_LOAD_BAD_COUNT},
        BadFile{"513 samples", [](auto& d) { d.gestures[1].samples.resize(513, {0, 0, 0}); }, nullptr,
                LM_LOAD_BAD_COUNT},
        BadFile{"3 samples", [](auto& d) { d.gestures[1].samples.resize(3); }, nullptr, LM_LOAD_BAD_COUNT},
        BadFile{"empty name", [](auto& d) { d.gestures[2].name.clear(); }, nullptr, LM_LOAD_BAD_COUNT},
        BadFile{"name of 64", [](auto& d) { d.gestures[2].name.assign(64, 'n'); }, nullptr, LM_LOAD_BAD_COUNT},
        BadFile{"id above 32767", [](auto& d) { d.gestures[0].id = 40000; }, nullptr, LM_LOAD_BAD_VALUE},
        BadFile{"duplicate id", [](auto& d) { d.gestures[2].id = 10; }, nullptr, LM_LOAD_DUPLICATE_ID},
        BadFile{"NaN sample", [](auto& d) { d.gestures[1].samples[5][1] = kNaN; }, nullptr, LM_LOAD_BAD_VALUE},
        BadFile{"sample above 16 g", [](auto& d) { d.gestures[1].samples[5][2] = 17.0f; }, nullptr,
                LM_LOAD_BAD_VALUE},
        BadFile{"negative reject distance", [](auto& d) { d.rejectDistance = -1.0f; }, nullptr, LM_LOAD_BAD_VALUE},
        BadFile{"trailing byte", nullptr, [](auto& b) { b.push_back(0); }, LM_LOAD_TRAILING_DATA}),
    [](const auto& param) {
        // GoogleTest accepts only letters, digits and underscores here, so "sample above 16 g"
        // becomes "sample_above_16_g". Names must stay unique after this replacement.
        std::string name = param.param.what;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

TEST(MotionClassifierLoad, EveryTruncationIsRefused)
{
    const std::vector<uint8_t> bytes = WriteMotionClassifier(ThreeGestures());
    // Runs from an empty file to one byte short of the whole; the asserts stop at the first wrong
    // length and print it.
    for (size_t size = 0; size < bytes.size(); ++size)
    {
        LMLoadResult result = LM_LOAD_OK;
        // A copy of exactly `size` bytes, so that a read past it shows under the sanitizer.
        const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
        ASSERT_EQ(LMCreateClassifierFromBytes(cut.data(), static_cast<uint32_t>(size), &result), nullptr) << size;
        ASSERT_EQ(result, LM_LOAD_TRUNCATED) << size;
    }
    LMLoadResult result = LM_LOAD_OK;
    // A null pointer counts as truncated as well, even with a claimed size of 10.
    EXPECT_EQ(LMCreateClassifierFromBytes(nullptr, 10, &result), nullptr);
    EXPECT_EQ(result, LM_LOAD_TRUNCATED);
}

// Takes WithParamInterface rather than TestWithParam, because the latter would bring in a second
// ::testing::Test base beside the fixture's. The parameter is an index into the gestures, not an
// id.
class MotionKitRecognition : public MotionKitTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(MotionKitRecognition, RecognisesATemplateFromItsOwnTrace)
{
    // With rejection on at 0.5, the trace must be close to its own template and not just nearer to
    // it than to the others.
    const MotionClassifierDesc desc = ThreeGestures(0.5f);
    classifier = Load(WriteMotionClassifier(desc));
    ASSERT_NE(classifier, nullptr);
    ASSERT_TRUE(LMBeginClassification(acc, classifier));
    const MotionGestureTemplate& gesture = desc.gestures[static_cast<size_t>(GetParam())];

    Rest(5);
    // 7 is neither answer, so the 0 below must have been written by the call. The flag becomes 1
    // during the motion and stays 1 after it, which is how a finished motion differs from none at
    // all.
    int16_t valid = 7;
    EXPECT_FALSE(LMIsMotionActive(acc, &valid));
    EXPECT_EQ(valid, 0);
    Feed(gesture.samples);
    EXPECT_TRUE(LMIsMotionActive(acc, &valid));
    EXPECT_EQ(valid, 1);
    Rest(LM_STILL_SAMPLES + 2);
    EXPECT_FALSE(LMIsMotionActive(acc, &valid));
    EXPECT_EQ(valid, 1);
    EXPECT_EQ(LMGetBestGuess(acc), gesture.id);
    EXPECT_FLOAT_EQ(LMGetMotionProgress(acc, static_cast<int16_t>(gesture.id)), 1.0f);

    // The answer stays until the next motion starts.
    Rest(20);
    EXPECT_EQ(LMGetBestGuess(acc), gesture.id);
    // One strong sample is enough to start a new motion, and that start clears the old answer.
    LMUpdateAccelerometer(acc, 3.0f, 0.0f, 0.0f);
    EXPECT_EQ(LMGetBestGuess(acc), LM_UNDETERMINED_CLASS);
}

INSTANTIATE_TEST_SUITE_P(Gestures, MotionKitRecognition, ::testing::Values(0, 1, 2));

TEST_F(MotionKitTest, IntermediateGuessAndProgressDuringTheMotion)
{
    classifier = Load(WriteMotionClassifier(ThreeGestures()));
    ASSERT_TRUE(LMBeginClassification(acc, classifier));
    const Trace circle = Circle();
    Rest(3);
    Feed(Trace(circle.begin(), circle.begin() + 6));
    ASSERT_TRUE(LMIsMotionActive(acc, nullptr));
    EXPECT_EQ(LMGetBestGuess(acc), LM_UNDETERMINED_CLASS); // intermediate not asked for

    // Samples fed before this call count too: with no further input, progress is already 6 / 30 =
    // 0.2.
    LMBeginIntermediateClassification(acc, classifier);
    EXPECT_EQ(LMGetBestGuess(acc), 12);
    EXPECT_NEAR(LMGetMotionProgress(acc, 12), 6.0f / kSamples, 1e-6f);
    // Brings the total to 25 samples, so progress is about 25 / 30 = 0.83.
    Feed(Trace(circle.begin() + 6, circle.begin() + 25));
    EXPECT_EQ(LMGetBestGuess(acc), 12);
    EXPECT_GT(LMGetMotionProgress(acc, 12), 0.8f);
    EXPECT_EQ(LMGetMotionProgress(acc, 99), 0.0f);
}

// The caller's per-frame use of the kit: start intermediate classification
// when a motion begins, take the guess early once its progress passes
// `accept`, else at the end of the motion.
struct GestureDetector
{
    // True from the call that first sees a motion until the call that sees its end; comparing it
    // with the kit's state finds both edges.
    bool inProgress = false;
    // Set once an early label has been given, so the same motion gives no second one at its end.
    // The next start clears it.
    bool classified = false;

    // Call once per frame, after that frame's samples are fed. Returns a gesture id, or -1 when
    // there is nothing to report; the frame in which a motion starts gives -1, and its guess is
    // first read on the next call.
    int Detect(LMAccelerometer* acc, const LMClassifier* classifier, float accept)
    {
        int16_t valid = 0;
        const bool active = LMIsMotionActive(acc, &valid);
        // The end of a motion is handled before the running case, as inProgress is still set here.
        // A motion too short to classify has valid 0 and gives -1.
        if (inProgress && !active)
        {
            inProgress = false;
            return (valid != 0 && !classified) ? LMGetBestGuess(acc) : -1;
        }
        if (inProgress)
        {
            if (classified)
                return -1;
            const int16_t guess = LMGetBestGuess(acc);
            if (guess != LM_UNDETERMINED_CLASS && LMGetMotionProgress(acc, guess) > accept)
            {
                classified = true;
                return guess;
            }
            return -1;
        }
        if (active)
        {
            // Asked for again at each start, since guesses during a motion stay undetermined
            // without it.
            LMBeginIntermediateClassification(acc, classifier);
            classified = false;
            inProgress = true;
        }
        return -1;
    }
};

TEST_F(MotionKitTest, PerFrameUseGivesOneLabelEarlyOrAtTheEnd)
{
    classifier = Load(WriteMotionClassifier(ThreeGestures()));
    LMBeginClassification(acc, classifier);
    Trace frames(6, {0.0f, 0.0f, 0.0f});
    const Trace lift = Lift();
    frames.insert(frames.end(), lift.begin(), lift.end());
    frames.insert(frames.end(), 30, {0.0f, 0.0f, 0.0f});

    // At 0.8 the label is due by frame 10, when 27 of the 30 lift samples are in (0.9). At 1.5
    // progress does not get there, so the label comes from the end of the motion. The trailing
    // rest leaves the shared accelerometer still for the second pass.
    for (float accept : {0.8f, 1.5f})
    {
        GestureDetector detector;
        std::vector<std::pair<size_t, int>> labels;
        // Three samples a frame.
        for (size_t f = 0; f * 3 < frames.size(); ++f)
        {
            // The 66 samples fill 22 frames exactly; the min guards a last, partly filled frame if
            // the trace length changes.
            for (size_t i = f * 3; i < std::min(frames.size(), f * 3 + 3); ++i)
                LMUpdateAccelerometer(acc, frames[i][0], frames[i][1], frames[i][2]);
            if (const int label = detector.Detect(acc, classifier, accept); label >= 0)
                labels.emplace_back(f, label);
        }
        ASSERT_EQ(labels.size(), 1u) << accept;
        EXPECT_EQ(labels[0].second, 11);
        // (6 + 30) / 3 = 12, the first frame made up of rest after the lift.
        const size_t motionEndFrame = (6 + kSamples) / 3;
        if (accept < 1.0f)
            EXPECT_LT(labels[0].first, motionEndFrame); // early
        else
            EXPECT_GT(labels[0].first, motionEndFrame); // once the motion has ended
    }
}

TEST_F(MotionKitTest, NoMotionIsTrackedWithoutClassification)
{
    classifier = Load(WriteMotionClassifier(ThreeGestures()));
    // No LMBeginClassification has been called, so even a full slash leaves no motion active.
    // Attaching needs both arguments and returns false if either is null.
    Rest(3);
    Feed(Slash());
    EXPECT_FALSE(LMIsMotionActive(acc, nullptr));
    EXPECT_FALSE(LMBeginClassification(acc, nullptr));
    EXPECT_FALSE(LMBeginClassification(nullptr, classifier));
}

TEST_F(MotionKitTest, ATooShortMotionIsNotClassified)
{
    classifier = Load(WriteMotionClassifier(ThreeGestures()));
    LMBeginClassification(acc, classifier);
    Rest(3);
    LMUpdateAccelerometer(acc, 2.0f, 0.0f, 0.0f);
    Rest(LM_STILL_SAMPLES + 1);
    // Preset to 1 so that the 0 must be written: one sample of movement starts a motion but is too
    // little to judge.
    int16_t valid = 1;
    EXPECT_FALSE(LMIsMotionActive(acc, &valid));
    EXPECT_EQ(valid, 0);
    EXPECT_EQ(LMGetBestGuess(acc), LM_UNDETERMINED_CLASS);
}

TEST_F(MotionKitTest, AMotionFarFromEveryTemplateIsRejectedOnlyWithARejectDistance)
{
    // z jumps between -3 and 3, while no template leaves 0 to 0.5 on that axis. A reject distance
    // of 0 switches rejection off, so the second pass still names some gesture.
    Trace shake;
    for (int k = 0; k < kSamples; ++k)
        shake.push_back({0.0f, 0.0f, (k % 2) ? 3.0f : -3.0f});
    for (float reject : {0.5f, 0.0f})
    {
        // Null on the first pass. On the second it frees the previous classifier, after which the
        // new one has to be attached again.
        LMDeleteClassifier(classifier);
        classifier = Load(WriteMotionClassifier(ThreeGestures(reject)));
        LMBeginClassification(acc, classifier);
        Rest(3);
        Feed(shake);
        Rest(LM_STILL_SAMPLES + 1);
        if (reject > 0.0f)
            EXPECT_EQ(LMGetBestGuess(acc), LM_UNDETERMINED_CLASS);
        else
            EXPECT_NE(LMGetBestGuess(acc), LM_UNDETERMINED_CLASS);
    }
}

TEST_F(MotionKitTest, DeletingTheClassifierStopsItsUse)
{
    classifier = Load(WriteMotionClassifier(ThreeGestures()));
    LMBeginClassification(acc, classifier);
    Rest(2);
    const Trace slash = Slash();
    Feed(Trace(slash.begin(), slash.begin() + 10));
    ASSERT_TRUE(LMIsMotionActive(acc, nullptr));
    LMBeginIntermediateClassification(acc, classifier);
    // Deleted mid-motion while the accelerometer still uses it. The samples fed afterwards must
    // find no classifier, and the open motion, its guess and its progress are all dropped.
    LMDeleteClassifier(classifier);
    // Keeps TearDown from deleting it again.
    classifier = nullptr;
    Feed(Lift());
    EXPECT_FALSE(LMIsMotionActive(acc, nullptr));
    EXPECT_EQ(LMGetBestGuess(acc), LM_UNDETERMINED_CLASS);
    EXPECT_EQ(LMGetMotionProgress(acc, 10), 0.0f);
}

TEST(MotionKitObjects, DevicesAndNullArgumentsAreSafe)
{
    // 2 is not a known device, so creation fails. Null objects read as no motion and no guess, and
    // deleting null does nothing, which TearDown relies on when a test has cleared its classifier.
    EXPECT_EQ(LMCreateAccelerometer(2), nullptr);
    LMAccelerometer* nunchuk = LMCreateAccelerometer(LM_DEVICE_NUNCHUK);
    ASSERT_NE(nunchuk, nullptr);
    EXPECT_EQ(LMGetDevice(nunchuk), LM_DEVICE_NUNCHUK);
    LMDeleteAccelerometer(nunchuk);
    LMUpdateAccelerometer(nullptr, 1, 2, 3);
    EXPECT_FALSE(LMIsMotionActive(nullptr, nullptr));
    EXPECT_EQ(LMGetBestGuess(nullptr), LM_UNDETERMINED_CLASS);
    LMDeleteAccelerometer(nullptr);
    LMDeleteClassifier(nullptr);
}

// The hooks receive no context pointer, so their counts live in globals.
int gAllocs = 0;
int gFrees = 0;

// A heap that hands out blocks only 4-byte aligned, as the game's kit heap does.
void* OddAlloc(uint32_t size)
{
    // malloc's stronger alignment is spoilt by moving 4 bytes on: a block at 0x1000 is handed out
    // as 0x1004. The 4 extra bytes keep the full size usable.
    ++gAllocs;
    auto* raw = static_cast<char*>(std::malloc(size + 4));
    return raw ? raw + 4 : nullptr;
}

void OddFree(void* block)
{
    // Undoes the shift so that free gets malloc's own pointer; the block must therefore be a
    // non-null one from OddAlloc.
    ++gFrees;
    std::free(static_cast<char*>(block) - 4);
}

TEST(MotionKitMemory, EveryBlockComesFromAndGoesBackToTheHooks)
{
    gAllocs = gFrees = 0;
    // Installed before anything is created, so that both objects come from the hooks.
    LMSetMemoryCallbacks(OddAlloc, OddFree);
    LMAccelerometer* acc = LMCreateAccelerometer(LM_DEVICE_REMOTE);
    LMClassifier* classifier = Load(WriteMotionClassifier(ThreeGestures()));
    ASSERT_NE(acc, nullptr);
    ASSERT_NE(classifier, nullptr);
    // One block per object. The count is still 2 at the end, so feeding samples allocates nothing
    // through the hooks.
    EXPECT_EQ(gAllocs, 2);
    LMBeginClassification(acc, classifier);
    for (const auto& s : Circle())
        LMUpdateAccelerometer(acc, s[0], s[1], s[2]);
    LMDeleteClassifier(classifier);
    LMDeleteAccelerometer(acc);
    EXPECT_EQ(gFrees, 2);
    LMClose();

    // After closing, the host's allocator again; the hooks see nothing.
    LMAccelerometer* other = LMCreateAccelerometer(LM_DEVICE_REMOTE);
    LMDeleteAccelerometer(other);
    EXPECT_EQ(gAllocs, 2);
}

} // namespace
