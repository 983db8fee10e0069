/*
 * Parses a big-endian GIMG image in one forward pass and builds materials, child models, meshes,
 * vertex units and batches from it. InterpretMemoryAsModel checks the magic, reads the materials
 * onto the root, then passes each child to ParseModel, which leads through ParseMesh to
 * ParseVertexAttributes. They share an ImportContext whose Reader keeps the first failure, so
 * several fields can be read before Ok is asked. Materials must come before models, because
 * batches look theirs up by index on the root. Arrays stay in the image, so the buffer has to
 * outlive the meshes or be re-pointed through the recorded offsets.
 */
#include "Library/Graphics/ModelStreaming/GimgImporter.h"

#include "Library/Debug/Debug.h"
#include "Library/Graphics/3d/AttributeStream.h"
#include "Library/Graphics/3d/VertexDescriptor.h"
#include "Library/Graphics/3d/VertexUnit.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Graphics/ModelStreaming/StreamingMaterial.h"
#include "Library/Graphics/ModelStreaming/StreamingModel.h"
#include "Library/Graphics/ModelStreaming/StreamingModelManager.h"
#include "Library/Math/TriangleTree.h"
#include "Library/Threads/GlobalSyncPoint.h"

#include <bit>
#include <cstring>
#include <memory>
#include <vector>

namespace
{

// Holds the global safe state for a scope (graphics state changes).
struct SafeState
{
    SafeState() { GlobalSyncPoint::AcquireSafeState(); }
    ~SafeState() { GlobalSyncPoint::ReleaseSafeState(); }
    SafeState(const SafeState&) = delete;
    SafeState& operator=(const SafeState&) = delete;
};

// A reader over the image that refuses to step past its end; the first
// failure is kept (with what was being read) and every later read fails.
class Reader
{
public:
    Reader(unsigned char* data_, unsigned size_) : data(data_), size(size_) {}

