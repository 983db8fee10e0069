// Memory, messages, readers, member types and the table of readable content.
#include "Console/Kits/Animation/AnimationKitInternal.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

namespace {

// Blocks get at least 16-byte alignment, whatever the caller asks for. std::aligned_alloc wants a
// size that is a multiple of the alignment, so the size is rounded up: 20 bytes at alignment 4
// become 32 at 16. A size of 0 becomes one whole alignment unit, so an empty request still yields
// a real block.
void* HostAllocate(const char*, granny_int32, intptr_t alignment, intptr_t size)
{
    const size_t align = alignment < 16 ? 16 : static_cast<size_t>(alignment);
    const size_t rounded = (static_cast<size_t>(size) + align - 1) / align * align;
    return std::aligned_alloc(align, rounded == 0 ? align : rounded);
}

void HostDeallocate(const char*, granny_int32, void* memory) { std::free(memory); }

// Shared by all the functions below. It holds only plain data with no destructor to run, so Free
// and Count still work when singletons release content at exit.
struct KitState
{
    granny_allocate_callback* allocate = HostAllocate;
    granny_deallocate_callback* deallocate = HostDeallocate;
    granny_log_callback log{nullptr, nullptr};
    granny_open_file_reader_callback* open = nullptr;
    GrannyKitStats stats{};
    char lastMessage[512] = {};
    // Allocations left until the injected failure; 0 means off.
    int32_t failAllocation = 0;
    // Bytes the readers may still deliver. 0 blocks every read, so "off" needs a value of its own,
    // -1.
    int32_t readLimit = -1;
};

KitState& State()
{
    static KitState state;
    return state;
}

// Segment start -> {end, space}. The table and its lock are never destroyed:
// files that singletons free in their destructors at exit unregister after
// every static built once the first file was read is gone.
struct SpaceEntry
{
    // Exclusive: the first address past the segment.
    uintptr_t end;
    AnimationKit::Space* space;
};
std::mutex& SpaceLock()
{
    static std::mutex* const lock = new std::mutex;
    return *lock;
}
std::map<uintptr_t, SpaceEntry>& Spaces()
{
    static auto* const spaces = new std::map<uintptr_t, SpaceEntry>;
    return *spaces;
}

// The caller must hold SpaceLock, which is not recursive. The whole table is scanned because one
// space can own several entries, each keyed by its segment's start. The space is compared by
// address only and is neither read nor freed.
void ForgetLocked(AnimationKit::Space* space)
{
    auto& spaces = Spaces();
    for (auto it = spaces.begin(); it != spaces.end();)
        it = it->second.space == space ? spaces.erase(it) : std::next(it);
}

} // namespace

