#pragma once
// Stand-in for the animation kit: files (Console/Kits/Animation/
// AnimationFileFormat.h), skeletons, meshes, model instances, animation
// controls, poses, layering and skinning. Deterministic; main thread only.
//
// Handles to file content (granny_model, granny_mesh, ...) point into the
// loaded content; the kit reads them through the accessors below. Everything
// the kit makes at run time comes from the allocator set with
// GrannySetAllocator (the host's when none is set).
//
// Transforms: position p, orientation q (unit quaternion x, y, z, w) and a
// scale s (the diagonal of the scale/shear matrix; shear is not kept at run
// time). A transform maps x -> q * (s . x) + p. GrannyMultiply(r, a, b) is
// a after b (x -> a(b(x))), with r.s = a.s . b.s. Matrices are 4x4 floats,
// row vectors, translation in row 3 (x' = x M).
//
// Sampling:
// - keys: position and scale linear between the keys around the time,
//   orientation slerp on the shorter arc; before the first key the first,
//   after the last the last; a track without keys of a kind gives the bone's
//   rest value of that kind; a bone without a track gives its rest transform.
// - a control's raw local clock is affine in the model clock: setting the
//   control's clock to t adds speed x (t - its last clock). It runs on while
//   the control is inactive. For loop count n > 0 the clock used is the raw
//   one clamped to [0, n d] (d the local duration) and the sample time is it
//   less (loop index x d), the loop index being the whole loops before it
//   (at most n - 1); for n = 0 the clock is wrapped into [0, d).
// - a control's effective weight is its weight x its ease: an ease curve
//   {t0, t1, v0, v1, v2, v3} in model clock reads v0 before t0, v3 after t1
//   and the cubic Bezier of v0..v3 at u = (t - t0) / (t1 - t0) between.
//   With ease-in and ease-out both on the product of the two.
// - per bone, the active controls of the instance with an effective weight
//   above 0 blend normalised by their total weight W; when W < 1 the rest
//   pose takes 1 - W. Orientations blend as weighted sums on the side of the
//   rest orientation, normalised.
// - accumulation mode GrannyVariableDeltaAccumulation (2) of a control keeps
//   bone 0 at its transform at the start of the loop in the sampled pose;
//   GrannyUpdateModelMatrix gives the change of bone 0 over the last dt of
//   model time (blended like the pose), loops adding their whole travel.
// - layering: GrannyModulationCompositeLocalPose pulls each bone of the base
//   pose toward the layer's by w = weightNone + (weightAll - weightNone) x
//   the mask weight of the bone (1 without a mask): position and scale
//   linear, orientation slerp.
// - world pose: world(i) = local(i) x world(parent); composite(i) = inverse
//   rest world(i) (from the bone record) x world(i).
// Skinning (GrannyDeformVertices): members "Position", "Normal", "Tangent",
// "Binormal" of the source type are deformed into the members of the same
// name of the target type; every other target member takes the source member
// of its name (converted) or zero. Up to 4 influences: "BoneIndices" (indices
// into the mesh's bone bindings) and "BoneWeights" (summing to 255); a source
// without them is bound to binding 0. Position: sum of w/255 x (p M); normals,
// tangents and binormals by the 3x3 part of the same blend. Vertices are
// big-endian in and out; members with "~f" fraction bits (extra[0]) hold
// fixed-point numbers.

#include "Console/Kits/Animation/AnimationFileFormat.h"

#include <cstddef>
#include <cstdint>

typedef int32_t granny_int32;
typedef uint32_t granny_uint32;
typedef float granny_real32;

// File content (pointers into a loaded image or section).
struct granny_file_info;
struct granny_texture;
struct granny_material;
struct granny_skeleton;
struct granny_bone;
struct granny_vertex_data;
struct granny_mesh;
struct granny_model;
struct granny_animation;
struct granny_track_group;
// Run-time objects.
struct granny_model_instance;
struct granny_control;
struct granny_controlled_animation_builder;
struct granny_local_pose;
struct granny_world_pose;
struct granny_track_mask;
struct granny_mesh_binding;
struct granny_mesh_deformer;

