/*
 * Loads small animation libraries from XML and checks the path from file to records to playable
 * sequences. AnimationLibraryData holds the parsed records of one file and is shared by reference
 * count, while each AnimationLibrary builds its own sequence and transition objects from them.
 * Lookups by name then choose among those objects. The last test writes the records out through
 * TextFile and loads them again. Most tests share one library text that mixes valid nodes with
 * faulty ones, so the reports are checked along with the data.
 */
#include "Library/AnimationSystem/AnimationLibrary.h"

#include "Library/AnimationSystem/AnimationSystem.h"
#include "Library/File/File.h"
#include "Library/Graphics/Granny/GrannyAnimation.h"
#include "Library/Xml/XmlNode.h"
#include "Library/Xml/XmlParser.h"
#include "tests/Library/AnimationSystem/AnimationRig.h"
#include "tests/Support/ReportCapture.h"

#include <cstring>
#include <memory>
#include <string>

namespace {

// Collects what is written.
class TextFile : public File
{
public:
    bool Open(const char*, const char*) override { return true; }
    bool Close() override { return true; }
    bool IsValid() override { return true; }
    unsigned Read(void*, unsigned) override { return 0; }
    // Claims the full length as written, so a caller that checks the result sees no failure.
    unsigned Write(const void* src, unsigned n) override
    {
        text.append(static_cast<const char*>(src), n);
        return n;
    }
    bool Eof() override { return true; }
    unsigned Tell() override { return static_cast<unsigned>(text.size()); }
    // Seeking is ignored and text is only ever appended, so the position Tell gives is the same as
    // the length.
    void Seek(unsigned, int) override {}
    unsigned Length() override { return static_cast<unsigned>(text.size()); }

    std::string text;
};

// This is the body of a library without a root element. The nodes Blend, Bend, Other and Stray and
// the sync point type "stomp" are unknown to the loader on purpose, and each stands beside valid
// neighbours that must still load. Some attributes are left out to show the defaults.
const char* const LIBRARY = R"(
  <Animation name="idle" speed="1" mode="2" keep="true" fileName="[CP]/Anims/idle">
    <AnimationSyncPoint time="0.25" type="animSync" parameter="foot"/>
    <AnimationSyncPoint time="0.5" type="stomp" parameter="odd"/>
    <AnimationSyncPoint time="0.75" type="activateSpell"/>
    <Blend/>
  </Animation>
  <Animation name="walk" fileName="[CP]/Anims/walk"/>
  <Animation name="run" speed="1.5" mode="2" delta="true" keep="true" fileName="[CP]/Anims/run"/>
  <AnimationGroup name="mix">
    <AnimationGroupPart sequenceName="idle" weight="0.75" easeInTime="0.5" easeOutTime="0.25" active="TRUE"/>
    <AnimationGroupPart sequenceName="walk" weight="0.25" active="yes"/>
    <Bend/>
    <AnimationGroupPart sequenceName="run"/>
  </AnimationGroup>
  <AnimationTransitionCrossfade startSequenceName="a;b;c" endSequenceName="walk" fadeStart="0.5" duration="1" syncPoint="foot"/>
  <AnimationTransitionCrossfade startSequenceName="idle" endSequenceName="walk" fadeStart="9" duration="9" syncPoint="x" destinationSyncPoint="y">
    <AnimationTransitionPath fadeStart="0.125" duration="0.25" syncPoint="foot"/>
    <AnimationTransitionPath fadeStart="0.5" duration="0.75" syncPoint="foot" destinationSyncPoint="foot"/>
    <Other/>
  </AnimationTransitionCrossfade>
  <AnimationTransitionChain startSequenceName="idle" endSequenceName="walk" fadeStart="0.25" duration="0.5" syncPoint="foot">
    <AnimationChainPart sequenceName="run" fadeStart="0.5" duration="0.25" delay="2"/>
    <AnimationChainPart sequenceName="idle" duration="1" destinationSyncPoint="foot"/>
  </AnimationTransitionChain>
  <AnimationTransitionCrossfade startSequenceName="*" endSequenceName="walk" duration="0.5"/>
  <AnimationTransitionChain startSequenceName="run" endSequenceName="idle"/>
  <Stray/>
)";