namespace AnimationKit {

void* Alloc(size_t size, size_t alignment)
{
    KitState& state = State();
    // The countdown moves only while it is above 0. With 3, two calls go through, the third
    // returns null without reaching the allocator, and the counter then rests at 0, so later calls
    // work again.
    if (state.failAllocation > 0 && --state.failAllocation == 0)
    {
        Log(GrannyErrorLogMessage, GrannyMemoryLogMessage, "Out of memory (%zu bytes)", size);
        return nullptr;
    }
    void* block = state.allocate(__FILE__, __LINE__, static_cast<intptr_t>(alignment), static_cast<intptr_t>(size));
    if (block == nullptr)
        Log(GrannyErrorLogMessage, GrannyMemoryLogMessage, "Out of memory (%zu bytes)", size);
    else
        ++state.stats.liveBlocks;
    return block;
}

// The block goes to the deallocator set now, not to the one in force when it was made, so a newly
// set pair must be able to release the blocks that are still live.
void Free(void* block)
{
    if (block == nullptr)
        return;
    --State().stats.liveBlocks;
    State().deallocate(__FILE__, __LINE__, block);
}

// The text is cut to 511 characters to fit the fixed buffer, so reporting a failed allocation
// needs no kit memory. The callback gets a pointer to that shared buffer, which the next message
// overwrites; a host that keeps the text must copy it.
void Log(granny_log_message_type type, granny_log_message_origin origin, const char* format, ...)
{
    KitState& state = State();
    va_list args;
    va_start(args, format);
    std::vsnprintf(state.lastMessage, sizeof state.lastMessage, format, args);
    va_end(args);
    if (state.log.Function != nullptr)
        state.log.Function(type, origin, state.lastMessage, state.log.UserData);
}

void Count(Counter counter, int delta)
{
    GrannyKitStats& s = State().stats;
    switch (counter)
    {
    case Counter::Files: s.files += delta; break;
    case Counter::Images: s.images += delta; break;
    case Counter::Instances: s.instances += delta; break;
    case Counter::Controls: s.controls += delta; break;
    case Counter::LocalPoses: s.localPoses += delta; break;
    case Counter::WorldPoses: s.worldPoses += delta; break;
    case Counter::Deformers: s.deformers += delta; break;
    case Counter::Bindings: s.bindings += delta; break;
    case Counter::TrackMasks: s.trackMasks += delta; break;
    case Counter::AnimationBindings: s.animationBindings += delta; break;
    }
}

// Charges the bytes asked for, not those the reader later delivers. With a limit of 10, two reads
// of 6 are allowed 6 and then 4; after that the limit stays at 0 and reads give nothing until it
// is set again or cleared.
int32_t LimitRead(int32_t count)
{
    KitState& state = State();
    if (state.readLimit < 0 || count <= 0)
        return count;
    const int32_t allowed = count < state.readLimit ? count : state.readLimit;
    state.readLimit -= allowed;
    return allowed;
}

// Enters the space's segments in the address table. Segments of different spaces never overlap
// there, which FindSpace relies on.
void RegisterSpace(Space* space)
{
    std::lock_guard<std::mutex> guard(SpaceLock());
    auto& spaces = Spaces();
    // Registering a space again starts afresh, so segments that have moved or gone leave no old
    // entries behind.
    ForgetLocked(space);
    for (int32_t i = 0; i < space->count; ++i)
    {
        const Segment& segment = space->segments[i];
        // A segment without data has no addresses to look up.
        if (segment.data == nullptr || segment.size == 0)
            continue;
        const uintptr_t start = reinterpret_cast<uintptr_t>(segment.data);
        const uintptr_t end = start + segment.size;
        // Memory reused by new content: whatever was known there is stale.
        for (auto it = spaces.begin(); it != spaces.end();)
        {
            // Both ranges are half-open, so neighbours such as [100, 200) and [200, 300) do not
            // collide. One overlapping segment is enough to drop the whole stale space with all
            // its segments.
            if (it->first < end && start < it->second.end && it->second.space != space)
            {
                Space* stale = it->second.space;
                // Cached bindings into the stale content must go while the space still exists; it
                // may be destroyed just below.
                ForgetBindingsIn(stale);
                ForgetLocked(stale);
                // Only a space the table owns is destroyed here. It lies in a block from Alloc,
                // hence the explicit destructor call before Free. Any other space just loses its
                // entries.
                if (stale->ownedByTable)
                {
                    stale->~Space();
                    Free(stale);
                    Count(Counter::Images, -1);
                }
                // ForgetLocked may have erased the entry the iterator stood on, and others around
                // it, so the scan starts over.
                it = spaces.begin();
                continue;
            }
            ++it;
        }
        spaces[start] = SpaceEntry{end, space};
    }
}

// Only removes the lookup entries and cached bindings; the space itself and the image count are
// left as they are.
void UnregisterSpace(Space* space)
{
    ForgetBindingsIn(space);
    std::lock_guard<std::mutex> guard(SpaceLock());
    ForgetLocked(space);
}

// The only candidate is the last segment that starts at or before the address. With segments [100,
// 200) and [300, 400), address 250 steps back to the first, fails the end test and gives null.
Space* FindSpace(const void* address)
{
    const uintptr_t at = reinterpret_cast<uintptr_t>(address);
    std::lock_guard<std::mutex> guard(SpaceLock());
    auto& spaces = Spaces();
    auto it = spaces.upper_bound(at);
    if (it == spaces.begin())
        return nullptr;
    --it;
    return at < it->second.end ? it->second.space : nullptr;
}

// Reference 0 is the null reference. Any other must start inside a segment and have `needed` bytes
// left in that same segment; data never runs on into the next one.
const unsigned char* Resolve(const Space* space, uint32_t ref, uint32_t needed)
{
    if (space == nullptr || ref == 0)
        return nullptr;
    for (int32_t i = 0; i < space->count; ++i)
    {
        const Segment& segment = space->segments[i];
        if (ref >= segment.base && ref - segment.base < segment.size)
        {
            // Comparing with the bytes left avoids an addition that could wrap. For base 1000,
            // size 64 and reference 1040, `at` is 40 and 24 bytes remain: needing 24 passes,
            // needing 25 gives null.
            const uint32_t at = ref - segment.base;
            if (segment.data == nullptr || needed > segment.size - at)
                return nullptr;
            return segment.data + at;
        }
    }
    return nullptr;
}

// A reference means something only within its own content, so the address of the field that holds
// it selects the space. `from` must therefore point into registered content, not at a copy.
const unsigned char* ResolveFrom(const void* from, uint32_t ref, uint32_t needed)
{
    if (from == nullptr || ref == 0)
        return nullptr;
    return Resolve(FindSpace(from), ref, needed);
}

const char* StringAt(const void* from, uint32_t ref)
{
    // Strings were checked to end inside their segment.
    return reinterpret_cast<const char*>(ResolveFrom(from, ref, 1));
}

} // namespace AnimationKit