// ---- Member types: a list of members describes vertices and extended data.

enum granny_member_type : int32_t
{
    GrannyEndMember = 0,
    GrannyStringMember = 1,  // a string reference (4 bytes)
    GrannyReal32Member = 2,
    GrannyInt8Member = 3,
    GrannyUInt8Member = 4,
    GrannyNormalUInt8Member = 5, // 0..255 read as 0..1
    GrannyInt16Member = 6,
    GrannyUInt16Member = 7,
    GrannyNormalUInt16Member = 8, // 0..65535 read as 0..1
    GrannyInt32Member = 9,
    GrannyUInt32Member = 10,
    GrannyMemberTypeCount = 11,
};

// One member, 48 bytes, as it lies in a file (big-endian). Lists made by
// the host use the same layout; write them with the setters.
struct granny_data_type_definition
{
    unsigned char typeBytes[4];
    unsigned char widthBytes[4];
    unsigned char extraBytes[12];
    char name[GrannyLayout::MEMBER_NAME_SIZE];
};
static_assert(sizeof(granny_data_type_definition) == GrannyLayout::MEMBER_SIZE);

granny_member_type GrannyGetMemberType(const granny_data_type_definition* member);
granny_int32 GrannyGetMemberArrayWidth(const granny_data_type_definition* member);
granny_int32 GrannyGetMemberExtra(const granny_data_type_definition* member, int index); // index 0..2
const char* GrannyGetMemberName(const granny_data_type_definition* member);
void GrannySetMember(granny_data_type_definition* member, granny_member_type type, const char* name,
                     granny_int32 arrayWidth);
void GrannySetMemberExtra(granny_data_type_definition* member, int index, granny_int32 value);
// Bytes of one member (the string member: 4); of a list up to its end.
granny_int32 GrannyGetMemberTypeSize(const granny_data_type_definition* member);
granny_int32 GrannyGetTotalObjectSize(const granny_data_type_definition* type);
// The member list that describes the file info; the only type
// GrannyRebasePointers takes.
extern const granny_data_type_definition* const GrannyFileInfoType;

// A member found by name in an object of a member list.
struct granny_variant
{
    const granny_data_type_definition* Type; // the member, or null
    const void* Object;                      // its bytes in the object
};
// Finds the member `name` (exact) of `type` in `object`; false if none.
bool GrannyFindMatchingMember(const granny_data_type_definition* type, const void* object, const char* name,
                              granny_variant* result);
// The text of a string member found so; null for another type or a null string.
const char* GrannyGetVariantString(const granny_variant* variant);

// ---- Set-up: memory, log, file reader.

typedef void* granny_allocate_callback(const char* sourceFile, granny_int32 sourceLine, intptr_t alignment,
                                       intptr_t size);
typedef void granny_deallocate_callback(const char* sourceFile, granny_int32 sourceLine, void* memory);
// Null callbacks restore the host's allocator.
void GrannySetAllocator(granny_allocate_callback* allocate, granny_deallocate_callback* deallocate);
void GrannyGetAllocator(granny_allocate_callback** allocate, granny_deallocate_callback** deallocate);

enum granny_log_message_type : int32_t
{
    GrannyIgnoredLogMessage = 0,
    GrannyNoteLogMessage = 1,
    GrannyWarningLogMessage = 2,
    GrannyErrorLogMessage = 3,
};
enum granny_log_message_origin : int32_t
{
    GrannyNotImplementedLogMessage = 0,
    GrannyFileReadingLogMessage = 1,
    GrannyMemoryLogMessage = 2,
    GrannyAnimationLogMessage = 3,
    GrannyMeshLogMessage = 4,
};
typedef void granny_log_function(granny_log_message_type type, granny_log_message_origin origin,
                                 const char* message, void* userData);