class AnimationLibraryTest : public AnimationRigTest
{
protected:
    // A singleton, so a library added here stays registered until it is removed.
    AnimationSystem& system = AnimationSystem::Instance();
};

// The record is found by file name without regard to case, so "Libs/enemy.xml" and
// "LIBS/Enemy.XML" meet in one record with a count of 2. Removing the first library lowers it to 1
// and the record stays; removing the second releases it.
TEST_F(AnimationLibraryTest, LibrariesOfOneFileShareOneDataRecord)
{
    WriteLibrary("enemy.xml", "<Animation name=\"idle\" fileName=\"[CP]/Anims/idle\"/>");
    AnimationLibrary* first = system.AddLibrary("<CP>/Libs/enemy.xml", "Ghoul0", true);
    AnimationLibrary* second = system.AddLibrary("<CP>/LIBS/Enemy.XML", "Ghoul1", true);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    ASSERT_EQ(system.GetLibraryData().size(), 1u);
    AnimationLibraryData* data = system.GetLibraryData()[0];
    EXPECT_EQ(first->GetData(), data);
    EXPECT_EQ(second->GetData(), data);
    EXPECT_EQ(data->refCount, 2);
    // Each instance has its own sequence objects.
    EXPECT_NE(first->GetSequence<Animation>("idle"), second->GetSequence<Animation>("idle"));

    {
        ScopedReportCapture reports;
        // A library name that is taken gives back the existing library, even though another file
        // is asked for. That file gets no record, so the list still holds one, and the caller
        // receives a valid pointer to a library of different content.
        EXPECT_EQ(system.AddLibrary("<CP>/Libs/other.xml", "Ghoul0", true), first);
        EXPECT_TRUE(reports.Contains(ReportLevel::Warning,
                                     "Library <Ghoul0> is already registered. Didn't add the new library!"));
        EXPECT_EQ(system.GetLibraryData().size(), 1u);
    }

    system.RemoveLibrary(first);
    ASSERT_EQ(system.GetLibraryData().size(), 1u);
    // The pointer may still be used here because the second library holds the record. Once that
    // one is removed as well, it must not be touched.
    EXPECT_EQ(data->refCount, 1);
    EXPECT_EQ(system.GetLibrary("Ghoul1"), second);
    system.RemoveLibrary(second);
    EXPECT_TRUE(system.GetLibraryData().empty());
    EXPECT_TRUE(system.GetLibraries().empty());
}