using namespace AnimationKit;

// ---- Set-up.

void GrannySetAllocator(granny_allocate_callback* allocate, granny_deallocate_callback* deallocate)
{
    KitState& state = State();
    // The callbacks are taken only as a pair. If either is null the host's two are used, so memory
    // from one allocator is not handed to the other's deallocator.
    const bool both = allocate != nullptr && deallocate != nullptr;
    state.allocate = both ? allocate : HostAllocate;
    state.deallocate = both ? deallocate : HostDeallocate;
}

void GrannyGetAllocator(granny_allocate_callback** allocate, granny_deallocate_callback** deallocate)
{
    if (allocate != nullptr)
        *allocate = State().allocate;
    if (deallocate != nullptr)
        *deallocate = State().deallocate;
}

void GrannySetLogCallback(const granny_log_callback* callback)
{
    // The record is copied, so the caller's may go away; what UserData points at must outlive the
    // callback's use.
    State().log = callback != nullptr ? *callback : granny_log_callback{nullptr, nullptr};
}

const char* GrannyGetLogMessageTypeString(granny_log_message_type type)
{
    switch (type)
    {
    case GrannyIgnoredLogMessage: return "Ignored";
    case GrannyNoteLogMessage: return "Note";
    case GrannyWarningLogMessage: return "Warning";
    case GrannyErrorLogMessage: return "Error";
    }
    return "Unknown";
}

const char* GrannyGetLogMessageOriginString(granny_log_message_origin origin)
{
    switch (origin)
    {
    case GrannyNotImplementedLogMessage: return "NotImplemented";
    case GrannyFileReadingLogMessage: return "FileReading";
    case GrannyMemoryLogMessage: return "Memory";
    case GrannyAnimationLogMessage: return "Animation";
    case GrannyMeshLogMessage: return "Mesh";
    }
    return "Unknown";
}

// The file name is kept as a pointer, so it must live as long as the reader.
void GrannyInitializeFileReader(const char* sourceFile, granny_int32 sourceLine,
                                granny_close_file_reader_callback* close, granny_read_at_most_callback* readAtMost,
                                granny_file_reader* reader)
{
    if (reader == nullptr)
        return;
    reader->SourceFileName = sourceFile;
    reader->SourceLineNumber = sourceLine;
    reader->CloseFileReaderCallback = close;
    reader->ReadAtMostCallback = readAtMost;
}

void GrannySetDefaultFileReaderOpenCallback(granny_open_file_reader_callback* open) { State().open = open; }

granny_open_file_reader_callback* GrannyGetDefaultFileReaderOpenCallback() { return State().open; }

granny_int32 GrannyReadAtMost(granny_file_reader* reader, granny_int32 position, granny_int32 count, void* buffer)
{
    // Refused requests return before LimitRead and so use up none of an injected limit.
    if (reader == nullptr || reader->ReadAtMostCallback == nullptr || count <= 0 || position < 0)
        return 0;
    const granny_int32 allowed = LimitRead(count);
    if (allowed <= 0)
        return 0;
    const granny_int32 read = reader->ReadAtMostCallback(__FILE__, __LINE__, reader, position, allowed, buffer);
    // The callback's answer is forced into 0..allowed, so callers can trust the count as a bound
    // on the buffer even if a host reader reports an error as a negative number.
    return read < 0 ? 0 : (read > allowed ? allowed : read);
}

void GrannyCloseFileReader(granny_file_reader* reader)
{
    if (reader != nullptr && reader->CloseFileReaderCallback != nullptr)
        reader->CloseFileReaderCallback(__FILE__, __LINE__, reader);
}

// ---- Member types.

granny_member_type GrannyGetMemberType(const granny_data_type_definition* member)
{
    // Read unsigned, so a negative value in a file is also out of range. An unknown type counts as
    // the end of the list: walks stop there, and the size table is not indexed past its end.
    const uint32_t type = U32(member->typeBytes);
    return type < GrannyMemberTypeCount ? static_cast<granny_member_type>(type) : GrannyEndMember;
}

