// Shake and blur faders and their limits, the settings blocks and the save data.
#include "Game/VisualFx/ImageSpaceParameters.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Main/BinarySerializer.h"
#include "tests/Library/Main/SerializationFixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using SerializationTest::StringFile;

namespace
{

// Reads as the editor does, not from a file on disk.
class EditorReader : public AsciiSerializer
{
public:
    explicit EditorReader(File* file) : AsciiSerializer(file, false) {}
    // This answer is what lets the editor's own switch be read; the plain AsciiSerializer in the
    // tests below skips it in the same text.
    bool IsSerializingToDisk() const override { return false; }
};

TEST(ImageSpaceParameters, TheShakeIsTheSumOfBaseAndAdditionalWithinTheMaximum)
{
    struct Case
    {
        float maximum, expected;
    };
    // 0.6 + 0.7 = 1.3 is cut to a maximum of 1 and passes whole under a maximum of 2.
    for (const Case& c : {Case{1.0f, 1.0f}, Case{2.0f, 1.3f}})
    {
        ImageSpaceParameters p;
        p.global->maxShakeStrength = c.maximum;
        p.local->shakeStrength.SetFade(0.6f);
        p.local->shakeAdditionalStrength.SetFade(0.7f);
        EXPECT_FLOAT_EQ(p.GetShakeStrength(), c.expected) << c.maximum;
    }
    // Without a maximum a shake request fades to nothing, whatever the value.
    ImageSpaceParameters none;
    // A request is a share of the maximum. The strength's maximum is 0 until it is set, so 1.0 * 0
    // = 0, while the opacity gets 1.0 * 1 = 1. A time of 0 applies both without an Update.
    none.SetScreenShake(1.0f, 0.0f);
    EXPECT_FLOAT_EQ(none.GetShakeStrength(), 0.0f);
    EXPECT_FLOAT_EQ(none.local->shakeStrength.GetValue(), 0.0f);
    EXPECT_FLOAT_EQ(none.GetShakeOpacity(), 1.0f) << "the opacity's maximum is 1 by default";
}

TEST(ImageSpaceParameters, EachFaderFadesOnItsOwnAndEachSumStopsAtItsOwnMaximum)
{
    ImageSpaceParameters p;
    p.global->maxShakeStrength = 4.0f;
    p.global->maxShakeOpacity = 0.8f;
    p.SetScreenShake(0.5f, 2.0f);           // strength to 2, opacity to 0.4
    p.SetAdditionalScreenShake(0.25f, 1.0f); // additional strength to 1, opacity to 0.2
    p.SetMotionBlurIntensity(0.6f, 3.0f);   // not scaled by a maximum
    // The reference looks at the live faders, so it shows their new values after each Update in
    // the loop.
    const ImageSpaceParameters::LocalParameters& l = *p.local;
    struct Step
    {
        float strength, opacity, additionalStrength, additionalOpacity, blur, shakeStrength, shakeOpacity;
    };
    // Strength goes to 0.5 * 4 = 2 in 2 s, so 1 a second, and opacity to 0.5 * 0.8 = 0.4, so 0.2 a
    // second. The additional pair reaches 1 and 0.2 in the first second and holds there in the
    // second. Blur moves 0.6 / 3 = 0.2 a second. The last two columns are the sums, such as 2 + 1
    // = 3.
    const Step steps[] = {
        {1.0f, 0.2f, 1.0f, 0.2f, 0.2f, 2.0f, 0.4f},
        {2.0f, 0.4f, 1.0f, 0.2f, 0.4f, 3.0f, 0.6f},
    };
    for (const Step& s : steps)
    {
        p.Update(1.0f);
        SCOPED_TRACE(s.blur);
        EXPECT_FLOAT_EQ(l.shakeStrength.GetValue(), s.strength);
        EXPECT_FLOAT_EQ(l.shakeOpacity.GetValue(), s.opacity);
        EXPECT_FLOAT_EQ(l.shakeAdditionalStrength.GetValue(), s.additionalStrength);
        EXPECT_FLOAT_EQ(l.shakeAdditionalOpacity.GetValue(), s.additionalOpacity);
        EXPECT_FLOAT_EQ(l.motionBlurIntensity.GetValue(), s.blur);
        EXPECT_FLOAT_EQ(p.GetShakeStrength(), s.shakeStrength);
        EXPECT_FLOAT_EQ(p.GetShakeOpacity(), s.shakeOpacity);
    }
    // A full hit on top: each sum stops at its own maximum.
    p.SetAdditionalScreenShake(1.0f, 0.0f);
    // The strengths are now 2 + 4 = 6, cut to 4, and the opacities 0.4 + 0.8 = 1.2, cut to 0.8.
    EXPECT_FLOAT_EQ(p.GetShakeStrength(), 4.0f);
    EXPECT_FLOAT_EQ(p.GetShakeOpacity(), 0.8f);
}

TEST(ImageSpaceParameters, ARepeatedShakeRequestKeepsItsFadeAndBlurIsNotScaled)
{
    ImageSpaceParameters p;
    p.global->maxShakeStrength = 2.0f;
    // The request is made anew in each frame, as a caller that holds a shake would do. If that
    // restarted the 3 s, a frame would cover just 1/90 of the remaining way and the value would be
    // near 1.27 after 90 frames instead of 2.
    for (int frame = 0; frame < 90; ++frame) // 3 s at 30 frames a second
    {
        p.SetScreenShake(1.0f, 3.0f);
        p.Update(1.0f / 30.0f);
    }
    EXPECT_NEAR(p.local->shakeStrength.GetValue(), 2.0f, 1e-4f);

    p.SetMotionBlurIntensity(0.5f, 0.0f);
    EXPECT_FLOAT_EQ(p.local->motionBlurIntensity.GetValue(), 0.5f) << "no time: that frame";
    // Back to zero at once, so that the timed fade below starts from a known value: 0.5 over 2 s
    // gives 0.25 after the first second.
    p.SetMotionBlurIntensity(0.0f, 0.0f);
    p.SetMotionBlurIntensity(0.5f, 2.0f);
    p.Update(1.0f);
    EXPECT_NEAR(p.local->motionBlurIntensity.GetValue(), 0.25f, 1e-6f);
    p.Update(1.0f);
    EXPECT_FLOAT_EQ(p.local->motionBlurIntensity.GetValue(), 0.5f);
}

TEST(ImageSpaceParameters, ReadingTheLevelBlockStopsAShakeAndTheGlobalBlockSetsTheBaseShake)
{
    ImageSpaceParameters p;
    ImageSpaceParameters::LocalParameters& l = *p.local;
    // The order gives the index printed when a fader fails. They all start at 0.5, so a zero
    // afterwards can come only from the reading.
    Fader* faders[5] = {&l.shakeStrength, &l.shakeOpacity, &l.shakeAdditionalStrength,
                        &l.shakeAdditionalOpacity, &l.motionBlurIntensity};
    for (Fader* fader : faders)
        fader->SetFade(0.5f);
    // The HDR settings sit in a block of their own inside the outer one, and both carry the name
    // given to Serialize. The text names no fader at all: reading the block is itself what stops
    // them.
    StringFile level("[LocalParameters] \"VisualFx|ImageSpaceLocal\"\n{\n[HDR] \"VisualFx|ImageSpaceLocal\"\n{\n"
                     "\"Enabled\" 0\n\"Inner bloom color\" 0.1 0.2 0.3 0.4\n"
                     "\"Middle bloom color\" 0.5 0.6 0.7 0.8\n\"Outer bloom color\" 0.9 0.8 0.7 0.6\n"
                     "\"Brightness Threshold\" 0.5\n}\n}\n");
    {
        AsciiSerializer reader(&level, false);
        l.Serialize(&reader, "VisualFx|ImageSpaceLocal");
    }
    EXPECT_FALSE(l.enableHDR);
    EXPECT_EQ(l.bloomColor1, Color(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(l.bloomColor2, Color(0.5f, 0.6f, 0.7f, 0.8f));
    EXPECT_EQ(l.bloomColor3, Color(0.9f, 0.8f, 0.7f, 0.6f));
    EXPECT_FLOAT_EQ(l.bloomThreshold, 0.5f);
    for (int i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ(faders[i]->GetValue(), 0.0f) << "fader " << i << " stops at once";

    StringFile global("[GlobalParameters] \"VisualFx|ImageSpaceGlobal\"\n{\n[Screen Shake] \"VisualFx|ImageSpaceGlobal\"\n"
                      "{\n\"Shake strength\" 3\n\"Shake Opacity\" 0.5\n}\n}\n");
    // The level block has just set this fader to zero, so it is raised again to show that the
    // global block ends the additional shake too.
    p.local->shakeAdditionalStrength.SetFade(1.0f);
    {
        AsciiSerializer reader(&global, false);
        p.global->Serialize(&reader, "VisualFx|ImageSpaceGlobal");
    }
    EXPECT_FLOAT_EQ(p.global->maxShakeStrength, 3.0f);
    EXPECT_FLOAT_EQ(p.global->maxShakeOpacity, 0.5f);
    EXPECT_FLOAT_EQ(p.local->shakeAdditionalStrength.GetValue(), 0.0f) << "the additional shake ends at once";
    EXPECT_FLOAT_EQ(p.GetShakeStrength(), 0.0f) << "not turned on globally: no base shake";

    // The editor's switch, read only from the editor, shakes at both maxima at once.
    StringFile editor("[GlobalParameters] \"VisualFx|ImageSpaceGlobal\"\n{\n[Screen Shake] \"VisualFx|ImageSpaceGlobal\"\n"
                      "{\n\"Turn on globally\" 1\n\"Shake strength\" 3\n\"Shake Opacity\" 0.5\n"
                      "\"Motion Blur Intensity [0, 1]\" 0.7\n}\n"
                      "[Sensing effect] \"VisualFx|ImageSpaceGlobal\"\n{\n\"Fog skydome on sensing\" 0\n"
                      "\"Skydome color\" 0.1 0.2 0.3 1\n}\n}\n");
    // Both passes read the same text, which holds the switch as 1. The reader alone decides
    // whether it counts.
    for (const bool fromEditor : {false, true})
    {
        // A new object for each pass keeps the shake of one reading out of the other.
        ImageSpaceParameters q;
        q.local->shakeAdditionalOpacity.SetFade(0.25f);
        // The two passes share one file, so it is wound back before each reading.
        editor.pos = 0;
        if (fromEditor)
        {
            EditorReader reader(&editor);
            q.global->Serialize(&reader, "VisualFx|ImageSpaceGlobal");
        }
        else
        {
            AsciiSerializer reader(&editor, false);
            q.global->Serialize(&reader, "VisualFx|ImageSpaceGlobal");
        }
        SCOPED_TRACE(fromEditor);
        EXPECT_EQ(q.global->turnOnGlobally, fromEditor);
        // With the switch on, the base faders stand at the maxima just read, 3 and 0.5, without an
        // Update. The additional opacity set above falls to 0 in both passes.
        EXPECT_FLOAT_EQ(q.local->shakeStrength.GetValue(), fromEditor ? 3.0f : 0.0f);
        EXPECT_FLOAT_EQ(q.local->shakeOpacity.GetValue(), fromEditor ? 0.5f : 0.0f);
        EXPECT_FLOAT_EQ(q.local->shakeAdditionalOpacity.GetValue(), 0.0f);
        EXPECT_FLOAT_EQ(q.global->maxMotionBlurIntensity, 0.7f);
        EXPECT_FALSE(q.global->fogSkydomeOnSensing);
        EXPECT_EQ(q.global->skydomeColor, Color(0.1f, 0.2f, 0.3f, 1.0f));
    }

    // The editor's switch is never written to a file.
    StringFile written;
    {
        AsciiSerializer writer(&written, true);
        p.global->Serialize(&writer, "VisualFx|ImageSpaceGlobal");
    }
    EXPECT_EQ(written.text.find("Turn on globally"), std::string::npos) << written.text;
}

TEST(ImageSpaceParameters, TheFadersRoundTripThroughTheBinarySaveData)
{
    ImageSpaceParameters saved;
    saved.global->maxShakeStrength = 2.0f;
    saved.SetScreenShake(1.0f, 4.0f);
    saved.SetMotionBlurIntensity(0.8f, 2.0f);
    // One second of the fades: strength is at 2 / 4 = 0.5, blur at 0.8 / 2 = 0.4 and opacity at 1
    // / 4 = 0.25.
    saved.Update(1.0f);
    StringFile file;
    {
        BinarySerializer writer(&file, true);
        saved.local->SerializeSaveData(&writer, "ImageSpaceLocal");
    }
    // The strength's maximum is left at its default of 0 here. The fade still climbs, because the
    // saved fader holds its already scaled target of 2 and its change of 0.5 a second.
    ImageSpaceParameters loaded;
    file.pos = 0;
    {
        BinarySerializer reader(&file, false);
        loaded.local->SerializeSaveData(&reader, "ImageSpaceLocal");
    }
    EXPECT_TRUE(loaded.local->IsUsingSaveData());
    // The fades go on where they were.
    loaded.Update(1.0f);
    // Both objects take the same step, so strength must stand at 1.0 and blur at its target of 0.8
    // in each.
    saved.Update(1.0f);
    EXPECT_FLOAT_EQ(loaded.local->shakeStrength.GetValue(), saved.local->shakeStrength.GetValue());
    EXPECT_FLOAT_EQ(loaded.local->shakeStrength.GetValue(), 1.0f);
    EXPECT_FLOAT_EQ(loaded.local->motionBlurIntensity.GetValue(), 0.8f);
    EXPECT_FLOAT_EQ(loaded.local->shakeOpacity.GetValue(), saved.local->shakeOpacity.GetValue());
}

TEST(ImageSpaceParameters, TheSaveDataHoldThreeFloatsAFaderInTheirOrder)
{
    // Current, requested and change per second of each fader, in the order
    // strength, opacity, additional strength, additional opacity, blur.
    const float values[15] = {0.1f, 0.2f, 0.3f, 1.1f, 1.2f, 1.3f, 2.1f, 2.2f, 2.3f,
                              3.1f, 3.2f, 3.3f, 4.1f, 4.2f, 4.3f};
    // Big-endian, as the console stores them.
    std::string bytes;
    for (const float value : values)
    {
        uint32_t bits;
        // Copying the bytes gives the float's bit pattern without a conversion. The shifts from 24
        // down to 0 then put the highest byte first: 0.1 is 3DCCCCCD and is stored as 3D CC CC CD.
        std::memcpy(&bits, &value, sizeof(bits));
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(static_cast<char>((bits >> shift) & 0xFF));
    }
    StringFile file(bytes);
    ImageSpaceParameters loaded;
    {
        BinarySerializer reader(&file, false);
        loaded.local->SerializeSaveData(&reader, "ImageSpaceLocal");
    }
    const ImageSpaceParameters::LocalParameters& l = *loaded.local;
    const Fader* faders[5] = {&l.shakeStrength, &l.shakeOpacity, &l.shakeAdditionalStrength,
                              &l.shakeAdditionalOpacity, &l.motionBlurIntensity};
    for (int i = 0; i < 5; ++i)
    {
        SCOPED_TRACE(i);
        // Fader i starts at value 3 * i, so fader 2 takes the values 6, 7 and 8, which are 2.1,
        // 2.2 and 2.3.
        EXPECT_FLOAT_EQ(faders[i]->GetValue(), values[3 * i]);
        EXPECT_FLOAT_EQ(faders[i]->GetRequestedValue(), values[3 * i + 1]);
        EXPECT_FLOAT_EQ(faders[i]->GetDeltaFade(), values[3 * i + 2]);
    }
    StringFile written;
    {
        BinarySerializer writer(&written, true);
        loaded.local->SerializeSaveData(&writer, "ImageSpaceLocal");
    }
    // The comparison covers the full 15 * 4 = 60 bytes, so a header, a padding byte or a change of
    // order would fail it.
    EXPECT_EQ(written.text, bytes) << "written back in the same layout";
}

} // namespace
