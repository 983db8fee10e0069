/*
 * Tests the animation kit on content built in memory. A Content is written in one of three forms
 * and opened by Loaded; Rig makes an instance of its model with one control per animation, and
 * sampling turns the controls into a local pose and then a world pose, from which meshes are
 * skinned. The kit counts its live objects for the whole process, and the fixture expects zero
 * after each test, so whatever a test creates it must free. Models and animations belong to their
 * file, so a Rig is declared after its Loaded and is destroyed first.
 */
#include "Console/Kits/Animation/AnimationKit.h"

#include "tools/Builders/AnimationFileWriter.h"
#include "tools/Builders/AnimationFixtures.h"
#include "tools/Builders/AnimationText.h"
#include "tools/Builders/PackFileWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace AnimationFile;

// A reader over bytes in memory.
struct MemoryReader
{
    // Must stay the first member: the kit passes back a pointer to this header, and ReadMemory
    // casts it to the whole MemoryReader.
    granny_file_reader header;
    // Not owned; the vector has to outlive the reads.
    const std::vector<uint8_t>* bytes;
};

// Copies at most count bytes from position and returns how many it copied. The end of the data
// gives a short read rather than an error: with 100 bytes, 16 asked for at 90 yield 10, and a
// position at or past the end yields 0. A negative position turns into a huge size_t and takes the
// same early return.
granny_int32 ReadMemory(const char*, granny_int32, granny_file_reader* reader, granny_int32 position,
                        granny_int32 count, void* buffer)
{
    const auto* self = reinterpret_cast<MemoryReader*>(reader);
    const size_t size = self->bytes->size();
    if (static_cast<size_t>(position) >= size)
        return 0;
    const size_t n = std::min(static_cast<size_t>(count), size - static_cast<size_t>(position));
    std::memcpy(buffer, self->bytes->data() + position, n);
    return static_cast<granny_int32>(n);
}

// Nothing to close, since the reader does not own its bytes.
void CloseMemory(const char*, granny_int32, granny_file_reader*) {}

// Sectioned goes through a file reader one section at a time, and its pointers are patched from
// fixup tables. Image is one block whose pointers are rebased in place. Packed is unpacked first
// and then takes the same path as Image.
enum class Form
{
    Sectioned,
    Image,
    Packed,
};

// One loaded kit file in any form, freed with the object.
class Loaded
{
public:
    // A load that fails does not throw or fail the test; it leaves info null, which the tests
    // check. skipTypes has an effect only on the Sectioned form.
    Loaded(const Content& content, Form form, bool skipTypes = false)
    {
        if (form == Form::Sectioned)
            LoadSectioned(WriteSectioned(content), skipTypes);
        else
            LoadImage(form == Form::Image ? WriteImage(content) : Unpack(WritePacked(content)));
    }
    // Tests file and not info, because a sectioned load can be refused after the file was created,
    // and the file still has to be freed. For an image the kit must forget the rebased pointers
    // while the buffer exists; the vector releases it only after this body has run.
    ~Loaded()
    {
        if (file != nullptr)
            GrannyFreeFile(file);
        if (!image.empty())
            GrannyForgetRebasedPointers(image.data());
    }
    // A copy would free the same kit file a second time.
    Loaded(const Loaded&) = delete;
    Loaded& operator=(const Loaded&) = delete;

    // Rebases the block against its own address, so info and the pointers inside refer to the
    // vector's storage. The vector must not be resized or reassigned while info is in use.
    void LoadImage(std::vector<uint8_t> bytes)
    {
        image = std::move(bytes);
        if (GrannyRebasePointers(GrannyFileInfoType, image.data(), static_cast<intptr_t>(image.size()),
                                 image.data(), true))
            info = reinterpret_cast<granny_file_info*>(image.data());
    }

    // Loads in fixed steps: header, section contents, fixup tables, two fixup phases, and last the
    // file info. A null file ends the load at once. If the content itself is refused, info is null
    // while file is set.
    void LoadSectioned(std::vector<uint8_t> bytes, bool skipTypes)
    {
        sectioned = std::move(bytes);
        // The reader lives only as long as this call, so all reading has to be finished before it
        // returns.
        MemoryReader reader{{}, &sectioned};
        GrannyInitializeFileReader(__FILE__, __LINE__, CloseMemory, ReadMemory, &reader.header);
        file = GrannyReadPartialFileFromReader(&reader.header);
        if (file == nullptr)
            return;
        // The texture section is left unread in each load. The discardable section holds the
        // member types; leaving it out as well lets a test see what happens to references into it.
        for (int s = 0; s < file->SectionCount; ++s)
            if (s != GrannyStandardTextureSection && !(skipTypes && s == GrannyStandardDiscardableSection))
                GrannyReadFileSection(&reader.header, file, s);
        std::vector<std::vector<granny_grn_pointer_fixup>> fixups(static_cast<size_t>(file->SectionCount));
        for (int s = 0; s < file->SectionCount; ++s)
        {
            fixups[s].resize(file->Sections[s].FixupCount);
            // An entry takes 12 bytes, so a section with 3 fixups asks for 36. The bytes go
            // straight into the structs, which therefore have to be 12 bytes in size too.
            GrannyReadAtMost(&reader.header, static_cast<granny_int32>(file->Sections[s].FixupOffset),
                             static_cast<granny_int32>(fixups[s].size() * 12), fixups[s].data());
        }
        // Phase 1 is done for all sections before phase 2 starts on the first one. A reference may
        // lead from one section into another, so the sections are not finished one by one.
        for (int s = 0; s < file->SectionCount; ++s)
            GrannyFixupFileSectionPhase1(file, s, fixups[s].data(), static_cast<int>(fixups[s].size()));
        for (int s = 0; s < file->SectionCount; ++s)
            GrannyFixupFileSectionPhase2(file, s, fixups[s].data(), static_cast<int>(fixups[s].size()));
        info = GrannyGetFileInfo(file);
    }