struct granny_log_callback
{
    granny_log_function* Function;
    void* UserData;
};
void GrannySetLogCallback(const granny_log_callback* callback); // null: no callback
const char* GrannyGetLogMessageTypeString(granny_log_message_type type);
const char* GrannyGetLogMessageOriginString(granny_log_message_origin origin);

struct granny_file_reader;
typedef void granny_close_file_reader_callback(const char* sourceFile, granny_int32 sourceLine,
                                               granny_file_reader* reader);
// Reads at most `count` bytes from `position`; the number read.
typedef granny_int32 granny_read_at_most_callback(const char* sourceFile, granny_int32 sourceLine,
                                                  granny_file_reader* reader, granny_int32 position,
                                                  granny_int32 count, void* buffer);
typedef granny_file_reader* granny_open_file_reader_callback(const char* sourceFile, granny_int32 sourceLine,
                                                             const char* fileName);
// The kit's part of a reader; the host's reader record begins with it.
struct granny_file_reader
{
    const char* SourceFileName;
    granny_int32 SourceLineNumber;
    granny_close_file_reader_callback* CloseFileReaderCallback;
    granny_read_at_most_callback* ReadAtMostCallback;
};
void GrannyInitializeFileReader(const char* sourceFile, granny_int32 sourceLine,
                                granny_close_file_reader_callback* close, granny_read_at_most_callback* readAtMost,
                                granny_file_reader* reader);
void GrannySetDefaultFileReaderOpenCallback(granny_open_file_reader_callback* open);
granny_open_file_reader_callback* GrannyGetDefaultFileReaderOpenCallback();
granny_int32 GrannyReadAtMost(granny_file_reader* reader, granny_int32 position, granny_int32 count, void* buffer);
void GrannyCloseFileReader(granny_file_reader* reader);

// ---- Sectioned files (".gr2").

struct granny_grn_section
{
    granny_uint32 DataOffset;
    granny_uint32 DataSize;
    granny_uint32 FixupOffset;
    granny_uint32 FixupCount;
    granny_uint32 Alignment;
};
// A fix-up as it lies in the file (big-endian): field offset, target
// section, target offset.
struct granny_grn_pointer_fixup
{
    unsigned char bytes[GRANNY_GRN_FIXUP_SIZE];
};
struct granny_file
{
    granny_uint32 MagicValue;      // GRANNY_GRN_MAGIC_THIS_PLATFORM
    granny_int32 SectionCount;
    granny_grn_section* Sections;  // the section table
    void** SectionData;            // each section's bytes once read, else null
    struct granny_file_state* State;
};
extern const granny_uint32 GrannyGRNFileMV_ThisPlatform;

// Header and section table; no section is read. Null for a file that is not
// ours, is cut short or whose table does not fit the file.
granny_file* GrannyReadPartialFileFromReader(granny_file_reader* reader);
// Reads section `index` (memory from the allocator, as it stands at the
// call); false when it cannot. An empty section reads as nothing.
bool GrannyReadFileSection(granny_file_reader* reader, granny_file* file, granny_int32 index);
// Phase 1 checks the section's fix-ups (in file order, `count` of them);
// phase 2 writes its references. A bad fix-up refuses the whole file.
bool GrannyFixupFileSectionPhase1(granny_file* file, granny_int32 index, const granny_grn_pointer_fixup* fixups,
                                  granny_int32 count);
bool GrannyFixupFileSectionPhase2(granny_file* file, granny_int32 index, const granny_grn_pointer_fixup* fixups,
                                  granny_int32 count);
void GrannyFreeFileSection(granny_file* file, granny_int32 index);
void GrannyFreeFile(granny_file* file);
// The file info once every read section is fixed up; checks the whole
// content on the first call; null for damaged content.
granny_file_info* GrannyGetFileInfo(granny_file* file);

// ---- Memory images (".grr", and ".grz" once unpacked).

// Checks that every reference and string of the content at `data` (size
// bytes, references counted from `base`, which must be `data`) lies inside
// the buffer, and makes the content readable. The image is left unchanged.
// False (with a log message) for damaged content or another type.
bool GrannyRebasePointers(const granny_data_type_definition* type, void* data, intptr_t size, void* base,
                          bool rebaseStrings);