TEST_F(AnimationLibraryTest, RecordsTakeTheFileValuesAndDefaults)
{
    // Opened before loading, since the warnings checked below are given while the file is parsed.
    ScopedReportCapture reports;
    AnimationLibrary* library = AddLibrary(LIBRARY);
    ASSERT_NE(library, nullptr);
    const AnimationLibraryData* data = library->GetData();
    EXPECT_EQ(data->modelTemplateName, "Hero");
    ASSERT_EQ(data->animations.size(), 3u);
    ASSERT_EQ(data->animationGroups.size(), 1u);
    // Five records come from three elements: "a;b;c" gives three, the one with path children gives
    // one, and the one starting at "*" gives one.
    ASSERT_EQ(data->crossFades.size(), 5u);
    ASSERT_EQ(data->transitionChains.size(), 2u);

    const Animation::StaticData* idle = data->animations[0];
    EXPECT_STREQ(idle->name, "idle");
    EXPECT_STREQ(idle->trackerName, "idle");
    EXPECT_FLOAT_EQ(idle->speed, 1.0f);
    EXPECT_EQ(idle->mode, 2u);
    EXPECT_FLOAT_EQ(idle->duration, 1.0f); // kept: known at once
    ASSERT_EQ(idle->syncPoints.size(), 3u);
    EXPECT_EQ(idle->syncPoints[0]->GetType(), AnimationSyncPoint::ASPT_ANIMATION_SYNC);
    EXPECT_TRUE(idle->syncPoints[0]->ParameterEquals("foot"));
    // A point of unknown type is kept and marked as unknown instead of being dropped, so the one
    // after it is still at index 2.
    EXPECT_EQ(idle->syncPoints[1]->GetType(), AnimationSyncPoint::ASPT_UNKNOWN);
    EXPECT_TRUE(reports.Contains(ReportLevel::Warning, "Unknown AnimationSyncPoint type <stomp>."));
    EXPECT_EQ(idle->syncPoints[2]->GetType(), AnimationSyncPoint::ASPT_ACTIVATE_SPELL);
    EXPECT_TRUE(idle->syncPoints[2]->ParameterEquals(nullptr));
    EXPECT_TRUE(idle->syncPoints[2]->ParameterEquals("")); // empty counts as none
    EXPECT_FALSE(idle->syncPoints[2]->ParameterEquals("foot"));
    EXPECT_FALSE(idle->syncPoints[0]->ParameterEquals(nullptr));
    EXPECT_FALSE(idle->syncPoints[0]->ParameterEquals(""));
    EXPECT_FALSE(idle->syncPoints[0]->ParameterEquals("Foot")); // exact
    EXPECT_TRUE(reports.Contains(ReportLevel::Warning, "Invalid Animation node <Blend>."));

    const Animation::StaticData* walk = data->animations[1];
    EXPECT_FLOAT_EQ(walk->speed, 0.0f); // no "speed": it does not advance
    EXPECT_EQ(walk->mode, 0u);
    EXPECT_EQ(walk->keepCreated, 0u);
    EXPECT_FLOAT_EQ(walk->duration, 0.0f); // not kept: known at the first play
    const Animation::StaticData* run = data->animations[2];
    EXPECT_EQ(run->isDeltaAnimation, 1u);
    // With keep="true" the animation is loaded along with the library, so its data is there before
    // anything has played.
    ASSERT_NE(run->grannyAnimation, nullptr);
    EXPECT_TRUE(run->grannyAnimation->IsDelta());

    const AnimationGroup::StaticData* mix = data->animationGroups[0];
    // The group has no speed attribute and gets 1, unlike an animation, where a missing speed
    // means 0.
    EXPECT_FLOAT_EQ(mix->speed, 1.0f);
    // The unknown node between the second and third part takes up no place, so "run" is at index
    // 2.
    ASSERT_EQ(mix->animationParts.size(), 3u);
    EXPECT_TRUE(reports.Contains(ReportLevel::Warning, "Invalid AnimationGroup node 'Bend'."));
    EXPECT_STREQ(mix->animationParts[0].sequenceName, "idle");
    // The word true is accepted in capitals too; "yes" is not taken as true and reads as false.
    EXPECT_TRUE(mix->animationParts[0].defaultIsActive); // "TRUE"
    EXPECT_FLOAT_EQ(mix->animationParts[0].defaultWeight, 0.75f);
    EXPECT_FLOAT_EQ(mix->animationParts[0].easeInTime, 0.5f);
    EXPECT_FLOAT_EQ(mix->animationParts[0].easeOutTime, 0.25f);
    EXPECT_STREQ(mix->animationParts[1].sequenceName, "walk");
    EXPECT_FALSE(mix->animationParts[1].defaultIsActive); // "yes"
    EXPECT_FLOAT_EQ(mix->animationParts[1].defaultWeight, 0.25f);
    EXPECT_FLOAT_EQ(mix->animationParts[1].easeInTime, 0.0f);
    EXPECT_FLOAT_EQ(mix->animationParts[1].easeOutTime, 0.0f);
    // Nothing but the name: weight 0, not active.
    EXPECT_STREQ(mix->animationParts[2].sequenceName, "run");
    EXPECT_FLOAT_EQ(mix->animationParts[2].defaultWeight, 0.0f);
    EXPECT_FALSE(mix->animationParts[2].defaultIsActive);

    // "a;b;c": three crossfades to one end, same timing.
    for (int i = 0; i < 3; ++i)
    {
        // Builds "a", "b" and "c" in turn. The library has no sequences of these names, and the
        // records are made all the same.
        EXPECT_STREQ(data->crossFades[i]->startSequenceName, std::string(1, static_cast<char>('a' + i)).c_str());
        EXPECT_STREQ(data->crossFades[i]->endSequenceName, "walk");
        EXPECT_FLOAT_EQ(data->crossFades[i]->fadeStart, 0.5f);
        EXPECT_STREQ(data->crossFades[i]->syncPoint, "foot");
    }
    // Path children override the element's own timing.
    const AnimationTransitionCrossfade::StaticData* paths = data->crossFades[3];
    // The element itself says 9, 9, "x" and "y". Because it has path children these are discarded,
    // the fields stay at zero and null, and the timing has to be read from syncPaths.
    EXPECT_FLOAT_EQ(paths->fadeStart, 0.0f);
    EXPECT_FLOAT_EQ(paths->duration, 0.0f);
    EXPECT_EQ(paths->syncPoint, nullptr);
    EXPECT_EQ(paths->destinationSyncPoint, nullptr);
    ASSERT_EQ(paths->syncPaths.size(), 2u);
    EXPECT_FLOAT_EQ(paths->syncPaths[0].fadeStart, 0.125f);
    EXPECT_FLOAT_EQ(paths->syncPaths[1].duration, 0.75f);
    EXPECT_STREQ(paths->syncPaths[1].destinationSyncPoint, "foot");
    EXPECT_TRUE(reports.Contains(ReportLevel::Warning, "Invalid AnimationTransitionCrossfade node 'Other'."));

    const AnimationTransitionChain::StaticData* chain = data->transitionChains[0];
    // A chain's name is not in the file but made from its ends: "ch_", the start, "_" and the end.
    EXPECT_STREQ(chain->name, "ch_idle_walk");
    ASSERT_EQ(chain->chainParts.size(), 2u);
    EXPECT_FLOAT_EQ(chain->chainParts[0].delay, 2.0f);
    EXPECT_STREQ(chain->chainParts[1].destinationSyncPoint, "foot");
    // A chain without parts is reported as an error but still kept as a record, so the count of
    // chains includes it.
    EXPECT_TRUE(data->transitionChains[1]->chainParts.empty());
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "Animation transition chain has no chain parts!"));
    EXPECT_TRUE(reports.Contains(ReportLevel::Warning, "Unknown XML node 'Stray'."));
    // Interned: one copy of each name.
    EXPECT_EQ(chain->endSequenceName, walk->name);
}