    // Uses EXPECT because ASSERT cannot return from a function with a result. If unpacking fails
    // the test is marked as failed, and whatever is in out goes on to LoadImage.
    static std::vector<uint8_t> Unpack(const std::vector<uint8_t>& pack)
    {
        std::vector<uint8_t> out;
        EXPECT_TRUE(ReadPackFile(pack, out));
        return out;
    }

    granny_file_info* info = nullptr;
    granny_file* file = nullptr;

private:
    std::vector<uint8_t> image;
    std::vector<uint8_t> sectioned;
};

// A model instance with one control per animation, freed with the object.
struct Rig
{
    granny_model_instance* instance = nullptr;
    std::vector<granny_control*> controls;
    granny_local_pose* local = nullptr;
    granny_world_pose* world = nullptr;

    // Finds each animation's track group by the model's name, so the content has to name the group
    // after the model. The target is set on the builder between Begin and End; End then returns
    // the finished control. Controls keep the order of the animations, so controls[1] plays the
    // second.
    Rig(const granny_model* model, const std::vector<const granny_animation*>& animations)
    {
        instance = GrannyInstantiateModel(model);
        const int bones = GrannyGetSkeletonBoneCount(GrannyGetModelSkeleton(model));
        local = GrannyNewLocalPose(bones);
        world = GrannyNewWorldPoseNoComposite(bones);
        for (const granny_animation* animation : animations)
        {
            granny_int32 group = -1;
            EXPECT_TRUE(GrannyFindTrackGroupForModel(animation, GrannyGetModelName(model), &group));
            granny_controlled_animation_builder* builder = GrannyBeginControlledAnimation(0.0f, animation);
            GrannySetTrackGroupTarget(builder, group, instance);
            controls.push_back(GrannyEndControlledAnimation(builder));
        }
    }
    // The controls go before the instance they drive. Their animation bindings are not freed here:
    // the kit keeps them cached until a flush or until the file goes.
    ~Rig()
    {
        for (granny_control* c : controls)
            GrannyFreeControl(c);
        GrannyFreeLocalPose(local);
        GrannyFreeWorldPose(world);
        GrannyFreeModelInstance(instance);
    }
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    // Refers straight into the local pose, so a write changes the pose and the next Sample
    // overwrites it. The index must be below the bone count: outside it the kit returns null,
    // which is dereferenced here.
    granny_transform& Bone(int b) { return *GrannyGetLocalPoseTransform(local, b); }

    // Poses the skeleton at the current model clock. The local pose has to be sampled first, as
    // the world pose is built from it. With no control in effect this gives the rest pose.
    void Sample()
    {
        const int bones = GrannyGetLocalPoseBoneCount(local);
        GrannySampleModelAnimations(instance, 0, bones, local);
        GrannyBuildWorldPoseNoComposite(GrannyGetSourceSkeleton(instance), 0, bones, local, nullptr, world);
    }
};

// Builds a model with the single root bone b, whose parent is -1, and one animation of 2 seconds
// per given position. Two positions give the animations a0 and a1.
Content OneBone(const std::string& model, const std::vector<Vec3>& animationPositions)
{
    Content c;
    Skeleton s;
    s.name = "S";
    s.bones = {Bone{"b", -1, {}}};
    c.skeletons = {s};
    Model m;
    m.name = model;
    c.models = {m};
    for (size_t i = 0; i < animationPositions.size(); ++i)
    {
        Animation a;
        a.name = "a" + std::to_string(i);
        a.duration = 2.0f;
        // A single key at time 0 makes the position constant, so results depend on weights and not
        // on the clock. The group carries the model's name, which is how Rig finds it.
        a.groups = {{model, {{"b", {{0, animationPositions[i]}}, {}, {}}}}};
        c.animations.push_back(a);
    }
    return c;
}

class AnimationKitTest : public ::testing::Test
{
protected:
    // Runs after the test body's own objects are gone, so anything still counted was leaked. The
    // faults are cleared first so that an injected one cannot reach the next test. Bindings count
    // too: a cached one must have gone with its file.
    void TearDown() override
    {
        GrannyClearFaults();
        const GrannyKitStats stats = GrannyGetKitStats();
        EXPECT_EQ(stats.files, 0);
        EXPECT_EQ(stats.images, 0);
        EXPECT_EQ(stats.instances, 0);
        EXPECT_EQ(stats.controls, 0);
        EXPECT_EQ(stats.animationBindings, 0);
        EXPECT_EQ(stats.liveBlocks, 0);
    }
};

// The skinned vertices stay raw bytes, so two runs can be compared bit for bit.
struct Posed
{
    std::vector<float> world;     // every bone's matrix
    std::vector<uint8_t> skinned; // the Body mesh deformed
};