// The image is no longer used (before its memory goes). Our own.
void GrannyForgetRebasedPointers(void* data);

// ---- File content.

granny_int32 GrannyGetTextureCount(const granny_file_info* info);
granny_texture* GrannyGetTexture(const granny_file_info* info, granny_int32 index);
granny_int32 GrannyGetMaterialCount(const granny_file_info* info);
granny_material* GrannyGetMaterial(const granny_file_info* info, granny_int32 index);
granny_int32 GrannyGetSkeletonCount(const granny_file_info* info);
granny_skeleton* GrannyGetSkeleton(const granny_file_info* info, granny_int32 index);
granny_int32 GrannyGetMeshCount(const granny_file_info* info);
granny_mesh* GrannyGetMesh(const granny_file_info* info, granny_int32 index);
granny_int32 GrannyGetModelCount(const granny_file_info* info);
granny_model* GrannyGetModel(const granny_file_info* info, granny_int32 index);
granny_int32 GrannyGetAnimationCount(const granny_file_info* info);
granny_animation* GrannyGetAnimation(const granny_file_info* info, granny_int32 index);

const char* GrannyGetTextureFileName(const granny_texture* texture);
granny_int32 GrannyGetTextureImageCount(const granny_texture* texture);

const char* GrannyGetMaterialName(const granny_material* material);
granny_int32 GrannyGetMaterialMapCount(const granny_material* material);
const char* GrannyGetMaterialMapUsage(const granny_material* material, granny_int32 index);
granny_material* GrannyGetMaterialMapMaterial(const granny_material* material, granny_int32 index);
granny_texture* GrannyGetMaterialTexture(const granny_material* material);
const granny_data_type_definition* GrannyGetMaterialExtendedType(const granny_material* material);
const void* GrannyGetMaterialExtendedObject(const granny_material* material);

struct granny_transform
{
    granny_uint32 Flags;
    granny_real32 Position[3];
    granny_real32 Orientation[4];
    granny_real32 ScaleShear[3][3];
};
enum granny_transform_flags : granny_uint32
{
    GrannyHasPosition = 1,
    GrannyHasOrientation = 2,
    GrannyHasScaleShear = 4,
};
void GrannyMakeIdentity(granny_transform* transform);
void GrannyBuildCompositeTransform4x4(const granny_transform* transform, granny_real32* matrix16);
void GrannyBuildInverse(granny_transform* result, const granny_transform* source);
void GrannyMultiply(granny_transform* result, const granny_transform* a, const granny_transform* b);

const char* GrannyGetSkeletonName(const granny_skeleton* skeleton);
granny_int32 GrannyGetSkeletonBoneCount(const granny_skeleton* skeleton);
// The bone records, GrannyLayout::BONE_SIZE bytes each, big-endian.
const granny_bone* GrannyGetSkeletonBones(const granny_skeleton* skeleton);
const char* GrannyGetBoneName(const granny_skeleton* skeleton, granny_int32 bone);
granny_int32 GrannyGetBoneParent(const granny_skeleton* skeleton, granny_int32 bone); // -1 root or outside
void GrannyGetBoneLocalTransform(const granny_skeleton* skeleton, granny_int32 bone, granny_transform* result);
// The transform of bone `index` relative to the root: the big-endian
// transforms and parent indices of the bone records lie `transformStride`
// and `parentStride` bytes apart. Parents must come before their children.
void GrannyBuildSkeletonRelativeTransform(granny_int32 transformStride, const void* transforms,
                                          granny_int32 parentStride, const void* parents, granny_int32 index,
                                          granny_transform* result);

const char* GrannyGetModelName(const granny_model* model);
granny_skeleton* GrannyGetModelSkeleton(const granny_model* model);
void GrannyGetModelInitialPlacement4x4(const granny_model* model, granny_real32* matrix16);
granny_int32 GrannyGetModelMeshBindingCount(const granny_model* model);
granny_mesh* GrannyGetModelMeshBinding(const granny_model* model, granny_int32 index);

