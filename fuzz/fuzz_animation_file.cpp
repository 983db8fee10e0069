// Animation-kit files are outside input: any bytes, read as a sectioned
// file, a memory image or a packed image, and everything the content leads
// to (models, poses, skinning) must not crash.
#include "Console/Kits/Animation/AnimationKit.h"
#include "Library/Graphics/Granny/Granny.h"
#include "Library/Graphics/Granny/GrannyFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Sorts each input by its first four bytes: ZG2B is read section by section through callbacks over
// the input buffer, PACK goes through the engine's kit file, and the rest is copied to an aligned
// block and rebased there. Each route that yields a file info hands it to Use, which poses, skins
// and looks up materials on a bounded part of the content. The info points into the loaded image
// or file, so that storage has to stay alive until Use returns.
struct MemoryReader
{
    // Has to stay the first member: the kit hands ReadMemory a pointer to this header, and the
    // cast back to MemoryReader holds only while both share one address.
    granny_file_reader header;
    const uint8_t* data;
    size_t size;
};

// Copies what is left when a request runs past the end and returns the number of bytes copied.
// With size 100, position 90 and count 20 it copies and returns 10; a position at or beyond the
// end returns 0.
granny_int32 ReadMemory(const char*, granny_int32, granny_file_reader* reader, granny_int32 position,
                        granny_int32 count, void* buffer)
{
    const auto* self = reinterpret_cast<MemoryReader*>(reader);
    if (position < 0 || static_cast<size_t>(position) >= self->size)
        return 0;
    // Compares the count with the bytes left instead of adding it to the position, so the sum
    // cannot overflow. The test above guarantees that at least one byte is left.
    const size_t n = static_cast<size_t>(count) < self->size - static_cast<size_t>(position)
                         ? static_cast<size_t>(count)
                         : self->size - static_cast<size_t>(position);
    std::memcpy(buffer, self->data + position, n);
    return static_cast<granny_int32>(n);
}

// Does nothing because the reader is a local of ReadSectioned and the bytes belong to the caller.
void CloseMemory(const char*, granny_int32, granny_file_reader*) {}

// Takes at most four models, four animations and four mesh bindings per model, which limits the
// time one input can use. For each model the order is controls, sampled pose, composite matrices,
// then meshes skinned with those matrices.
void Use(const granny_file_info* info)
{
    for (int m = 0; m < GrannyGetModelCount(info) && m < 4; ++m)
    {
        const granny_model* model = GrannyGetModel(info, m);
        const granny_skeleton* skeleton = GrannyGetModelSkeleton(model);
        const int bones = GrannyGetSkeletonBoneCount(skeleton);
        // Comes before the first allocation of this round, so skipping a large skeleton leaves
        // nothing to free.
        if (bones > 256)
            continue;
        granny_model_instance* instance = GrannyInstantiateModel(model);
        std::vector<granny_control*> controls;
        for (int a = 0; a < GrannyGetAnimationCount(info) && a < 4; ++a)
        {
            // Filled in by the lookup below. An animation without a track group for this model is
            // skipped before a builder is begun, so no builder is left unfinished.
            granny_int32 group = -1;
            const granny_animation* animation = GrannyGetAnimation(info, a);
            if (!GrannyFindTrackGroupForModel(animation, GrannyGetModelName(model), &group))
                continue;
            granny_controlled_animation_builder* builder = GrannyBeginControlledAnimation(0.0f, animation);
            GrannySetTrackGroupTarget(builder, group, instance);
            GrannySetTrackGroupAccumulation(builder, group, GrannyVariableDeltaAccumulation);
            controls.push_back(GrannyEndControlledAnimation(builder));
        }
        granny_local_pose* local = GrannyNewLocalPose(bones);
        granny_world_pose* world = GrannyNewWorldPoseNoComposite(bones);
        // The controls start at 0.0, so a clock of 0.75 samples inside the animations and not at
        // their first frame.
        GrannySetModelClock(instance, 0.75f);
        float motion[16];
        GrannyUpdateModelMatrix(instance, 0.25f, nullptr, motion, false);
        GrannySampleModelAnimationsAccelerated(instance, bones, nullptr, local, world);
        // One 4x4 matrix per bone: 3 bones need 48 floats. A skeleton without bones still gets
        // room for one matrix, so the pointer passed on is not null.
        std::vector<float> composite(static_cast<size_t>(bones > 0 ? bones : 1) * 16);
        GrannyBuildCompositeBuffer(skeleton, 0, bones, world, composite.data());
        for (int b = 0; b < GrannyGetModelMeshBindingCount(model) && b < 4; ++b)
        {
            const granny_mesh* mesh = GrannyGetModelMeshBinding(model, b);
            // The same skeleton serves as source and target, so the binding's bone indices match
            // the composite matrices built from it above.
            granny_mesh_binding* binding = GrannyNewMeshBinding(mesh, skeleton, skeleton);
            const granny_data_type_definition* type = GrannyGetMeshVertexType(mesh);
            granny_mesh_deformer* deformer =
                GrannyNewMeshDeformer(type, type, GrannyDeformPositionNormalTangentBinormal, GrannyDontAllowUncopiedTail);
            const int count = GrannyGetMeshVertexCount(mesh);
            // Failing this test skips only the skinning; the materials are still walked and the
            // binding is still freed.
            if (deformer != nullptr && count > 0 && count < 100000)
            {
                // Source and output share one vertex type, so count times its size is the exact
                // need: 100 vertices of 32 bytes give 3200. With no slack, a memory checker can
                // catch a write past the last vertex.
                std::vector<uint8_t> out(static_cast<size_t>(count) * GrannyGetTotalObjectSize(type));
                GrannyDeformVertices(deformer, GrannyGetMeshBindingFromBoneIndices(binding),
                                     GrannyGetMeshBindingBoneCount(binding), composite.data(), count,
                                     GrannyGetMeshVertices(mesh), out.data());
            }
            for (int g = 0; g < GrannyGetMeshMaterialBindingCount(mesh); ++g)
            {
                const granny_material* material = GrannyGetMeshMaterialBinding(mesh, g);
                (void)GrannyGetMaterialName(material);
                for (int k = 0; k < GrannyGetMaterialMapCount(material); ++k)
                {
                    const granny_material* mapped = GrannyGetMaterialMapMaterial(material, k);
                    granny_variant found{};
                    if (GrannyFindMatchingMember(GrannyGetMaterialExtendedType(mapped),
                                                 GrannyGetMaterialExtendedObject(mapped), "fileTextureName", &found))
                        (void)GrannyGetVariantString(&found);
                    (void)GrannyGetTextureFileName(GrannyGetMaterialTexture(mapped));
                }
            }
            GrannyFreeMeshDeformer(deformer);
            GrannyFreeMeshBinding(binding);
        }
        // Controls go before the model instance they were targeted at.
        for (granny_control* c : controls)
            GrannyFreeControl(c);
        GrannyFreeLocalPose(local);
        GrannyFreeWorldPose(world);
        GrannyFreeModelInstance(instance);
    }
}