// width: of the Position and Normal members skinned into.
Posed PoseAndSkin(Form form, int width = 3)
{
    Posed out;
    Loaded model(AnimationFixtures::RigModel(), form);
    Loaded walk(AnimationFixtures::RigWalk(), form);
    // Returns an empty result on a failed load; the callers assert on its size before they index
    // into it.
    if (model.info == nullptr || walk.info == nullptr)
    {
        ADD_FAILURE() << "not loaded";
        return out;
    }
    const granny_model* hero = GrannyGetModel(model.info, 0);
    Rig rig(hero, {GrannyGetAnimation(walk.info, 0)});
    // The walk lasts 2 seconds, so 1 is its middle.
    GrannySetModelClock(rig.instance, 1.0f);
    rig.Sample();
    for (int b = 0; b < 3; ++b)
    {
        const float* m = GrannyGetWorldPose4x4(rig.world, b);
        out.world.insert(out.world.end(), m, m + 16);
    }
    const granny_mesh* body = GrannyGetMesh(model.info, 0);
    const granny_skeleton* skeleton = GrannyGetModelSkeleton(hero);
    float composite[3 * 16];
    // The deformer takes composite matrices and not the world pose itself, so the buffer is built
    // after sampling, with 16 floats for each of the three bones.
    GrannyBuildCompositeBuffer(skeleton, 0, 3, rig.world, composite);
    // Ties the bone indices stored in the mesh to bones of the skeleton. The model was made on the
    // same skeleton it is posed with, so both arguments are the same.
    granny_mesh_binding* binding = GrannyNewMeshBinding(body, skeleton, skeleton);
    // Describes the output vertex: two members of width floats, closed by an end member. Members
    // of the source that are not listed here, such as bone weights, do not reach the output.
    granny_data_type_definition target[3];
    GrannySetMember(&target[0], GrannyReal32Member, "Position", width);
    GrannySetMember(&target[1], GrannyReal32Member, "Normal", width);
    GrannySetMember(&target[2], GrannyEndMember, nullptr, 0);
    granny_mesh_deformer* deformer = GrannyNewMeshDeformer(
        GrannyGetMeshVertexType(body), target, GrannyDeformPositionNormal, GrannyDontAllowUncopiedTail);
    // Two members of width floats at 4 bytes each make 8 * width bytes a vertex: 24 for width 3
    // and 32 for width 4.
    out.skinned.resize(static_cast<size_t>(GrannyGetMeshVertexCount(body)) * 8 * static_cast<size_t>(width));
    GrannyDeformVertices(deformer, GrannyGetMeshBindingFromBoneIndices(binding),
                         GrannyGetMeshBindingBoneCount(binding), composite, GrannyGetMeshVertexCount(body),
                         GrannyGetMeshVertices(body), out.skinned.data());
    GrannyFreeMeshDeformer(deformer);
    GrannyFreeMeshBinding(binding);
    return out;
}