// The loop turns 0 to 4 into types, so the order of the enumerators must follow this list. Going
// from keyword to type is exact in case and accepts null; in the other direction a value outside
// the range, such as -1, gives "unknown".
TEST(AnimationSyncPointKeywords, EachTypeHasItsKeywordAndTheRestAreUnknown)
{
    const char* const keywords[] = {"animSync", "soundEvent", "finishSpecialAnimation", "activateSpell",
                                    "specialAction"};
    for (int i = 0; i < 5; ++i)
    {
        const auto type = static_cast<AnimationSyncPoint::Type>(i);
        EXPECT_STREQ(AnimationSyncPoint::GetTypeKeyword(type), keywords[i]) << i;
        EXPECT_EQ(AnimationSyncPoint::TypeFromKeyword(keywords[i]), type) << i;
    }
    EXPECT_STREQ(AnimationSyncPoint::GetTypeKeyword(AnimationSyncPoint::ASPT_UNKNOWN), "unknown");
    EXPECT_STREQ(AnimationSyncPoint::GetTypeKeyword(static_cast<AnimationSyncPoint::Type>(-1)), "unknown");
    EXPECT_EQ(AnimationSyncPoint::TypeFromKeyword("unknown"), AnimationSyncPoint::ASPT_UNKNOWN);
    EXPECT_EQ(AnimationSyncPoint::TypeFromKeyword("AnimSync"), AnimationSyncPoint::ASPT_UNKNOWN);
    EXPECT_EQ(AnimationSyncPoint::TypeFromKeyword(nullptr), AnimationSyncPoint::ASPT_UNKNOWN);
}