    bool Ok() const { return error == nullptr; }
    const char* Error() const { return error; }
    unsigned Position() const { return at; }
    unsigned char* Here() const { return data + at; }
    bool Fail(const char* what)
    {
        if (error == nullptr)
            error = what;
        return false;
    }
    // The cursor never passes size, so size - at cannot wrap, whereas at + bytes could for a large
    // count from the file. With 100 bytes and the cursor at 96, four bytes pass and five fail.
    bool Need(unsigned bytes, const char* what)
    {
        if (!Ok())
            return false;
        if (bytes > size - at)
            return Fail(what);
        return true;
    }
    uint8_t U8(const char* what)
    {
        if (!Need(1, what))
            return 0;
        return data[at++];
    }
    // Puts the value together most significant byte first, whatever the host's byte order or the
    // cursor's alignment: 00 01 00 00 gives 65536. A failed read gives 0, which is not data until
    // Ok has been asked.
    uint32_t U32(const char* what)
    {
        if (!Need(4, what))
            return 0;
        const uint32_t v = static_cast<uint32_t>(data[at]) << 24 | static_cast<uint32_t>(data[at + 1]) << 16 |
                           static_cast<uint32_t>(data[at + 2]) << 8 | data[at + 3];
        at += 4;
        return v;
    }
    float F32(const char* what) { return std::bit_cast<float>(U32(what)); }
    // The string in place, past its terminator.
    const char* String(const char* what)
    {
        if (!Ok())
            return "";
        // The search stops at the buffer's end, so an unterminated string is a failure. The text
        // returned lies in the image and lives as long as it does.
        const void* end = std::memchr(data + at, 0, size - at);
        if (end == nullptr)
        {
            Fail(what);
            return "";
        }
        const char* text = reinterpret_cast<const char*>(data + at);
        at = static_cast<unsigned>(static_cast<const unsigned char*>(end) - data) + 1;
        return text;
    }
    bool Skip(unsigned bytes, const char* what)
    {
        if (!Need(bytes, what))
            return false;
        at += bytes;
        return true;
    }
    // A pad count, then that many filler bytes.
    bool SkipPadding(const char* what)
    {
        // If the count cannot be read it comes back as 0, and Skip still fails because Need looks
        // at the error first.
        const uint8_t count = U8(what);
        return Skip(count, what);
    }

private:
    unsigned char* data;
    unsigned size;
    unsigned at = 0;
    const char* error = nullptr;
};

// What the nested parsers share. data is the image's start, kept so that a stream's address can be
// turned into an offset; root receives materials and offsets even while a child's meshes are read.
struct ImportContext
{
    Reader reader;
    unsigned char* data;
    unsigned magic;
    StreamingModel* root;
    const char* texturePath;
};

// A description is six single bytes. Vertex arrays pass false for index and a batch's display list
// passes true; a usage of the other kind is refused.
bool ReadAttributeDesc(Reader& r, AttributeDescription& d, bool index)
{
    const uint8_t usage = r.U8("attribute usage");
    const uint8_t type = r.U8("attribute type");
    const uint8_t components = r.U8("attribute components");
    const uint8_t usageIndex = r.U8("attribute usage index");
    const uint8_t frac = r.U8("attribute fraction bits");
    const uint8_t stride = r.U8("attribute stride");
    if (!r.Ok())
        return false;
    if (usage > ATTRIBUTEUSAGE_BINORMAL || type > ATTRIBUTETYPE_S32 || components == 0 || components > 4 ||
        frac > 31 || (index != (usage == ATTRIBUTEUSAGE_INDEX)))
        return r.Fail("an attribute description");
    d = AttributeDescription(static_cast<AttributeUsage>(usage), static_cast<AttributeType>(type), components, frac);
    d.usageIndex = usageIndex;
    d.stride = stride;
    return true;
}

// Walks a display list: every command a no-operation or an indexed
// primitive whose indices all lie below the limits of their attributes.
bool CheckDisplayList(const unsigned char* list, unsigned bytes, const std::vector<int>& limits, int indexSize)
{
    unsigned at = 0;
    const unsigned attributes = static_cast<unsigned>(limits.size());
    while (at < bytes)
    {
        const unsigned char command = list[at++];
        if (command == 0x00)
            continue;
        const unsigned char primitive = command & 0xF8;
        if (primitive < 0x80 || primitive > 0xB8 || (command & 0x07) != 0)
            return false;
        if (bytes - at < 2)
            return false;
        const unsigned count = static_cast<unsigned>(list[at]) << 8 | list[at + 1];
        at += 2;
        // Three vertices with two attributes and 16-bit indices need 3 * 2 * 2 = 12 bytes. Once
        // that is known to fit, the loops below need no bounds check of their own.
        const unsigned long long need =
            static_cast<unsigned long long>(count) * attributes * static_cast<unsigned>(indexSize);
        if (need > bytes - at)
            return false;
        for (unsigned v = 0; v < count; ++v)
        {
            // Indices lie vertex by vertex, one per entry of limits, so a wrong number of limits
            // would make the walk lose step with the commands.
            for (unsigned a = 0; a < attributes; ++a, at += static_cast<unsigned>(indexSize))
            {
                const unsigned index = indexSize == 1 ? list[at] : (static_cast<unsigned>(list[at]) << 8 | list[at + 1]);
                if (static_cast<int>(index) >= limits[a])
                    return false;
            }
        }
    }
    return true;
}

// The device writes its draw tokens into the word in front of the data it
// draws from; the file's bytes there are read already.
unsigned char* FreeTokenWord(unsigned char* data)
{
    // Needs four bytes of the image before data, which is why the callers test Position first.
    // Without padding the word covers the pad count and the end of the field before it, so those
    // must have been read.
    std::memset(data - 4, 0, 4);
    return data;
}

bool ParseMaterial(ImportContext& c, StreamingMaterial* material)
{
    Reader& r = c.reader;
    material->SetName(r.String("a material name"));
    const uint32_t textureCount = r.U32("a texture count");
    if (!r.Ok())
        return false;
    if (textureCount > GimgImporter::MAX_TEXTURES)
        return r.Fail("a texture count above 8");
    material->ReserveTextures(textureCount);
    // The names are collected before a request goes out, so a damaged list starts no load for this
    // material.
    std::vector<const char*> names;
    for (uint32_t i = 0; i < textureCount && r.Ok(); ++i)
        names.push_back(r.String("a texture name"));
    if (!r.Ok())
        return false;
    // Last to first: on the loader thread each task goes to the front.
    for (size_t i = names.size(); i-- > 0;)
    {
        const ::String file = ::String(c.texturePath != nullptr ? c.texturePath : "") + names[i];
        StreamingModelManager::Instance().AsyncLoadTexture(c.root, material, file.c_str());
    }
    return true;
}

// Reads the vertex data as a single interleaved array or as one array per attribute, then creates
// the vertex unit over the arrays in place. On success mesh->vu is set, which ParseMesh relies on.
bool ParseVertexAttributes(ImportContext& c, bool interleaved, StreamingMesh* mesh, unsigned vertexCount)
{
    Reader& r = c.reader;
    const uint32_t count = r.U32("an attribute count");
    if (!r.Ok())
        return false;
    if (count == 0 || count > 16)
        return r.Fail("an attribute count");
    VertexDescriptor descriptor;
    std::vector<unsigned char*> arrays;
    std::vector<AttributeDescription> described;
    if (interleaved)
    {
        for (uint32_t i = 0; i < count; ++i)
        {
            AttributeDescription d;
            if (!ReadAttributeDesc(r, d, false))
                return false;
            d.bufferIndex = 0;
            described.push_back(d);
            descriptor.Add(d);
        }
        const unsigned vertexSize = static_cast<unsigned>(descriptor.GetVertexSize());
        // The vertex size is known only after the last description, hence a second loop. If the
        // descriptions add up to 20 bytes, each must carry stride 20.
        for (size_t i = 0; i < described.size(); ++i)
        {
            if (described[i].stride != static_cast<int>(vertexSize))
                return r.Fail("an interleaved stride that is not the vertex size");
        }
        if (!r.SkipPadding("the padding of a vertex array"))
            return false;
        if (r.Position() < 4)
            return r.Fail("a vertex array without room for its token word");
        arrays.push_back(FreeTokenWord(r.Here()));
        // A product beyond 32 bits becomes 0xFFFFFFFF, which cannot fit behind a cursor that is at
        // least 4, so Skip refuses it; a wrapped product could look small enough to pass.
        if (!r.Skip(static_cast<unsigned>(static_cast<unsigned long long>(vertexCount) * vertexSize > 0xFFFFFFFFull
                                              ? 0xFFFFFFFFu
                                              : vertexCount * vertexSize),
                    "a vertex array"))
            return false;
    }
    else
    {
        c.root->ReserveDataOffsets(count);
        for (uint32_t i = 0; i < count; ++i)
        {
            AttributeDescription d;
            if (!ReadAttributeDesc(r, d, false))
                return false;
            const uint32_t elements = r.U32("an element count");
            if (!r.Ok())
                return false;
            const unsigned attributeSize = static_cast<unsigned>(d.GetAttributeSize());
            // An array may hold more elements than the mesh has vertices but not fewer, since
            // indices are checked against vertexCount.
            if (elements < vertexCount || d.stride != static_cast<int>(attributeSize))
                return r.Fail("a vertex array shorter than the vertex count or with a foreign stride");
            if (!r.SkipPadding("the padding of a vertex array"))
                return false;
            if (r.Position() < 4)
                return r.Fail("a vertex array without room for its token word");
            arrays.push_back(FreeTokenWord(r.Here()));
            if (static_cast<unsigned long long>(elements) * attributeSize > 0xFFFFFFFFull ||
                !r.Skip(elements * attributeSize, "a vertex array"))
                return r.Fail("a vertex array");
            d.bufferIndex = static_cast<int>(i);
            descriptor.Add(d);
        }
    }
    // Held to the end of the function, over the unit's creation and the recording of its streams.
    // OnDataLoaded already holds the state when it calls the importer, so this acquisition nests.
    SafeState safe;
    VertexUnit* unit = GraphicsManager::Instance().CreateVertexUnit(descriptor, static_cast<int>(vertexCount), arrays);
    mesh->vu = unit;
    for (int i = 0; i < unit->GetStreamCount(); ++i)
    {
        AttributeStream* stream = unit->GetStream(i);
        // Offsets count from the image's start, not the mesh's: an array at data + 0x120 is stored
        // as 0x120, and FixUpDataPointers adds the new block address.
        const unsigned char* base = static_cast<const unsigned char*>(stream->GetHandle());
        c.root->SaveDataOffset(stream, static_cast<unsigned>(base - c.data));
    }
    return true;
}

// Reads one mesh in file order: header, vertex data, batches and, from the second version on, a
// triangle tree. The vertex unit must exist before the batches, whose checks need its stream
// count, and before the tree, which is set up over it.
bool ParseMesh(ImportContext& c, StreamingMesh* mesh, const char* modelName)
{
    Reader& r = c.reader;
    const uint8_t flags = r.U8("mesh flags");
    const char* name = r.String("a mesh name");
    Vector3 minVertex;
    Vector3 maxVertex;
    minVertex.x = r.F32("a bounding box");
    minVertex.y = r.F32("a bounding box");
    minVertex.z = r.F32("a bounding box");
    maxVertex.x = r.F32("a bounding box");
    maxVertex.y = r.F32("a bounding box");
    maxVertex.z = r.F32("a bounding box");
    const uint32_t vertexCount = r.U32("a vertex count");
    if (!r.Ok())
        return false;
    mesh->SetName(::String::Create("%s|%s", modelName, name).c_str());
    mesh->aaBoundingBox = AABB(minVertex, maxVertex);
    // 65536 is the most that 16-bit indices, 0 to 65535, can address.
    if (vertexCount == 0 || vertexCount > 0x10000)
        return r.Fail("a vertex count (1 to 65536)");
    if (!ParseVertexAttributes(c, (flags & 1) != 0, mesh, vertexCount))
        return false;

    // The index limit of each attribute: its array's element count.
    std::vector<int> limits;
    // The limit is the mesh's vertex count even where a separate array holds more elements. The
    // number of limits is also the number of indices CheckDisplayList expects per vertex.
    for (int i = 0; i < mesh->vu->GetStreamCount(); ++i)
        limits.push_back(static_cast<int>(vertexCount));

    const uint32_t batchCount = r.U32("a batch count");
    if (!r.Ok())
        return false;
    if (batchCount > 0x10000)
        return r.Fail("a batch count");
    mesh->ReserveBatches(static_cast<int>(batchCount));
    c.root->ReserveDataOffsets(batchCount);
    for (uint32_t b = 0; b < batchCount; ++b)
    {
        const uint32_t materialIndex = r.U32("a material index");
        const uint32_t primitiveCount = r.U32("a primitive count");
        AttributeDescription indexDesc;
        if (!ReadAttributeDesc(r, indexDesc, true))
            return false;
        const uint32_t dataSize = r.U32("a display-list size");
        if (!r.Ok())
            return false;
        BaseMaterial* material = c.root->GetMaterial(materialIndex);
        if (material == nullptr)
            return r.Fail("a material index past the materials");
        // The list must divide evenly into 8- or 16-bit indices because the stream's length is
        // given in index units: 640 bytes at 16 bits make 320.
        const int indexSize = indexDesc.GetComponentSize();
        if ((indexSize != 1 && indexSize != 2) || dataSize % static_cast<unsigned>(indexSize) != 0 ||
            primitiveCount > 0x10000)
            return r.Fail("an index description");
        if (!r.SkipPadding("the padding of a display list"))
            return false;
        if (r.Position() < 4)
            return r.Fail("a display list without room for its token word");
        unsigned char* list = r.Here();
        if (!r.Skip(dataSize, "a display list"))
            return false;
        if (!CheckDisplayList(list, dataSize, limits, indexSize))
            return r.Fail("a display list with a foreign command or an index past the vertices");
        FreeTokenWord(list);
        SafeState safe;
        AttributeStream* stream =
            new AttributeStream(list, indexDesc, static_cast<int>(dataSize) / indexSize, true);
        // The mesh keeps the stream's reference and gives it back in its destructor, after its
        // batches are cleared.
        mesh->KeepBatchStream(stream);
        mesh->AddBatch(0, 0, static_cast<int>(vertexCount), 0, static_cast<int>(primitiveCount), material, false,
                       stream, PRIMITIVETYPE_TRIANGLELIST, false);
        c.root->SaveDataOffset(stream, static_cast<unsigned>(list - c.data));
    }
    if (c.magic >= GimgImporter::MAGIC_V2)
    {
        // A size of 0 means the mesh has no tree. A version-1 image lacks this field, so reading
        // it there would swallow the start of the next mesh.
        const uint32_t treeSize = r.U32("a triangle-tree size");
        if (!r.Ok())
            return false;
        unsigned char* tree = r.Here();
        if (!r.Skip(treeSize, "a triangle tree"))
            return false;
        if (treeSize > 0)
        {
            // Until SetData accepts the bytes the tree belongs to this pointer, so a refusal
            // deletes it; after release the mesh holds it.
            std::unique_ptr<TriangleTree> triangles(new TriangleTree());
            if (!triangles->SetData(tree, treeSize, mesh->vu))
                return r.Fail("a triangle tree");
            mesh->SetTriangleTree(triangles.release());
        }
    }
    return true;
}

bool ParseModel(ImportContext& c, StreamingModel* child)
{
    Reader& r = c.reader;
    const char* name = r.String("a model name");
    const uint32_t meshCount = r.U32("a mesh count");
    if (!r.Ok())
        return false;
    // A mesh takes at least a flag byte, so a count that is too large ends at the first read past
    // the image.
    for (uint32_t m = 0; m < meshCount && r.Ok(); ++m)
    {
        StreamingMesh* mesh = new StreamingMesh();
        // Attached before it is parsed, so that after a failure halfway the root's FreeData still
        // reaches it.
        child->AddMesh(mesh);
        if (!ParseMesh(c, mesh, name))
            return false;
    }
    return r.Ok();
}

} // namespace