// The kit leaves vertices in the file's big-endian order, so the bits are put together by shifts
// and then copied into a float. The bytes 40 00 00 00 read as 2.
float ReadBigFloat(const uint8_t* p)
{
    const uint32_t bits = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

TEST_F(AnimationKitTest, TheThreeFormsGiveEqualPosesAndSkinnedVertices)
{
    const Posed sectioned = PoseAndSkin(Form::Sectioned);
    const Posed image = PoseAndSkin(Form::Image);
    const Posed packed = PoseAndSkin(Form::Packed);
    // Three bones of 16 floats. This also stops the test before the indexing below if the load
    // failed.
    ASSERT_EQ(sectioned.world.size(), 48u);
    // Compared exactly and without a tolerance: the form a file is stored in must not change a
    // single bit of the result.
    EXPECT_EQ(sectioned.world, image.world);
    EXPECT_EQ(sectioned.world, packed.world);
    EXPECT_EQ(sectioned.skinned, image.skinned);
    EXPECT_EQ(sectioned.skinned, packed.skinned);
    // Halfway through the walk the root is at (0, 0, 2); vertex 0 rides it.
    EXPECT_NEAR(sectioned.world[14], 2.0f, 1e-5f);
    EXPECT_NEAR(ReadBigFloat(sectioned.skinned.data() + 8), 2.0f, 1e-5f);
}

// Three floats into three go a shorter way than into a wider member; both
// write the same bits.
TEST_F(AnimationKitTest, SkinnedFloatsAreTheSameBitsWhateverTheMembersWidth)
{
    const Posed three = PoseAndSkin(Form::Image, 3), four = PoseAndSkin(Form::Image, 4);
    ASSERT_FALSE(three.skinned.empty());
    // 24 is the vertex size at width 3; the wider run must give the same number of vertices at 32
    // bytes each.
    const size_t vertices = three.skinned.size() / 24;
    ASSERT_EQ(four.skinned.size(), vertices * 32);
    int moved = 0;
    for (size_t v = 0; v < vertices; ++v)
        for (size_t channel = 0; channel < 2; ++channel)
        {
            // Channel 0 is the position and channel 1 the normal. The normal of vertex 1 starts at
            // 24 + 12 = 36 here and at 32 + 16 = 48 in the wider layout.
            const uint8_t* a = three.skinned.data() + v * 24 + channel * 12;
            const uint8_t* b = four.skinned.data() + v * 32 + channel * 16;
            EXPECT_EQ(std::memcmp(a, b, 12), 0) << "vertex " << v << ", channel " << channel;
            // The member's fourth float has no source value and is filled with 0.
            EXPECT_EQ(ReadBigFloat(b + 12), 0.0f);
            moved += ReadBigFloat(a + 8) != 0.0f;
        }
    EXPECT_GT(moved, 0); // the pose moves the vertices
}

TEST_F(AnimationKitTest, SkinningFollowsTheBonesWithWeightsAndRotatesNormals)
{
    Loaded model(AnimationFixtures::RigModel(), Form::Image);
    ASSERT_NE(model.info, nullptr);
    const granny_model* hero = GrannyGetModel(model.info, 0);
    // Without animations the sample gives the rest pose, which the next lines change by hand.
    Rig rig(hero, {});
    rig.Sample();
    // Move the head by (0, 0, 1) and turn the spine a half turn about Z.
    rig.Bone(2).Position[2] += 1.0f;
    // With x and y at 0, the quaternion (0, 0, 1, 0) is a half turn about Z: the sine of 90
    // degrees in z and the cosine in w.
    rig.Bone(1).Orientation[2] = 1.0f;
    rig.Bone(1).Orientation[3] = 0.0f;
    const granny_skeleton* skeleton = GrannyGetModelSkeleton(hero);
    // Rebuilds only the world pose. Calling Sample here would overwrite the changed bones with the
    // rest pose.
    GrannyBuildWorldPoseNoComposite(skeleton, 0, 3, rig.local, nullptr, rig.world);
    float composite[48];
    GrannyBuildCompositeBuffer(skeleton, 0, 3, rig.world, composite);
    const granny_mesh* body = GrannyGetMesh(model.info, 0);
    granny_mesh_binding* binding = GrannyNewMeshBinding(body, skeleton, skeleton);
    // Source and target are the same type, so the members that are not deformed have a matching
    // place and are carried over.
    granny_mesh_deformer* deformer =
        GrannyNewMeshDeformer(GrannyGetMeshVertexType(body), GrannyGetMeshVertexType(body),
                              GrannyDeformPositionNormal, GrannyDontAllowUncopiedTail);
    ASSERT_NE(deformer, nullptr);
    const int stride = GrannyGetTotalObjectSize(GrannyGetMeshVertexType(body));
    std::vector<uint8_t> out(static_cast<size_t>(stride) * 4);
    GrannyDeformVertices(deformer, GrannyGetMeshBindingFromBoneIndices(binding),
                         GrannyGetMeshBindingBoneCount(binding), composite, 4, GrannyGetMeshVertices(body),
                         out.data());
    // Position takes bytes 0 to 11 and the normal 12 to 23, so offset 8 is the position's z and
    // offset 20 the normal's z.
    auto component = [&](int vertex, int offset)
    { return ReadBigFloat(out.data() + vertex * stride + offset); };
    // Vertex 1 (1, 1, 0) on the spine at (0, 1, 0): turned to (-1, 1, 0); its normal (0, 0, 1) stays.
    EXPECT_NEAR(component(1, 0), -1.0f, 1e-5f);
    EXPECT_NEAR(component(1, 4), 1.0f, 1e-5f);
    EXPECT_NEAR(component(1, 20), 1.0f, 1e-5f);
    // Vertex 3 (1, 2, 0) on the head: the head turns with the spine, then moves by (0, 0, 1).
    EXPECT_NEAR(component(3, 0), -1.0f, 1e-5f);
    EXPECT_NEAR(component(3, 8), 1.0f, 1e-5f);
    // Vertex 2 (0, 2, 0) half on the head: (0, 2, 128/255).
    EXPECT_NEAR(component(2, 8), 128.0f / 255.0f, 1e-5f);
    // Bone indices, weights and texture coordinates are copied.
    EXPECT_EQ(0, std::memcmp(out.data() + 2 * stride + 24,
                             static_cast<const uint8_t*>(GrannyGetMeshVertices(body)) + 2 * stride + 24, 16));
    GrannyFreeMeshDeformer(deformer);
    GrannyFreeMeshBinding(binding);
}

TEST_F(AnimationKitTest, ControlsBlendNormalisedWithTheRestTakingWhatIsLeft)
{
    Loaded loaded(OneBone("M", {{0, 0, 0}, {4, 0, 0}}), Form::Image);
    ASSERT_NE(loaded.info, nullptr);
    const granny_model* model = GrannyGetModel(loaded.info, 0);
    {
        // Each rig has its own block, so the first one's controls are freed before the second is
        // sampled.
        Rig rig(model, {GrannyGetAnimation(loaded.info, 0), GrannyGetAnimation(loaded.info, 1)});
        GrannySetControlWeight(rig.controls[0], 1.0f);
        GrannySetControlWeight(rig.controls[1], 3.0f);
        rig.Sample();
        // Weights above 1 in total are divided by their sum: (1 * 0 + 3 * 4) / 4 = 3.
        EXPECT_FLOAT_EQ(rig.Bone(0).Position[0], 3.0f);
    }
    {
        Rig rig(model, {GrannyGetAnimation(loaded.info, 1)});
        GrannySetControlWeight(rig.controls[0], 0.25f);
        rig.Sample();
        // A total below 1 is not scaled up. The rest pose at 0 takes the missing 0.75, so the
        // result is 0.25 * 4 = 1.
        EXPECT_FLOAT_EQ(rig.Bone(0).Position[0], 1.0f);
        // Inactive, or at weight 0: the rest pose.
        GrannySetControlActive(rig.controls[0], false);
        rig.Sample();
        EXPECT_FLOAT_EQ(rig.Bone(0).Position[0], 0.0f);
    }
}

TEST_F(AnimationKitTest, AnAnimationsBindingIsSharedCachedAndFreedByTheFlushOrWithItsFile)
{
    for (const Form form : {Form::Sectioned, Form::Image})
    {
        Loaded loaded(OneBone("M", {{0, 0, 0}, {4, 0, 0}}), form);
        ASSERT_NE(loaded.info, nullptr);
        const granny_model* model = GrannyGetModel(loaded.info, 0);
        const granny_animation* first = GrannyGetAnimation(loaded.info, 0);
        const granny_animation* second = GrannyGetAnimation(loaded.info, 1);
        {
            Rig one(model, {first, second});
            Rig two(model, {first});
            // Three controls but two bindings: both rigs play the first animation on the same
            // skeleton and share its binding.
            EXPECT_EQ(GrannyGetKitStats().animationBindings, 2) << "one per animation on the skeleton";
            GrannyFlushAllUnusedAnimationBindings();
            EXPECT_EQ(GrannyGetKitStats().animationBindings, 2) << "all in use";
            // Sampling after the flush shows that the shared binding still works.
            two.Sample();
            EXPECT_FLOAT_EQ(two.Bone(0).Position[0], 0.0f);
        }
        EXPECT_EQ(GrannyGetKitStats().animationBindings, 2) << "kept for reuse";
        {
            Rig again(model, {second});
            EXPECT_EQ(GrannyGetKitStats().animationBindings, 2) << "reused";
            again.Sample();
            EXPECT_FLOAT_EQ(again.Bone(0).Position[0], 4.0f);
            GrannyFlushAllUnusedAnimationBindings();
            // Only the second animation is in use here, so the flush drops the binding of the
            // first.
            EXPECT_EQ(GrannyGetKitStats().animationBindings, 1) << "the unused one goes";
        }
        // The last rig is gone by now, so the remaining binding is unused as well.
        GrannyFlushAllUnusedAnimationBindings();
        EXPECT_EQ(GrannyGetKitStats().animationBindings, 0);
        {
            // Leaves one cached binding behind on purpose, so that destroying loaded at the end of
            // this pass has one to free.
            Rig cached(model, {first});
        }
        EXPECT_EQ(GrannyGetKitStats().animationBindings, 1);
        // The cached one goes with its file (TearDown checks).
    }
}

TEST_F(AnimationKitTest, TheAcceleratedSampleEqualsTheTwoStepOne)
{
    Loaded model(AnimationFixtures::RigModel(), Form::Image);
    Loaded walk(AnimationFixtures::RigWalk(), Form::Image);
    ASSERT_NE(model.info, nullptr);
    Rig rig(GrannyGetModel(model.info, 0), {GrannyGetAnimation(walk.info, 0)});
    GrannySetModelClock(rig.instance, 0.7f);
    rig.Sample();
    granny_world_pose* fast = GrannyNewWorldPoseNoComposite(3);
    // Samples and builds the world pose in one call, using rig.local as its working pose. The
    // result goes to a separate world pose, so rig.world still holds the two-step result.
    GrannySampleModelAnimationsAccelerated(rig.instance, 3, nullptr, rig.local, fast);
    // 64 bytes are one matrix of 16 floats; both ways have to agree in each bit.
    for (int b = 0; b < 3; ++b)
        EXPECT_EQ(0, std::memcmp(GrannyGetWorldPose4x4(fast, b), GrannyGetWorldPose4x4(rig.world, b), 64))
            << b;
    GrannyFreeWorldPose(fast);
}

TEST_F(AnimationKitTest, ClocksLoopsAndEaseCurves)
{
    Loaded loaded(OneBone("M", {{0, 0, 0}}), Form::Image);
    ASSERT_NE(loaded.info, nullptr);
    Rig rig(GrannyGetModel(loaded.info, 0), {GrannyGetAnimation(loaded.info, 0)});
    granny_control* c = rig.controls[0];
    EXPECT_FLOAT_EQ(GrannyGetControlLocalDuration(c), 2.0f);
    // The local clock follows the model clock, also while inactive.
    GrannySetControlActive(c, false);
    GrannySetControlSpeed(c, 0.5f);
    GrannySetModelClock(rig.instance, 3.0f);
    // 3 seconds of model time at half speed are 1.5 seconds of local time.
    EXPECT_FLOAT_EQ(GrannyGetControlRawLocalClock(c), 1.5f);
    // Counted in model time: 0.5 local seconds remain, and at half speed they take 1 second.
    EXPECT_FLOAT_EQ(GrannyGetControlDurationLeft(c), 1.0f);
    // Loops: three of 2 s; the loop index of clock 6 is the last one.
    GrannySetControlLoopCount(c, 3);
    GrannySetControlLoopIndex(c, 2);
    GrannySetControlRawLocalClock(c, 6.0f);
    GrannySetControlSpeed(c, -1.0f);
    // 6 / 2 would be loop 3, but the indices end at 2, so the very end of the last loop still
    // belongs to it.
    EXPECT_EQ(GrannyGetControlLoopIndex(c), 2);
    // With a negative speed the clock runs towards 0, so all 6 seconds are still ahead.
    EXPECT_FLOAT_EQ(GrannyGetControlDurationLeft(c), 6.0f);
    GrannySetControlLoopCount(c, 0);
    // A loop count of 0 repeats without end, so the time left is a huge number.
    EXPECT_GT(GrannyGetControlDurationLeft(c), 1e30f);
    // Ease-out from 1 over 1 s reads 0.5 halfway.
    GrannySetControlWeight(c, 1.0f);
    // The curve runs from clock 3 to clock 4 with control values 1, 1, 0, 0. Halfway they weigh
    // 1/8, 3/8, 3/8 and 1/8, which gives 0.5.
    GrannySetControlEaseOutCurve(c, 3.0f, 4.0f, 1.0f, 1.0f, 0.0f, 0.0f);
    GrannySetControlEaseOut(c, true);
    GrannySetModelClock(rig.instance, 3.5f);
    EXPECT_FLOAT_EQ(GrannyGetControlEffectiveWeight(c), 0.5f);
    // Past the end of the curve the last value holds.
    GrannySetModelClock(rig.instance, 5.0f);
    EXPECT_FLOAT_EQ(GrannyGetControlEffectiveWeight(c), 0.0f);
    GrannySetControlEaseOut(c, false);
    // With easing switched off the curve no longer counts, and the plain weight of 1 is back.
    EXPECT_FLOAT_EQ(GrannyGetControlEffectiveWeight(c), 1.0f);
}

TEST_F(AnimationKitTest, AccumulationHoldsTheRootAndReportsItsTravel)
{
    Loaded model(AnimationFixtures::RigModel(), Form::Image);
    Loaded walk(AnimationFixtures::RigWalk(), Form::Image);
    ASSERT_NE(model.info, nullptr);
    const granny_model* hero = GrannyGetModel(model.info, 0);
    granny_model_instance* instance = GrannyInstantiateModel(hero);
    granny_controlled_animation_builder* builder =
        GrannyBeginControlledAnimation(0.0f, GrannyGetAnimation(walk.info, 0));
    GrannySetTrackGroupTarget(builder, 0, instance);
    // Set on the builder, before End makes the control. It moves the root's travel out of the
    // sampled pose and into the matrix from GrannyUpdateModelMatrix.
    GrannySetTrackGroupAccumulation(builder, 0, GrannyVariableDeltaAccumulation);
    granny_control* control = GrannyEndControlledAnimation(builder);
    GrannySetControlLoopCount(control, 0);
    GrannySetModelClock(instance, 0.5f);
    float motion[16];
    GrannyUpdateModelMatrix(instance, 0.5f, nullptr, motion, false);
    EXPECT_NEAR(motion[14], 1.0f, 1e-5f); // 4 units in 2 s
    // Across the end of a loop the whole travel of the loop counts.
    GrannySetModelClock(instance, 2.5f);
    // The step covers clock 1.5 to 2.5 and passes the loop's end at 2. One unit before the end and
    // one after it add up to 2; the root's jump back to the start is not counted.
    GrannyUpdateModelMatrix(instance, 1.0f, nullptr, motion, false);
    EXPECT_NEAR(motion[14], 2.0f, 1e-5f);
    granny_local_pose* pose = GrannyNewLocalPose(3);
    GrannySampleModelAnimations(instance, 0, 3, pose);
    // The root stays at 0 in the pose, so its travel is not applied twice when the motion matrix
    // places the model.
    EXPECT_FLOAT_EQ(GrannyGetLocalPoseTransform(pose, 0)->Position[2], 0.0f);
    GrannyFreeLocalPose(pose);
    GrannyFreeControl(control);
    GrannyFreeModelInstance(instance);
}

TEST_F(AnimationKitTest, AFigureFromTextWalksByItsRootTrackAndCarriesItsColours)
{
    // The root track moves 2.8 units along Z in 2 seconds and keeps its height at 0.9.
    const char* const text = "bone root at 0 0.9 0\n"
                             "bone head at 0 0.8 0 parent root\n"
                             "material Skin colour 1 0.5 0\n"
                             "model rig\n"
                             "model body\n"
                             "box head -0.1 0 -0.1 0.1 0.2 0.1 material Skin\n"
                             "clip walk duration 2\n"
                             "key root 0 position 0 0.9 0\n"
                             "key root 2 position 0 0.9 2.8\n";
    AnimationText figure;
    std::vector<std::string> errors;
    ASSERT_TRUE(ParseAnimationText(text, "figure.txt", figure, errors));
    // One file for each model and one for the clip, in the order of the text: rig, body, walk.
    ASSERT_EQ(figure.files.size(), 3u);
    Loaded rig(figure.files[0].content, Form::Sectioned);
    Loaded body(figure.files[1].content, Form::Sectioned);
    Loaded walk(figure.files[2].content, Form::Sectioned);
    ASSERT_NE(rig.info, nullptr);
    ASSERT_NE(body.info, nullptr);
    ASSERT_NE(walk.info, nullptr);

    const granny_mesh* mesh = GrannyGetMesh(body.info, 0);
    ASSERT_NE(mesh, nullptr);
    // A box has six faces with four vertices each; corners are not shared between faces.
    ASSERT_EQ(GrannyGetMeshVertexCount(mesh), 24);
    const granny_data_type_definition* type = GrannyGetMeshVertexType(mesh);
    EXPECT_STREQ(GrannyGetMemberName(&type[4]), "DiffuseColor0");
    // Position, normal (24 bytes), bone indices and weights (8), then the colour.
    const auto* vertex = static_cast<const uint8_t*>(GrannyGetMeshVertices(mesh));
    EXPECT_EQ(vertex[32], 255);
    // 0.5 * 255 is 127.5, which is rounded up to 128.
    EXPECT_EQ(vertex[33], 128);
    EXPECT_EQ(vertex[34], 0);

    const granny_model* model = GrannyGetModel(rig.info, 0);
    granny_model_instance* instance = GrannyInstantiateModel(model);
    granny_int32 group = -1;
    // The group is looked up by the rig's name; the body is a separate model that carries only the
    // mesh.
    ASSERT_TRUE(GrannyFindTrackGroupForModel(GrannyGetAnimation(walk.info, 0), "rig", &group));
    granny_controlled_animation_builder* builder =
        GrannyBeginControlledAnimation(0.0f, GrannyGetAnimation(walk.info, 0));
    GrannySetTrackGroupTarget(builder, group, instance);
    GrannySetTrackGroupAccumulation(builder, group, GrannyVariableDeltaAccumulation);
    granny_control* control = GrannyEndControlledAnimation(builder);
    GrannySetControlLoopCount(control, 0);
    GrannySetModelClock(instance, 0.5f);
    float motion[16];
    GrannyUpdateModelMatrix(instance, 0.5f, nullptr, motion, false);
    EXPECT_NEAR(motion[14], 0.7f, 1e-5f); // 1.4 units a second along +Z
    EXPECT_NEAR(motion[12], 0.0f, 1e-6f);
    GrannyFreeControl(control);
    GrannyFreeModelInstance(instance);
}

TEST_F(AnimationKitTest, LayeringPullsBonesByTheMaskedWeight)
{
    granny_local_pose* base = GrannyNewLocalPose(2);
    granny_local_pose* layer = GrannyNewLocalPose(2);
    GrannyGetLocalPoseTransform(layer, 0)->Position[0] = 4.0f;
    GrannyGetLocalPoseTransform(layer, 1)->Position[0] = 4.0f;
    granny_track_mask* mask = GrannyNewTrackMask(1.0f, 2);
    GrannySetTrackMaskBoneWeight(mask, 1, 0.0f);
    // The mask blends between the two weights, 0.25 where it is 0 and 0.5 where it is 1. Bone 0
    // moves half of the way to 4, and bone 1, masked out, still moves a quarter.
    GrannyModulationCompositeLocalPose(base, 0.25f, 0.5f, mask, layer);
    EXPECT_FLOAT_EQ(GrannyGetLocalPoseTransform(base, 0)->Position[0], 2.0f); // weightAll
    EXPECT_FLOAT_EQ(GrannyGetLocalPoseTransform(base, 1)->Position[0], 1.0f); // weightNone
    EXPECT_EQ(GrannyGetLocalPoseTransform(base, 2), nullptr);
    // A delta: inverse(reference) then the base after it.
    granny_transform reference, animated, inverse, delta, result;
    GrannyMakeIdentity(&reference);
    reference.Position[1] = 1.0f;
    animated = reference;
    animated.Position[1] = 3.0f;
    GrannyBuildInverse(&inverse, &reference);
    // The inverse takes away the reference's 1 and the animated pose adds 3, so the delta holds a
    // Y of 2.
    GrannyMultiply(&delta, &inverse, &animated);
    granny_transform posed;
    GrannyMakeIdentity(&posed);
    posed.Position[0] = 5.0f;
    // The delta goes on top of a pose it was not made from: X keeps its 5 and Y gains 2.
    GrannyMultiply(&result, &posed, &delta);
    EXPECT_FLOAT_EQ(result.Position[0], 5.0f);
    EXPECT_FLOAT_EQ(result.Position[1], 2.0f);
    GrannyFreeTrackMask(mask);
    GrannyFreeLocalPose(base);
    GrannyFreeLocalPose(layer);
}

TEST_F(AnimationKitTest, FourColourBytesFillAThirtyTwoBitColourInTheirOrder)
{
    granny_data_type_definition source[4];
    GrannySetMember(&source[0], GrannyReal32Member, "Position", 3);
    GrannySetMember(&source[1], GrannyUInt8Member, "DiffuseColor0", 4);
    GrannySetMember(&source[2], GrannyUInt8Member, "DiffuseColor1", 3);
    GrannySetMember(&source[3], GrannyEndMember, nullptr, 0);
    granny_data_type_definition target[4];
    GrannySetMember(&target[0], GrannyReal32Member, "Position", 3);
    GrannySetMember(&target[1], GrannyUInt32Member, "DiffuseColor0", 1);
    GrannySetMember(&target[2], GrannyUInt32Member, "DiffuseColor1", 1);
    GrannySetMember(&target[3], GrannyEndMember, nullptr, 0);
    granny_mesh_deformer* copier =
        GrannyNewMeshDeformer(source, target, GrannyDeformPosition, GrannyDontAllowUncopiedTail);
    ASSERT_NE(copier, nullptr);
    // 12 bytes of position, four colour bytes and three more make 19. The output needs 20, as each
    // colour there is a whole 32-bit number.
    const uint8_t vertex[19] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 200, 100, 50, 255, 7, 8, 9};
    uint8_t out[20] = {};
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // The source type has no bone indices or weights, so one table entry and one identity matrix
    // are enough for the call.
    const granny_int32 noBone = -1;
    GrannyDeformVertices(copier, &noBone, 1, identity, 1, vertex, out);
    GrannyFreeMeshDeformer(copier);
    EXPECT_EQ(std::vector<uint8_t>(out + 12, out + 16), (std::vector<uint8_t>{200, 100, 50, 255}));
    // Three bytes are no packed colour: the first becomes the number.
    EXPECT_EQ(std::vector<uint8_t>(out + 16, out + 20), (std::vector<uint8_t>{0, 0, 0, 7}));
}