const char* GrannyGetMeshName(const granny_mesh* mesh);
const granny_data_type_definition* GrannyGetMeshVertexType(const granny_mesh* mesh);
granny_int32 GrannyGetMeshVertexCount(const granny_mesh* mesh);
const void* GrannyGetMeshVertices(const granny_mesh* mesh);
granny_int32 GrannyGetMeshBytesPerIndex(const granny_mesh* mesh);
granny_int32 GrannyGetMeshIndexCount(const granny_mesh* mesh);
const void* GrannyGetMeshIndices(const granny_mesh* mesh); // big-endian
granny_int32 GrannyGetMeshTriangleGroupCount(const granny_mesh* mesh);
struct granny_tri_material_group
{
    granny_int32 MaterialIndex;
    granny_int32 TriFirst;
    granny_int32 TriCount;
};
bool GrannyGetMeshTriangleGroup(const granny_mesh* mesh, granny_int32 index, granny_tri_material_group* result);
granny_int32 GrannyGetMeshMaterialBindingCount(const granny_mesh* mesh);
granny_material* GrannyGetMeshMaterialBinding(const granny_mesh* mesh, granny_int32 index);
granny_int32 GrannyGetMeshBoneBindingCount(const granny_mesh* mesh);
const char* GrannyGetMeshBoneBindingName(const granny_mesh* mesh, granny_int32 index);
void GrannyGetMeshBoneBindingOBB(const granny_mesh* mesh, granny_int32 index, granny_real32* min3,
                                 granny_real32* max3);
// Bound to one bone: at most one bone binding.
bool GrannyMeshIsRigid(const granny_mesh* mesh);

const char* GrannyGetAnimationName(const granny_animation* animation);
granny_real32 GrannyGetAnimationDuration(const granny_animation* animation);
granny_int32 GrannyGetTrackGroupCount(const granny_animation* animation);
granny_track_group* GrannyGetTrackGroup(const granny_animation* animation, granny_int32 index);
const char* GrannyGetTrackGroupName(const granny_track_group* group);
granny_int32 GrannyGetTransformTrackCount(const granny_track_group* group);
// The track group whose name is the model's (exact); false if none.
bool GrannyFindTrackGroupForModel(const granny_animation* animation, const char* modelName,
                                  granny_int32* trackGroupIndex);

// ---- Model instances, controls and poses.

granny_model_instance* GrannyInstantiateModel(const granny_model* model);
// Its controls stay alive, bound to nothing.
void GrannyFreeModelInstance(granny_model_instance* instance);
const granny_model* GrannyGetSourceModel(const granny_model_instance* instance);
const granny_skeleton* GrannyGetSourceSkeleton(const granny_model_instance* instance);
// Sets the clock of every control bound to the instance.
void GrannySetModelClock(granny_model_instance* instance, granny_real32 clock);
// The change of bone 0 over the last dt of the accumulating controls:
// result = change x modelMatrix (inverse: the inverse change). Matrices 4x4.
void GrannyUpdateModelMatrix(granny_model_instance* instance, granny_real32 secondsElapsed,
                             const granny_real32* modelMatrix16, granny_real32* result16, bool inverse);

enum granny_accumulation_mode : int32_t
{
    GrannyNoAccumulation = 0,
    GrannyConstantExtractionAccumulation = 1,
    GrannyVariableDeltaAccumulation = 2,
};
granny_controlled_animation_builder* GrannyBeginControlledAnimation(granny_real32 startClock,
                                                                    const granny_animation* animation);
void GrannySetTrackGroupTarget(granny_controlled_animation_builder* builder, granny_int32 trackGroupIndex,
                               granny_model_instance* instance);
void GrannySetTrackGroupAccumulation(granny_controlled_animation_builder* builder, granny_int32 trackGroupIndex,
                                     granny_accumulation_mode mode);
