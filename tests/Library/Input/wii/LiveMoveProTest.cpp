/*
 * Tests gesture recognition by playing simulated remote acceleration through the whole chain: the
 * host supplies samples, WiiInput reads them on Update, and LiveMovePro passes them to the motion
 * kit and gives a label, or -1 for none. The classifier files are built here and written to a
 * temporary folder that serves as the disc. Both objects are process-wide instances, so the
 * fixture closes and reopens them, input before motion on the way up and the reverse on the way
 * down. Labels need an active classifier and automatic classification begun.
 */
#include "Library/Input/wii/LiveMovePro.h"

#include "Console/DVD/DVD.h"
#include "Console/Kits/Motion/MotionKit.h"
#include "Console/WPAD/WPADHost.h"
#include "Library/Input/wii/WiiInput.h"
#include "tests/Support/ReportCapture.h"
#include "tests/Support/TempFolder.h"
#include "tools/Builders/MotionClassifierWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{

constexpr float kPi = 3.14159265f;
constexpr int kGestureSamples = 30;

// A swing along x that starts away from rest, so the motion begins at its first sample.
std::vector<std::array<float, 3>> Slash()
{
    // k runs from 0 to 29 over 29 steps, so the cosine covers half a turn: x goes from 2.5 at the
    // first sample to -2.5 at the last, with y constant at 0.5.
    std::vector<std::array<float, 3>> trace;
    for (int k = 0; k < kGestureSamples; ++k)
        trace.push_back({2.5f * std::cos(kPi * k / (kGestureSamples - 1)), 0.5f, 0.0f});
    return trace;
}

// The same curve with x and y exchanged, so the two templates differ in axis and not in length or
// timing.
std::vector<std::array<float, 3>> Lift()
{
    std::vector<std::array<float, 3>> trace;
    for (int k = 0; k < kGestureSamples; ++k)
        trace.push_back({0.5f, 2.5f * std::cos(kPi * k / (kGestureSamples - 1)), 0.0f});
    return trace;
}

std::string ClassifierBytes()
{
    MotionClassifierDesc desc;
    desc.rejectDistance = 0.5f;
    // The labels 7 and 9 differ from -1 and from the 0 that the result variables start with, so an
    // unwritten result cannot pass for a gesture.
    desc.gestures = {{7, "slash", Slash()}, {9, "lift", Lift()}};
    const std::vector<uint8_t> bytes = WriteMotionClassifier(desc);
    return std::string(bytes.begin(), bytes.end());
}

class LiveMoveProTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        disc.Write("MotionClassifier/gestures.lmc", ClassifierBytes());
        disc.Write("MotionClassifier/broken.lmc", "ZMCL and then nothing useful");
        DVDSetRoot(disc.String().c_str());
        DVDInit();
        WPADHostReset();
        // The instances may still be open from an earlier test; closing them first lets Init start
        // afresh on the host just reset.
        input.Exit();
        input.Init();
        WPADHostConnect(0);
        motion.Exit();
        motion.Init();
    }
    void TearDown() override
    {
        // Classifiers live in the kit's heap: they go before the kit closes.
        delete classifier;
        motion.Exit();
        input.Exit();
        WPADHostReset();
    }

    // One frame with the remote at the given acceleration; returns the Wii Remote's label.
    int Frame(float x, float y, float z)
    {
        // The order carries a sample through in one frame: the acceleration is set, input reads
        // it, and motion classifies what input read. Swapping the two updates would leave motion a
        // frame behind.
        WPADHostSetAccel(0, x, y, z);
        input.Update(1.0f / 60.0f);
        motion.Update(1.0f / 60.0f);
        int wiimote = 0, nunchuk = 0;
        motion.GetLastAutomaticClassfication(wiimote, nunchuk);
        EXPECT_EQ(nunchuk, -1);
        return wiimote;
    }
    // Rest, the slash, rest: the frames (counted from the first gesture sample) that gave a label.
    std::vector<std::pair<int, int>> PlaySlash()
    {
        std::vector<std::pair<int, int>> labels;
        for (int i = 0; i < 5; ++i)
            Frame(0, 0, 0);
        const auto trace = Slash();
        for (int k = 0; k < kGestureSamples; ++k)
            if (const int label = Frame(trace[k][0], trace[k][1], trace[k][2]); label >= 0)
                labels.emplace_back(k, label);
        // The kit needs a run of still samples to see that the motion has ended, so the rest is
        // longer than that. Labels found here are numbered from 30 on, which tells them from early
        // ones.
        for (int i = 0; i < LM_STILL_SAMPLES + 4; ++i)
            if (const int label = Frame(0, 0, 0); label >= 0)
                labels.emplace_back(kGestureSamples + i, label);
        return labels;
    }

    TempFolder disc;
    WiiInput& input = WiiInput::Instance();
    LiveMovePro& motion = LiveMovePro::Instance();
    // Kept in the fixture so that TearDown frees it even when an assertion leaves the test early.
    LiveMoveClassifier* classifier = nullptr;
};

TEST_F(LiveMoveProTest, InitCreatesTheAccelerometersAndExitResetsEverything)
{
    EXPECT_TRUE(motion.IsInitialised());
    motion.Exit();
    EXPECT_FALSE(motion.IsInitialised());
    EXPECT_FALSE(motion.IsAutomaticClassificationOn());
    EXPECT_EQ(motion.GetActiveClassifier(), nullptr);
}