TEST_F(AnimationLibraryTest, TransitionsAndSequencesAreFoundByName)
{
    AnimationLibrary* library = AddLibrary(LIBRARY);
    // A crossfade wins over a chain of the same pair; an exact pair over a fallback.
    AnimationTransition* idleWalk = library->GetTransition("idle", "walk");
    ASSERT_NE(idleWalk, nullptr);
    EXPECT_EQ(idleWalk->GetType(), AnimationSequence::AST_TRANSITION_CROSSFADE);
    EXPECT_FALSE(idleWalk->IsFallback());
    // No record leads from "run" to "walk", so the one that starts at "*" answers. It is marked as
    // a fallback, to tell it from an exact match.
    AnimationTransition* runWalk = library->GetTransition("run", "walk");
    ASSERT_NE(runWalk, nullptr);
    EXPECT_TRUE(runWalk->IsFallback());
    EXPECT_STREQ(runWalk->GetTransitionData()->endSequenceName, "walk");
    // Run to idle exists only as a chain, the one without parts, and is found all the same.
    EXPECT_EQ(library->GetTransition("run", "idle")->GetType(), AnimationSequence::AST_TRANSITION_CHAIN);
    // The "*" record ends at "walk", yet it is not offered for going from "walk" to itself.
    EXPECT_EQ(library->GetTransition("walk", "walk"), nullptr);
    // The fallback is open in its start only: it leads to "walk" and so cannot serve for an end at
    // "idle".
    EXPECT_EQ(library->GetTransition("walk", "idle"), nullptr);
    // Crossfades first, then chains, each in file order.
    ASSERT_EQ(library->GetTransitions().size(), 7u);
    // The five crossfades take indexes 0 to 4, which makes 5 the first chain.
    EXPECT_EQ(library->GetTransitions()[5]->GetType(), AnimationSequence::AST_TRANSITION_CHAIN);

    // Opened only after loading. The chain without parts reports an error during the load, which
    // would otherwise raise the count below from 1 to 2.
    ScopedReportCapture reports;
    EXPECT_NE(library->GetSequence<AnimationGroup>("mix"), nullptr);
    // The name exists but belongs to a group. Asking with the wrong type gives null without an
    // error; only a name that is not found is reported.
    EXPECT_EQ(library->GetSequence<Animation>("mix"), nullptr);
    EXPECT_EQ(library->GetSequence<AnimationTransitionChain>("ch_idle_walk"), nullptr);
    EXPECT_EQ(reports.Count(ReportLevel::Error), 1); // only the chain: not in the map
    reports.Clear();
    EXPECT_EQ(library->GetSequence<AnimationSequence>("jump"), nullptr);
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "Couldn't find sequence <jump> in library <<CP>/Libs/hero.xml>!"));
    // Key order.
    ASSERT_EQ(library->GetSequenceCount(), 4u);
    EXPECT_STREQ(library->GetSequence<AnimationSequence>(0u)->GetName(), "idle");
    EXPECT_EQ(library->GetSequence<Animation>(1u), nullptr); // "mix"
    EXPECT_EQ(library->GetSequence<AnimationSequence>(4u), nullptr);
}

// A missing start name is not a wildcard like "*": no lookup reaches such a record, whether the
// start is null, empty or a real sequence.
TEST_F(AnimationLibraryTest, ARecordWithoutAStartNameLeadsFromNothing)
{
    AnimationLibrary* library = AddLibrary(R"(
  <Animation name="idle" fileName="[CP]/Anims/idle"/>
  <Animation name="death" fileName="[CP]/Anims/death"/>
  <AnimationTransitionCrossfade endSequenceName="death" duration="1"/>
  <AnimationTransitionChain endSequenceName="death">
    <AnimationChainPart sequenceName="idle" duration="1"/>
  </AnimationTransitionChain>
  <AnimationTransitionCrossfade startSequenceName="idle" duration="1"/>
)");
    // A crossfade record is made per start name: none for the first.
    ASSERT_EQ(library->GetTransitions().size(), 2u);
    EXPECT_EQ(library->GetTransition(nullptr, "death"), nullptr);
    EXPECT_EQ(library->GetTransition("", "death"), nullptr);
    EXPECT_EQ(library->GetTransition("idle", "death"), nullptr);
    EXPECT_EQ(library->GetTransition("idle", nullptr), nullptr);
}