// The control (active, weight 1, speed 1, one loop), or null without a
// valid target; the builder is freed either way.
granny_control* GrannyEndControlledAnimation(granny_controlled_animation_builder* builder);
void GrannyFreeControl(granny_control* control);
// A control plays through an animation binding (the animation's tracks
// mapped onto the skeleton), shared with the controls of the same animation
// on the same skeleton and cached when the last of them is freed; this frees
// every cached binding no control uses.
void GrannyFlushAllUnusedAnimationBindings();

void GrannySetControlActive(granny_control* control, bool active);
bool GrannyControlIsActive(const granny_control* control);
void GrannySetControlClock(granny_control* control, granny_real32 clock);
void GrannySetControlLoopCount(granny_control* control, granny_int32 count); // 0 endless
granny_int32 GrannyGetControlLoopCount(const granny_control* control);
void GrannySetControlLoopIndex(granny_control* control, granny_int32 index);
granny_int32 GrannyGetControlLoopIndex(const granny_control* control);
void GrannySetControlSpeed(granny_control* control, granny_real32 speed);
granny_real32 GrannyGetControlSpeed(const granny_control* control);
void GrannySetControlWeight(granny_control* control, granny_real32 weight);
granny_real32 GrannyGetControlWeight(const granny_control* control);
// Weight x ease at the control's clock.
granny_real32 GrannyGetControlEffectiveWeight(const granny_control* control);
granny_real32 GrannyGetControlLocalDuration(const granny_control* control);
// Model seconds until the last loop ends at the current speed; a huge value
// for endless loops or speed 0 inside the loops.
granny_real32 GrannyGetControlDurationLeft(const granny_control* control);
granny_real32 GrannyGetControlRawLocalClock(const granny_control* control);
void GrannySetControlRawLocalClock(granny_control* control, granny_real32 clock);
void GrannySetControlEaseIn(granny_control* control, bool on);
void GrannySetControlEaseOut(granny_control* control, bool on);
void GrannySetControlEaseInCurve(granny_control* control, granny_real32 startClock, granny_real32 endClock,
                                 granny_real32 startValue, granny_real32 startTangent, granny_real32 endTangent,
                                 granny_real32 endValue);
void GrannySetControlEaseOutCurve(granny_control* control, granny_real32 startClock, granny_real32 endClock,
                                  granny_real32 startValue, granny_real32 startTangent, granny_real32 endTangent,
                                  granny_real32 endValue);

granny_local_pose* GrannyNewLocalPose(granny_int32 boneCount);
void GrannyFreeLocalPose(granny_local_pose* pose);
granny_int32 GrannyGetLocalPoseBoneCount(const granny_local_pose* pose);
// Null for a bone outside the pose.
granny_transform* GrannyGetLocalPoseTransform(granny_local_pose* pose, granny_int32 bone);

granny_world_pose* GrannyNewWorldPoseNoComposite(granny_int32 boneCount);
void GrannyFreeWorldPose(granny_world_pose* pose);
granny_int32 GrannyGetWorldPoseBoneCount(const granny_world_pose* pose);
// The bone's 16 floats; the identity for a bone outside the pose (read only).
granny_real32* GrannyGetWorldPose4x4(granny_world_pose* pose, granny_int32 bone);

// Samples bones [firstBone, firstBone + boneCount) of the instance's
// skeleton (clipped to it and to the pose).
void GrannySampleModelAnimations(granny_model_instance* instance, granny_int32 firstBone, granny_int32 boneCount,
                                 granny_local_pose* result);
// Sampling and world pose in one pass; same result as the two steps.
void GrannySampleModelAnimationsAccelerated(granny_model_instance* instance, granny_int32 boneCount,
                                            const granny_real32* offset4x4, granny_local_pose* scratch,
                                            granny_world_pose* result);
void GrannyBuildWorldPoseNoComposite(const granny_skeleton* skeleton, granny_int32 firstBone,
                                     granny_int32 boneCount, const granny_local_pose* localPose,
                                     const granny_real32* offset4x4, granny_world_pose* result);
