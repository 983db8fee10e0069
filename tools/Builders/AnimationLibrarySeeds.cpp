/*
 * Supplies one animation library as XML text, and wraps it with an empty library as named byte
 * blobs. The text is the single source for both uses, so an edit to it changes the seeds as well.
 * Its parts refer to each other by sequence name: groups and transitions name the animations
 * declared above them.
 */
#include "tools/Builders/AnimationLibrarySeeds.h"

std::string AnimationLibraryText()
{
    return R"(<AnimationLibrary model="Hero">
  <Animation name="walk" speed="1" mode="2" keep="true" fileName="[CP]/Anims/walk">
    <AnimationSyncPoint time="0.5" type="animSync" parameter="left"/>
    <AnimationSyncPoint time="1.5" type="soundEvent" parameter="right"/>
  </Animation>
  <Animation name="back" speed="0.5" mode="1" keep="true" fileName="[CP]/Anims/walk"/>
  <Animation name="wave" speed="1" mode="0" delta="true" fileName="[CP]/Anims/wave"/>
  <AnimationGroup name="both" speed="2">
    <AnimationGroupPart sequenceName="walk" weight="0.5" active="true"/>
    <AnimationGroupPart sequenceName="back" weight="0.5"/>
  </AnimationGroup>
  <AnimationTransitionCrossfade startSequenceName="walk;back" endSequenceName="both" fadeStart="0.1" duration="0.25" syncPoint="left"/>
  <AnimationTransitionCrossfade startSequenceName="both" endSequenceName="walk">
    <AnimationTransitionPath syncPoint="left" duration="0.5" destinationSyncPoint="left"/>
    <AnimationTransitionPath syncPoint="_END_" duration="0.25"/>
  </AnimationTransitionCrossfade>
  <AnimationTransitionChain startSequenceName="*" endSequenceName="wave" duration="0.25">
    <AnimationChainPart sequenceName="back" duration="0.25"/>
    <AnimationChainPart sequenceName="walk" duration="0"/>
  </AnimationTransitionChain>
</AnimationLibrary>
)";
}

std::vector<NamedBlob> MakeAnimationLibrarySeeds()
{
    // The bytes are copied from the strings' ranges, without a terminating zero. The second seed
    // is a bare root element with no children.
    const std::string text = AnimationLibraryText();
    const std::string empty = "<AnimationLibrary/>";
    return {{"library.xml", std::vector<unsigned char>(text.begin(), text.end())},
            {"empty.xml", std::vector<unsigned char>(empty.begin(), empty.end())}};
}