TEST_F(AnimationKitTest, BonesOutsideThePoseReadTheIdentity)
{
    granny_world_pose* pose = GrannyNewWorldPoseNoComposite(1);
    const float* outside = GrannyGetWorldPose4x4(pose, 5);
    EXPECT_FLOAT_EQ(outside[0], 1.0f);
    EXPECT_FLOAT_EQ(outside[12], 0.0f);
    // Compares pointers: an index that is too high and one below 0 both get the same matrix.
    EXPECT_EQ(GrannyGetWorldPose4x4(pose, -1), outside);
    GrannyFreeWorldPose(pose);
}

TEST_F(AnimationKitTest, ContentIsReadThroughReferences)
{
    Loaded loaded(AnimationFixtures::RigModel(), Form::Sectioned);
    ASSERT_NE(loaded.info, nullptr);
    EXPECT_EQ(GrannyGetModelCount(loaded.info), 1);
    EXPECT_STREQ(GrannyGetModelName(GrannyGetModel(loaded.info, 0)), "Hero");
    const granny_mesh* hat = GrannyGetMesh(loaded.info, 1);
    EXPECT_STREQ(GrannyGetMeshName(hat), "Hat");
    EXPECT_TRUE(GrannyMeshIsRigid(hat));
    EXPECT_FALSE(GrannyMeshIsRigid(GrannyGetMesh(loaded.info, 0)));
    EXPECT_EQ(GrannyGetMeshIndexCount(hat), 3);
    EXPECT_EQ(GrannyGetMeshBytesPerIndex(hat), 2);
    const granny_material* rock = GrannyGetMeshMaterialBinding(GrannyGetMesh(loaded.info, 0), 1);
    EXPECT_STREQ(GrannyGetMaterialName(rock), "Rock_DOUBLE_01");
    const granny_material* rockMap = GrannyGetMaterialMapMaterial(rock, 0);
    // A map without a texture gives null; the texture's file name is then found in the material's
    // extended data.
    EXPECT_EQ(GrannyGetMaterialTexture(rockMap), nullptr);
    granny_variant found{};
    // Searches the extended object by member name and fills found with the match. It is an ASSERT
    // because the string below is read from found.
    ASSERT_TRUE(GrannyFindMatchingMember(GrannyGetMaterialExtendedType(rockMap),
                                         GrannyGetMaterialExtendedObject(rockMap), "fileTextureName",
                                         &found));
    EXPECT_STREQ(GrannyGetVariantString(&found), "rock.tga");
    EXPECT_STREQ(GrannyGetBoneName(GrannyGetModelSkeleton(GrannyGetModel(loaded.info, 0)), 2), "head");
    // The member types go with their section: vertices can no longer be described.
    GrannyFreeFileSection(loaded.file, GrannyStandardDiscardableSection);
    EXPECT_EQ(GrannyGetMeshVertexType(hat), nullptr);
    // Without their type the vertices have no known size, so the count reads 0. The indices need
    // no type and keep theirs.
    EXPECT_EQ(GrannyGetMeshVertexCount(hat), 0);
    EXPECT_EQ(GrannyGetMeshIndexCount(hat), 3);
}