// Works on a copy because rebasing writes pointers into the image, while the input is read-only.
void ReadImage(const uint8_t* data, size_t size)
{
    // aligned_alloc wants a multiple of the alignment, so the size is rounded up to 32, with 32
    // more added: 33 bytes give 96, and an empty input still gets a block of 32.
    void* image = std::aligned_alloc(32, (size + 31) / 32 * 32 + 32);
    std::memcpy(image, data, size);
    if (GrannyRebasePointers(GrannyFileInfoType, image, static_cast<intptr_t>(size), image, true))
    {
        Use(static_cast<granny_file_info*>(image));
        // Has to happen while the block is still allocated, so before the free below.
        GrannyForgetRebasedPointers(image);
    }
    std::free(image);
}

// Loads all sections first, then runs fixup phase 1 over all of them, then phase 2.
void ReadSectioned(const uint8_t* data, size_t size)
{
    MemoryReader reader{{}, data, size};
    GrannyInitializeFileReader(__FILE__, __LINE__, CloseMemory, ReadMemory, &reader.header);
    granny_file* file = GrannyReadPartialFileFromReader(&reader.header);
    if (file == nullptr)
        return;
    // One list per section, empty at first. A section that is skipped below keeps its empty list
    // and goes through both phases with a count of 0.
    std::vector<std::vector<granny_grn_pointer_fixup>> fixups(static_cast<size_t>(file->SectionCount));
    for (int s = 0; s < file->SectionCount; ++s)
    {
        // Refuses sizes the input cannot hold before they reach resize. A fixup takes 12 bytes, so
        // an input of 120 bytes allows at most 10 per section; dividing avoids an overflowing
        // product.
        if (file->Sections[s].DataSize > size || file->Sections[s].FixupCount > size / 12)
            continue;
        GrannyReadFileSection(&reader.header, file, s);
        fixups[s].resize(file->Sections[s].FixupCount);
        const int bytes = static_cast<int>(fixups[s].size() * 12);
        // A short read drops the whole list, so partly filled records are never applied.
        if (GrannyReadAtMost(&reader.header, static_cast<int>(file->Sections[s].FixupOffset), bytes, fixups[s].data()) != bytes)
            fixups[s].clear();
    }
    for (int s = 0; s < file->SectionCount; ++s)
        GrannyFixupFileSectionPhase1(file, s, fixups[s].data(), static_cast<int>(fixups[s].size()));
    // A separate loop, so that no section enters phase 2 before every section has been through
    // phase 1.
    for (int s = 0; s < file->SectionCount; ++s)
        GrannyFixupFileSectionPhase2(file, s, fixups[s].data(), static_cast<int>(fixups[s].size()));
    if (const granny_file_info* info = GrannyGetFileInfo(file))
        Use(info);
    GrannyFreeFile(file);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The length is tested first, so memcmp never reads beyond a shorter input; three bytes or
    // fewer go to ReadImage.
    if (size >= 4 && std::memcmp(data, "ZG2B", 4) == 0)
        ReadSectioned(data, size);
    else if (size >= 4 && std::memcmp(data, "PACK", 4) == 0)
    {
        // Packed images go through the engine's kit file, as the game reads them.
        static const bool initialized = (Granny::Instance().Init(), true);
        (void)initialized;
        GrannyFile file(&Granny::Instance());
        if (file.OpenFromCompressedMem(data, static_cast<unsigned>(size)) && file.GetGrannyFileInfo() != nullptr)
            Use(file.GetGrannyFileInfo());
    }
    else
        ReadImage(data, size);
    return 0;
}