TEST_F(LiveMoveProTest, ClassifiersLoadFromTheDisc)
{
    classifier = motion.LoadClassifier("MotionClassifier/gestures.lmc", nullptr);
    ASSERT_NE(classifier, nullptr);
    ASSERT_NE(classifier->classifierWR, nullptr);
    EXPECT_EQ(classifier->classifierNC, nullptr);
    EXPECT_EQ(LMGetGestureCount(classifier->classifierWR), 2);
    EXPECT_FLOAT_EQ(classifier->acceptPercentageWR, 0.8f);
}

TEST_F(LiveMoveProTest, TwoNullPathsGiveAnObjectWithoutClassifiers)
{
    classifier = motion.LoadClassifier(nullptr, nullptr);
    ASSERT_NE(classifier, nullptr);
    EXPECT_EQ(classifier->classifierWR, nullptr);
    EXPECT_EQ(classifier->classifierNC, nullptr);
}

TEST_F(LiveMoveProTest, AMissingOrBrokenFileGivesNoClassifierAndAMessage)
{
    ScopedReportCapture reports;
    EXPECT_EQ(motion.LoadClassifier("MotionClassifier/missing.lmc"), nullptr);
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "MotionClassifier/missing.lmc"));
    EXPECT_EQ(motion.LoadClassifier("MotionClassifier/broken.lmc"), nullptr);
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "MotionClassifier/broken.lmc"));
    // The kit's reason is named.
    const std::string broken = disc.Read("MotionClassifier/broken.lmc");
    LMLoadResult result = LM_LOAD_OK;
    // The same bytes given straight to the kit yield its reason, whose text must be among the
    // captured errors.
    EXPECT_EQ(LMCreateClassifierFromBytes(broken.data(), static_cast<uint32_t>(broken.size()), &result),
              nullptr);
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, LMLoadResultText(result)));
}

// Progress must be greater than 0.8: at k = 23 it is 24 / 30 = 0.8, which is not enough, and at k
// = 24 it is 25 / 30 = 0.833. A single entry in the list also shows that the end of the gesture
// does not report it again.
TEST_F(LiveMoveProTest, AGestureIsReportedOnceEarlyWhenItsProgressPassesTheAcceptPercentage)
{
    classifier = motion.LoadClassifier("MotionClassifier/gestures.lmc", nullptr);
    motion.SetActiveClassifier(classifier);
    motion.BeginAutomaticClassification();
    const auto labels = PlaySlash();
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0].second, 7);
    // Progress is the trace length over the template's 30 samples: past 0.8 at the 25th sample.
    EXPECT_EQ(labels[0].first, 24);
}

TEST_F(LiveMoveProTest, AGestureNotAcceptedEarlyIsReportedOnceAtItsEnd)
{
    classifier = motion.LoadClassifier("MotionClassifier/gestures.lmc", nullptr);
    classifier->acceptPercentageWR = 1.0f; // progress never exceeds 1
    motion.SetActiveClassifier(classifier);
    motion.BeginAutomaticClassification();
    const auto labels = PlaySlash();
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0].second, 7);
    // An index of 30 or more lies in the rest after the slash, where its end is recognised.
    EXPECT_GE(labels[0].first, kGestureSamples);
}

TEST_F(LiveMoveProTest, NoLabelsWithoutAutomaticClassification)
{
    classifier = motion.LoadClassifier("MotionClassifier/gestures.lmc", nullptr);
    motion.SetActiveClassifier(classifier);
    EXPECT_TRUE(PlaySlash().empty());
    motion.BeginAutomaticClassification();
    motion.EndAutomaticClassification();
    EXPECT_TRUE(PlaySlash().empty());
}

TEST_F(LiveMoveProTest, EverySampleOfARead)
{
    // Sixteen samples in one read reach the kit oldest first: the gesture is found
    // although the frame rate drops to one read per gesture half.
    classifier = motion.LoadClassifier("MotionClassifier/gestures.lmc", nullptr);
    motion.SetActiveClassifier(classifier);
    motion.BeginAutomaticClassification();
    for (int i = 0; i < 3; ++i)
        Frame(0, 0, 0);
    const auto trace = Slash();
    std::vector<int> labels;
    auto read = [&]
    {
        input.Update(0.25f);
        motion.Update(0.25f);
        int wiimote = 0, nunchuk = 0;
        motion.GetLastAutomaticClassfication(wiimote, nunchuk);
        if (wiimote >= 0)
            labels.push_back(wiimote);
    };
    for (int k = 0; k < kGestureSamples; ++k)
    {
        WPADHostQueueSample(0, {trace[k][0], trace[k][1], trace[k][2]}, {0, 0, 0});
        // True at k = 14 and k = 29, so the 30 samples arrive in two reads of 15.
        if (k % 15 == 14)
            read();
    }
    for (int i = 0; i < LM_STILL_SAMPLES + 2; ++i)
        WPADHostQueueSample(0, {0, 0, 0}, {0, 0, 0});
    read();
    EXPECT_EQ(labels, std::vector<int>{7});
}

} // namespace
