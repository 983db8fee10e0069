/*
 * Hands the host seeds to the code that reads them and checks which are accepted. Triangle trees
 * go to TriangleTree together with a vertex array, classifiers to the LM functions, and scripts to
 * InputScript. The second classifier and the script named bad-lines.txt have to be refused.
 */
#include "tools/Builders/HostSeeds.h"

#include "Console/Kits/Motion/MotionKit.h"
#include "Console/WPAD/InputScript.h"
#include "Library/Math/TriangleTree.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace
{

// The fuzzers start from inputs their readers accept (and one each that they
// refuse), so that mutations reach past the first checks.
TEST(HostSeedsTest, TreesAndAClassifierAreAcceptedByTheirReaders)
{
    std::vector<Vector3> vertices(64);
    // The remainders keep the points off one straight line: vertex 8 is (8, 1, 3).
    for (size_t i = 0; i < vertices.size(); ++i)
        vertices[i] = Vector3(static_cast<float>(i), static_cast<float>(i % 7), static_cast<float>(i % 5));
    const std::vector<NamedBlob> trees = MakeTriangleTreeSeeds();
    ASSERT_EQ(trees.size(), 2u);
    // Copied, because data() on the const list would give a pointer to const.
    for (NamedBlob seed : trees)
    {
        TriangleTree tree;
        EXPECT_TRUE(tree.SetData(seed.second.data(), static_cast<unsigned>(seed.second.size()), vertices.data(),
                                 static_cast<unsigned>(vertices.size())))
            << seed.first;
    }

    const std::vector<NamedBlob> classifiers = MakeMotionClassifierSeeds();
    ASSERT_EQ(classifiers.size(), 2u);
    LMLoadResult result{};
    LMClassifier* classifier = LMCreateClassifierFromBytes(
        classifiers[0].second.data(), static_cast<uint32_t>(classifiers[0].second.size()), &result);
    ASSERT_NE(classifier, nullptr) << LMLoadResultText(result);
    EXPECT_EQ(LMGetGestureCount(classifier), 2u);
    // The caller owns the classifier, and it must be deleted after its last use.
    LMDeleteClassifier(classifier);
    EXPECT_EQ(LMCreateClassifierFromBytes(classifiers[1].second.data(),
                                          static_cast<uint32_t>(classifiers[1].second.size()), &result),
              nullptr)
        << "a file without gestures is refused";
    // Checking the reason shows that the gesture count caused the refusal, not some earlier
    // damage.
    EXPECT_EQ(result, LM_LOAD_BAD_COUNT);
}

TEST(HostSeedsTest, InputScriptsParseButTheBadOne)
{
    for (const NamedBlob& seed : MakeInputScriptSeeds())
    {
        InputScript script;
        const std::string_view text(reinterpret_cast<const char*>(seed.second.data()), seed.second.size());
        // The comparison works both ways: the bad script fails the test if it parses.
        EXPECT_EQ(script.Parse(text, seed.first), seed.first != "bad-lines.txt") << script.ErrorText();
    }
}

} // namespace
