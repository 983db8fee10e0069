#pragma once
// The files of our animation kit: models, skeletons, meshes, materials and
// animations. Big-endian throughout; floats are IEEE 754 single precision.
//
// The content is a graph of records. A reference is a 32-bit offset of its
// target from the start of the content ("image"); 0 is null (the file info
// lies at 0 and is never a target). A string is a reference to bytes ending
// in a zero. An array is {u32 count, u32 reference}; a null reference or a
// count of 0 is an empty array. Nothing in a file is a host pointer: the kit
// resolves references when they are read.
//
// Records (size in bytes; "ref" a reference, "str" a string reference):
//   file info (68)      u32 magic "ZANI", str source name, then arrays of refs
//                       (u32 count, ref to count refs) to textures, materials,
//                       skeletons, vertex data, meshes, models, animations
//   texture (16)        str file name, u32 width, u32 height, u32 image count
//   material (24)       str name, u32 map count, ref maps (8 bytes each:
//                       str usage, ref material), ref texture, ref extended
//                       type (member list), ref extended object
//   member (48)         u32 type (AnimationKit.h member types), u32 array
//                       width, i32 extra[3], char name[28] (zero-terminated);
//                       a list of members ends with the end member (type 0)
//   skeleton (12)       str name, u32 bone count, ref bones (152 bytes each)
//   bone (152)          str name, i32 parent (-1 or a lower index), local
//                       transform (68), inverse rest world 4x4 (64), f32 level
//                       of detail error, 8 bytes of nothing
//   transform (68)      u32 flags (1 position, 2 orientation, 4 scale),
//                       f32 position[3], f32 orientation[4] (x, y, z, w),
//                       f32 scale/shear 3x3 (rows)
//   vertex data (12)    ref vertex type (member list), u32 vertex count,
//                       ref vertices (count x the type's size)
//   mesh (44)           str name, ref vertex data, u32 material count, ref
//                       materials (refs), u32 bone binding count, ref bone
//                       bindings (28 bytes each: str bone name, f32 box min[3],
//                       f32 box max[3]), u32 bytes per index (1, 2 or 4),
//                       u32 index count, ref indices, u32 triangle group
//                       count, ref triangle groups (12 bytes each: i32
//                       material index, i32 first triangle, i32 triangle count)
//   model (84)          str name, ref skeleton, initial placement transform
//                       (68), u32 mesh binding count, ref mesh bindings (refs
//                       to meshes)
//   animation (20)      str name, f32 duration, f32 time step, u32 track group
//                       count, ref track groups (refs)
//   track group (12)    str name (the model it fits), u32 track count, ref
//                       tracks (28 bytes each: str bone name, then the keys
//                       {u32 count, ref} of position (16 bytes: f32 time,
//                       x, y, z), orientation (20: time, x, y, z, w) and
//                       scale (16: time, x, y, z)); key times rise
//
// Three forms of the same content:
//   ".grr"  the image itself, file info at offset 0.
//   ".grz"  the image as a pack file (16-byte header, one zlib stream).
//   ".gr2"  a sectioned file. Header (32 bytes): u32 magic
//           GRANNY_GRN_MAGIC_THIS_PLATFORM, u32 version 1, u32 section count
//           (at most GRANNY_MAX_SECTIONS), u32 root section, u32 root offset
//           (the file info), 12 bytes of nothing; then per section 20 bytes:
//           u32 data offset, u32 data size, u32 fix-up offset, u32 fix-up
//           count, u32 alignment. Each fix-up (12 bytes): u32 field offset
//           in its section, u32 target section, u32 target offset. Sections
//           hold no references of their own: fix-ups write them. Section s
//           lies at image offset 16 + the sizes of the sections before it,
//           so a reference read from a .gr2 is the same kind of offset; a
//           reference into a section that was not read is null.
//           Standard sections: 0 records and strings, 1 rigid vertices,
//           2 rigid indices, 3 deformable vertices, 4 deformable indices,
//           5 texture data, 6 member types (discardable), 7 unused.

#include <cstdint>

constexpr uint32_t GRANNY_IMAGE_MAGIC = 0x5A414E49u;             // "ZANI"
constexpr uint32_t GRANNY_GRN_MAGIC_THIS_PLATFORM = 0x5A473242u; // "ZG2B"
constexpr uint32_t GRANNY_GRN_VERSION = 1;
constexpr uint32_t GRANNY_GRN_HEADER_SIZE = 32;
constexpr uint32_t GRANNY_GRN_SECTION_RECORD_SIZE = 20;
constexpr uint32_t GRANNY_GRN_FIXUP_SIZE = 12;
constexpr uint32_t GRANNY_GRN_SECTION_BASE = 16;
constexpr int32_t GRANNY_MAX_SECTIONS = 32;
constexpr int32_t GRANNY_STANDARD_SECTION_COUNT = 8;

enum GrannyStandardSection : int32_t
{
    GrannyStandardMainSection = 0,
    GrannyStandardRigidVertexSection = 1,
    GrannyStandardRigidIndexSection = 2,
    GrannyStandardDeformableVertexSection = 3,
    GrannyStandardDeformableIndexSection = 4,
    GrannyStandardTextureSection = 5,
    GrannyStandardDiscardableSection = 6,
    GrannyStandardUnloadedSection = 7,
};

namespace GrannyLayout {
constexpr uint32_t FILE_INFO_SIZE = 68;
constexpr uint32_t FILE_INFO_ARRAYS = 8; // offset of the first {count, ref}
constexpr uint32_t TEXTURE_SIZE = 16;
constexpr uint32_t MATERIAL_SIZE = 24;
constexpr uint32_t MATERIAL_MAP_SIZE = 8;
constexpr uint32_t MEMBER_SIZE = 48;
constexpr uint32_t MEMBER_NAME_SIZE = 28;
constexpr uint32_t SKELETON_SIZE = 12;
constexpr uint32_t BONE_SIZE = 152;
constexpr uint32_t BONE_PARENT = 4;
constexpr uint32_t BONE_LOCAL_TRANSFORM = 8;
constexpr uint32_t BONE_INVERSE_WORLD = 76;
constexpr uint32_t TRANSFORM_SIZE = 68;
constexpr uint32_t VERTEX_DATA_SIZE = 12;
constexpr uint32_t MESH_SIZE = 44;
constexpr uint32_t BONE_BINDING_SIZE = 28;
constexpr uint32_t TRIANGLE_GROUP_SIZE = 12;
constexpr uint32_t MODEL_SIZE = 84;
constexpr uint32_t ANIMATION_SIZE = 20;
constexpr uint32_t TRACK_GROUP_SIZE = 12;
constexpr uint32_t TRACK_SIZE = 28;
constexpr uint32_t POSITION_KEY_SIZE = 16;
constexpr uint32_t ORIENTATION_KEY_SIZE = 20;
constexpr uint32_t SCALE_KEY_SIZE = 16;
} // namespace GrannyLayout