TEST_F(AnimationKitTest, AReferenceIntoASectionNotReadIsNull)
{
    // The true leaves the discardable section unread from the start, where the test above frees it
    // after loading. References into it must read as null and the rest of the file must still
    // load.
    Loaded loaded(AnimationFixtures::RigModel(), Form::Sectioned, true);
    ASSERT_NE(loaded.info, nullptr);
    EXPECT_EQ(GrannyGetMeshVertexType(GrannyGetMesh(loaded.info, 0)), nullptr);
    EXPECT_EQ(
        GrannyGetMaterialExtendedType(GrannyGetMaterialMapMaterial(GrannyGetMaterial(loaded.info, 1), 0)),
        nullptr);
}

TEST_F(AnimationKitTest, DamagedContentIsRefused)
{
    // damage changes a good Content before it is written, and message is a piece of the text the
    // kit has to log. The lambdas capture nothing, so they fit a plain function pointer.
    struct Case
    {
        const char* name;
        void (*damage)(Content&);
        const char* message;
    };
    // Each case breaks one rule: a parent comes before its children, an index stays below the
    // vertex count, a group stays within the indices (two triangles need 6 and the mesh has 3), a
    // model names only meshes in the file, and an index takes 1, 2 or 4 bytes.
    const Case cases[] = {
        {"parent after its bone", [](Content& c) { c.skeletons[0].bones[0].parent = 2; }, "parent"},
        {"mesh index past the vertices", [](Content& c) { c.meshes[1].indices[2] = 9; }, "index"},
        {"triangle group past the indices", [](Content& c) { c.meshes[1].groups[0].triangleCount = 2; },
         "triangle group"},
        {"a model's mesh outside the file", [](Content& c) { c.models[0].meshes.push_back(7); }, "outside"},
        {"indices of 3 bytes", [](Content& c) { c.meshes[1].bytesPerIndex = 3; }, "1, 2 or 4"},
    };
    for (const Case& test : cases)
    {
        // Built anew for each case, so that the damage does not add up.
        Content content = AnimationFixtures::RigModel();
        test.damage(content);
        // Both ways of loading have to refuse the content, the image when it is rebased and the
        // sectioned file when its info is asked for.
        for (Form form : {Form::Image, Form::Sectioned})
        {
            Loaded loaded(content, form);
            EXPECT_EQ(loaded.info, nullptr) << test.name;
            EXPECT_NE(std::string(GrannyGetLastLogMessage()).find(test.message), std::string::npos)
                << test.name << ": " << GrannyGetLastLogMessage();
        }
    }
    // A reference past the end of the image.
    std::vector<uint8_t> image = WriteImage(AnimationFixtures::RigModel());
    // This is the high byte of a big-endian reference, so the target becomes at least 0x7F000000,
    // far beyond the image.
    image[28] = 0x7F; // the skeleton list's reference
    // Nothing is forgotten afterwards, so a refused rebase must not leave the image registered;
    // TearDown checks the count.
    EXPECT_FALSE(GrannyRebasePointers(GrannyFileInfoType, image.data(), static_cast<intptr_t>(image.size()),
                                      image.data(), true));
    // Cut short.
    std::vector<uint8_t> cut = WriteImage(AnimationFixtures::RigModel());
    cut.resize(cut.size() / 2);
    EXPECT_FALSE(GrannyRebasePointers(GrannyFileInfoType, cut.data(), static_cast<intptr_t>(cut.size()),
                                      cut.data(), true));
}