granny_int32 GrannyGetMemberArrayWidth(const granny_data_type_definition* member)
{
    return S32(member->widthBytes);
}

granny_int32 GrannyGetMemberExtra(const granny_data_type_definition* member, int index)
{
    return index >= 0 && index < 3 ? S32(member->extraBytes + 4 * index) : 0;
}

const char* GrannyGetMemberName(const granny_data_type_definition* member) { return member->name; }

void GrannySetMember(granny_data_type_definition* member, granny_member_type type, const char* name,
                     granny_int32 arrayWidth)
{
    // This also clears the three extra values, so GrannySetMemberExtra has to come afterwards. The
    // zeroed last byte keeps a name that is too long, and is cut, terminated.
    std::memset(member, 0, sizeof *member);
    PutU32(member->typeBytes, static_cast<uint32_t>(type));
    PutU32(member->widthBytes, static_cast<uint32_t>(arrayWidth));
    if (name != nullptr)
        std::strncpy(member->name, name, sizeof member->name - 1);
}

void GrannySetMemberExtra(granny_data_type_definition* member, int index, granny_int32 value)
{
    if (index >= 0 && index < 3)
        PutU32(member->extraBytes + 4 * index, static_cast<uint32_t>(value));
}

granny_int32 GrannyGetMemberTypeSize(const granny_data_type_definition* member)
{
    // Indexed by granny_member_type, so the order must follow the enum.
    static const int32_t sizes[GrannyMemberTypeCount] = {0, 4, 4, 1, 1, 1, 2, 2, 2, 4, 4};
    const int32_t width = GrannyGetMemberArrayWidth(member);
    // A width outside 1..64 makes the member take no bytes. The bound also keeps the product
    // small: at most 4 x 64 = 256.
    if (width <= 0 || width > 64)
        return 0;
    return sizes[GrannyGetMemberType(member)] * width;
}

// Members are packed without padding: one UInt8 followed by three Real32 gives 1 + 12 = 13. A null
// list gives 0.
granny_int32 GrannyGetTotalObjectSize(const granny_data_type_definition* type)
{
    int32_t total = 0;
    for (; type != nullptr && GrannyGetMemberType(type) != GrannyEndMember; ++type)
        total += GrannyGetMemberTypeSize(type);
    return total;
}

namespace {
const granny_data_type_definition* FileInfoTypeDefinition()
{
    static granny_data_type_definition type[2];
    static bool made = false;
    if (!made)
    {
        GrannySetMember(&type[0], GrannyStringMember, "FileInfo", 1);
        GrannySetMember(&type[1], GrannyEndMember, nullptr, 0);
        made = true;
    }
    return type;
}
} // namespace

const granny_data_type_definition* const GrannyFileInfoType = FileInfoTypeDefinition();

// Adds up the sizes of the members passed, the same packed layout GrannyGetTotalObjectSize
// measures. The first of several equal names wins. `result` may be null to test only for presence,
// and it is left untouched when nothing is found.
bool GrannyFindMatchingMember(const granny_data_type_definition* type, const void* object, const char* name,
                              granny_variant* result)
{
    if (type == nullptr || object == nullptr || name == nullptr)
        return false;
    const unsigned char* at = static_cast<const unsigned char*>(object);
    for (; GrannyGetMemberType(type) != GrannyEndMember; ++type)
    {
        if (std::strcmp(type->name, name) == 0)
        {
            if (result != nullptr)
                *result = granny_variant{type, at};
            return true;
        }
        at += GrannyGetMemberTypeSize(type);
    }
    return false;
}

const char* GrannyGetVariantString(const granny_variant* variant)
{
    if (variant == nullptr || variant->Type == nullptr || variant->Object == nullptr ||
        GrannyGetMemberType(variant->Type) != GrannyStringMember)
        return nullptr;
    // The four bytes are a reference, resolved through the address they lie at. The object must be
    // the loaded content itself; a copy in unregistered memory yields null.
    return StringAt(variant->Object, U32(variant->Object));
}

// ---- Inspection and faults.

GrannyKitStats GrannyGetKitStats() { return State().stats; }

const char* GrannyGetLastLogMessage() { return State().lastMessage; }

// Replaces any countdown still running.
void GrannyInjectAllocationFailure(int32_t nth) { State().failAllocation = nth > 0 ? nth : 0; }

void GrannyInjectReadLimit(int32_t bytes) { State().readLimit = bytes < 0 ? -1 : bytes; }

void GrannyClearFaults()
{
    State().failAllocation = 0;
    State().readLimit = -1;
}