bool GimgImporter::InterpretMemoryAsModel(unsigned char* data, unsigned size, StreamingModel* model,
                                          const char* texturePath)
{
    if (model == nullptr)
        return false;
    const char* file = model->GetModelFileName().c_str();
    if (data == nullptr || size < 4)
    {
        Error("GIMG '%s': %u bytes hold no model\n", file, size);
        return false;
    }
    ImportContext c{Reader(data, size), data, 0, model, texturePath};
    Reader& r = c.reader;
    c.magic = r.U32("the magic");
    if (c.magic == MAGIC_V3)
    {
        FatalError("Please use a new exe/elf. Data format not supported by this version");
        return false;
    }
    if (c.magic != MAGIC_V1 && c.magic != MAGIC_V2)
    {
        Error("GIMG '%s': the magic 0x%08X is not one of the versions read here (0x%08X, 0x%08X); the model stays "
              "empty\n",
              file, c.magic, MAGIC_V1, MAGIC_V2);
        return false;
    }

    const uint32_t materialCount = r.U32("the material count");
    // A material takes at least 5 bytes, a terminator and a texture count, so 1000 bytes hold at
    // most 200. The same bound serves the models below, with a terminator and a mesh count.
    if (r.Ok() && materialCount > size / 5)
        r.Fail("the material count");
    if (r.Ok())
        model->SetMaterialCountHint(materialCount);
    for (uint32_t i = 0; i < materialCount && r.Ok(); ++i)
    {
        StreamingMaterial* material = new StreamingMaterial();
        model->AddMaterial(material);
        // The result can be ignored: the reader remembers the failure and the loop condition sees
        // it.
        ParseMaterial(c, material);
    }
    const uint32_t modelCount = r.U32("the model count");
    if (r.Ok() && modelCount > size / 5)
        r.Fail("the model count");
    for (uint32_t i = 0; i < modelCount && r.Ok(); ++i)
    {
        StreamingModel* child = new StreamingModel("");
        child->ownsMaterials = true;
        model->AddChild(child);
        ParseModel(c, child);
    }
    // One test covers the whole pass. Materials and children attached so far are deleted together,
    // so no half-read model remains.
    if (!r.Ok())
    {
        Error("GIMG '%s': damaged at byte %u (%s); the model stays empty\n", file, r.Position(), r.Error());
        model->FreeData();
        model->requestedTextures.clear();
        return false;
    }
    return true;
}