TEST_F(AnimationLibraryTest, AWrongRootIsReportedAndLoadsOn)
{
    const std::string text = "<Library model=\"Hero\"><Animation name=\"idle\" fileName=\"[CP]/Anims/idle\"/></Library>";
    XmlParser parser;
    std::unique_ptr<XmlNode> root(parser.ParseBuffer(text.c_str(), static_cast<int>(text.size())));
    ASSERT_NE(root, nullptr);
    ScopedReportCapture reports;
    // Built directly and not through the system, so Load receives the parsed tree and no other
    // library is involved.
    AnimationLibraryData data("wrong.xml");
    data.Load(root.get());
    EXPECT_TRUE(reports.Contains(ReportLevel::Warning,
                                 "RootNode is not named 'AnimationLibrary'. File type might be wrong."));
    ASSERT_EQ(data.animations.size(), 1u);

    // A file that cannot be read leaves the data empty.
    AnimationLibrary* missing = system.AddLibrary("<CP>/Libs/missing.xml", "none", true);
    // A file that cannot be read still yields a registered library, so a result that is not null
    // does not mean that anything was loaded.
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->GetSequenceCount(), 0u);
}

// Records are saved, read into a second object and saved again. Save writes only the elements and
// no root, so the test puts the root around them before parsing. Animations write nothing, so the
// second object has groups and transitions whose sequence names lead to no record; loading does
// not need them.
TEST_F(AnimationLibraryTest, SavedRecordsReadBackEqual)
{
    AnimationLibrary* library = AddLibrary(LIBRARY);
    TextFile file;
    library->GetData()->Save(&file);
    // The layout: tabs, attributes one per line, "%f" floats, "true"/"false", "/>".
    EXPECT_NE(file.text.find("\t<AnimationGroup\n\t\tname=\"mix\"\n\t\tspeed=\"1.000000\">\n"), std::string::npos);
    EXPECT_NE(file.text.find("\t\t\tactive=\"true\"\n\t\t/>\n"), std::string::npos);
    EXPECT_NE(file.text.find("\t\t\tactive=\"false\"\n"), std::string::npos);
    // The "*" is written back as it stands, so the record is still a fallback after loading.
    EXPECT_NE(file.text.find("\t<AnimationTransitionCrossfade\n\t\tstartSequenceName=\"*\"\n\t\tendSequenceName=\"walk\"\n"
                             "\t\tfadeStart=\"0.000000\"\n\t\tduration=\"0.500000\"\n\t/>\n\n"),
              std::string::npos);
    EXPECT_EQ(file.text.find("syncPoint=\"\""), std::string::npos); // empty sync points are left out
    EXPECT_EQ(file.text.find("<Animation\n"), std::string::npos);   // an animation's record writes nothing

    const std::string text = "<AnimationLibrary>\n" + file.text + "</AnimationLibrary>\n";
    XmlParser parser;
    std::unique_ptr<XmlNode> root(parser.ParseBuffer(text.c_str(), static_cast<int>(text.size())));
    ASSERT_NE(root, nullptr);
    AnimationLibraryData again("again.xml");
    {
        // Keeps this load's reports, such as the one for the chain without parts, out of the test
        // output.
        ScopedReportCapture quiet;
        again.Load(root.get());
    }
    TextFile second;
    again.Save(&second);
    // Equal text shows that Load takes in what Save puts out. The three crossfades from "a;b;c"
    // are now three separate elements, which is why the count below is again five.
    EXPECT_EQ(second.text, file.text);
    ASSERT_EQ(again.crossFades.size(), 5u);
    EXPECT_EQ(again.crossFades[3]->syncPaths.size(), 2u);
    ASSERT_EQ(again.transitionChains.size(), 2u);
    EXPECT_EQ(again.transitionChains[0]->chainParts.size(), 2u);
}

} // namespace