// `buffer` holds boneCount matrices.
void GrannyBuildCompositeBuffer(const granny_skeleton* skeleton, granny_int32 firstBone, granny_int32 boneCount,
                                const granny_world_pose* pose, granny_real32* buffer);

// Track masks (our own creation calls): one weight per bone.
granny_track_mask* GrannyNewTrackMask(granny_real32 defaultWeight, granny_int32 boneCount);
void GrannySetTrackMaskBoneWeight(granny_track_mask* mask, granny_int32 bone, granny_real32 weight);
granny_real32 GrannyGetTrackMaskBoneWeight(const granny_track_mask* mask, granny_int32 bone);
void GrannyFreeTrackMask(granny_track_mask* mask);
void GrannyModulationCompositeLocalPose(granny_local_pose* base, granny_real32 weightNone, granny_real32 weightAll,
                                        const granny_track_mask* mask, const granny_local_pose* composite);

// ---- Skinning.

// The mesh's bone bindings mapped to bones of the skeleton by name (-1 for a
// name the skeleton lacks).
granny_mesh_binding* GrannyNewMeshBinding(const granny_mesh* mesh, const granny_skeleton* fromSkeleton,
                                          const granny_skeleton* toSkeleton);
void GrannyFreeMeshBinding(granny_mesh_binding* binding);
granny_int32 GrannyGetMeshBindingBoneCount(const granny_mesh_binding* binding);
const granny_int32* GrannyGetMeshBindingFromBoneIndices(const granny_mesh_binding* binding);
const granny_int32* GrannyGetMeshBindingToBoneIndices(const granny_mesh_binding* binding);

enum granny_deformation_type : int32_t
{
    GrannyDeformPosition = 1,
    GrannyDeformPositionNormal = 2,
    GrannyDeformPositionNormalTangent = 3,
    GrannyDeformPositionNormalTangentBinormal = 4,
};
enum granny_deformer_tail_flags : int32_t
{
    GrannyDontAllowUncopiedTail = 0,
};
// Null when a type has no "Position" member of 3 numbers. The deformer
// keeps its own copy of both types.
granny_mesh_deformer* GrannyNewMeshDeformer(const granny_data_type_definition* sourceType,
                                            const granny_data_type_definition* targetType,
                                            granny_deformation_type deformation,
                                            granny_deformer_tail_flags tailFlags);
void GrannyFreeMeshDeformer(granny_mesh_deformer* deformer);
granny_deformation_type GrannyGetMeshDeformerType(const granny_mesh_deformer* deformer);
// `matrixIndices[k]` is the matrix of bone binding k in `matrixBuffer`
// (-1: the identity); `bindingCount` entries.
void GrannyDeformVertices(const granny_mesh_deformer* deformer, const granny_int32* matrixIndices,
                          granny_int32 bindingCount, const granny_real32* matrixBuffer, granny_int32 vertexCount,
                          const void* sourceVertices, void* targetVertices);

// ---- Inspection and fault injection (tests).

struct GrannyKitStats
{
    int32_t liveBlocks;      // allocator blocks not yet freed
    int32_t files;           // sectioned files
    int32_t images;          // readable images and sections
    int32_t instances;
    int32_t controls;
    int32_t localPoses;
    int32_t worldPoses;
    int32_t deformers;
    int32_t bindings;
    int32_t trackMasks;
    int32_t animationBindings; // cached, used or not
};
GrannyKitStats GrannyGetKitStats();
// The last message the kit logged ("" when none).
const char* GrannyGetLastLogMessage();
// The n-th allocation from now fails (1: the next); 0 switches it off.
void GrannyInjectAllocationFailure(int32_t nth);
// Reads through GrannyReadAtMost give at most this many bytes more, then
// nothing; -1 switches it off.
void GrannyInjectReadLimit(int32_t bytes);
// Switches every injection off.
void GrannyClearFaults();