TEST_F(AnimationKitTest, FaultsLeaveNothingBehind)
{
    const Content content = AnimationFixtures::RigModel();
    // Every allocation in turn fails; the load fails cleanly or succeeds.
    for (int nth = 1; nth < 40; ++nth)
    {
        // Set before the load, so that the count starts with the load's own first allocation.
        GrannyInjectAllocationFailure(nth);
        Loaded loaded(content, Form::Sectioned);
        // Cleared while loaded still exists: it is then freed without a fault, and a failure not
        // reached during the load does not carry over to the next pass. The result is not checked,
        // since a high nth may never be reached; TearDown finds any leak.
        GrannyClearFaults();
    }
    // Each of these limits stops the reads before the load is complete, so info has to stay null.
    for (int limit : {0, 10, 40, 400})
    {
        GrannyInjectReadLimit(limit);
        Loaded loaded(content, Form::Sectioned);
        EXPECT_EQ(loaded.info, nullptr) << limit;
        GrannyClearFaults();
    }
}

TEST(AnimationKitExit, AFileFreedByAnObjectDestroyedAtExitStillUnregistersItsSpace)
{
    // A fresh process (not a fork of this one, whose kit statics are built):
    // the holder is built before the kit reads its first file, as an engine
    // singleton is, so its destructor runs after the kit's statics of that
    // time are destroyed.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    // This style runs the test program again for the child instead of only forking. The old value
    // is put back below so that later tests keep theirs.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child returns 3 when the file did not load, so a failed load cannot pass for a clean
    // exit. A crash while the holder is destroyed does not end with code 0 either.
    EXPECT_EXIT(
        {
            static std::unique_ptr<Loaded> holder;
            holder = std::make_unique<Loaded>(AnimationFixtures::RigModel(), Form::Sectioned);
            std::exit(holder->file != nullptr ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
}

} // namespace
