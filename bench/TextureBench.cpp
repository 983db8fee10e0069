// A 256 x 256 texture used in place from its TIMG file (parse, device
// texture pointed at the file) against the same picture decoded from PNG
// with libpng and packed into the pipe's tiles, which is what a loader of
// ordinary picture files would do; and the tile packers against a plain
// memcpy of the same bytes.

#include "Console/GX/GX.h"
#include "Library/Graphics/Image.h"
#include "Library/Graphics/Texture.h"
#include "Library/Graphics/TextureManager.h"
#include "Library/Graphics/TextureUtil.h"
#include "tools/Builders/ImageWriters.h"

#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace
{

constexpr int SIDE = 256;

// Red follows x, green y and blue x ^ y, and SIDE of 256 lets each run over 0..255 without the
// cast to a byte losing bits. Pixel (3, 5) is {3, 5, 6, 255}.
RgbaPicture Picture()
{
    RgbaPicture picture(SIDE, SIDE);
    for (int y = 0; y < SIDE; ++y)
        for (int x = 0; x < SIDE; ++x)
            picture.Put(x, y,
                        {static_cast<uint8_t>(x), static_cast<uint8_t>(y), static_cast<uint8_t>(x ^ y), 255});
    return picture;
}

struct TexturePipe
{
    // The fifo has a default initializer, so its 65536 bytes exist before this body runs and
    // GXInit can be handed their address.
    TexturePipe()
    {
        GXHostReset();
        GXInit(fifo.data(), static_cast<uint32_t>(fifo.size()));
    }
    // The destructor body runs before the fifo member is freed, so the reset happens while the
    // storage given to GXInit is still there.
    ~TexturePipe() { GXHostReset(); }
    std::vector<uint8_t> fifo = std::vector<uint8_t>(1 << 16);
};

// The picture as a PNG file, decoded with libpng and packed into tiles.
class PngLoader
{
public:
    PngLoader()
    {
        const RgbaPicture picture = Picture();
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = SIDE;
        image.height = SIDE;
        image.format = PNG_FORMAT_ARGB;
        // libpng's ARGB format wants alpha first while the picture stores it last, so each group
        // of four is rotated: {10, 20, 30, 255} becomes {255, 10, 20, 30}.
        std::vector<uint8_t> argb(static_cast<size_t>(SIDE) * SIDE * 4);
        for (size_t i = 0; i < argb.size(); i += 4)
        {
            argb[i] = picture.rgba[i + 3];
            argb[i + 1] = picture.rgba[i];
            argb[i + 2] = picture.rgba[i + 1];
            argb[i + 3] = picture.rgba[i + 2];
        }
        // With a null buffer libpng writes no file and only stores the needed byte count in size.
        // The second call fills a buffer of that length, and its result alone decides Ready(). A
        // row stride of 0 means rows without gaps.
        png_image_write_to_memory(&image, nullptr, &size, 0, argb.data(), 0, nullptr);
        png.resize(size);
        ready = png_image_write_to_memory(&image, png.data(), &size, 0, argb.data(), 0, nullptr) != 0;
        // Both images are made once here and reused, so Run() times the decode and the packing but
        // not the creation of its targets.
        rows.Create(SIDE, SIDE, FORMAT_A8R8G8B8, false, PALETTEFORMAT_NONE);
        packed.Create(SIDE, SIDE, FORMAT_A8R8G8B8, false, PALETTEFORMAT_NONE);
    }
    bool Ready() const { return ready; }
    void Run()
    {
        // The control structure starts zeroed on each run because libpng keeps its read state in
        // it between begin and finish. The format has to be set between those two calls: begin
        // fills in the file's own format, and finish converts to the one it finds there.
        png_image read{};
        read.version = PNG_IMAGE_VERSION;
        png_image_begin_read_from_memory(&read, png.data(), size);
        read.format = PNG_FORMAT_ARGB;
        png_image_finish_read(&read, nullptr, rows.pixels, 0, nullptr);
        TextureUtil::PackRGB8(rows, packed);
        benchmark::DoNotOptimize(packed.pixels);
    }

private:
    png_alloc_size_t size = 0;
    std::vector<uint8_t> png;
    bool ready = false;
    Image rows;
    Image packed;
};

void BM_TextureFromTimgInPlace_vs_PngDecodedAndPacked(benchmark::State& state)
{
    // Declared first and so destroyed last, after the pipe and the PNG loader have released what
    // they hold.
    BenchMemory memoryState(BenchMemory::HOST);
    TexturePipe pipe;
    TimgDesc desc;
    desc.groups = {{TimgImageOf(Picture(), FORMAT_A8R8G8B8, false)}};
    const std::vector<uint8_t> file = BuildTimg(desc);
    // GX wants texture data on 32-byte boundaries and the file is used where it lies, so the
    // vector's storage, which promises no such alignment, is copied into an aligned block. The
    // matching delete must name the same alignment.
    unsigned char* memory = static_cast<unsigned char*>(::operator new[](file.size(), std::align_val_t(32)));
    std::memcpy(memory, file.data(), file.size());
    PngLoader png;
    // A failure goes through the else rather than an early return, so the aligned block is freed
    // on both paths.
    if (!png.Ready())
        state.SkipWithError("libpng could not write the picture");
    else
        RunPair(
            state,
            [&]
            {
                // Made anew in each run, so its construction and destruction are part of the
                // measured time, and no texture is left pointing at the block when that is freed.
                Texture texture;
                unsigned pixelOffset = 0, companionOffset = 0;
                benchmark::DoNotOptimize(TextureManager::Instance().UseMemoryAsTexture(
                    &texture, memory, static_cast<unsigned>(file.size()), pixelOffset, companionOffset));
            },
            [&] { png.Run(); });
    ::operator delete[](memory, std::align_val_t(32));
}
BENCHMARK_PAIR(BM_TextureFromTimgInPlace_vs_PngDecodedAndPacked);

// A tile packer against a plain memcpy of the same bytes.
template <ImageFormat FORMAT> void BM_Pack_vs_Memcpy(benchmark::State& state)
{
    BenchMemory memory(BenchMemory::HOST);
    Image rows;
    rows.Create(SIDE, SIDE, FORMAT, false, PALETTEFORMAT_R5G6B5);
    std::memset(rows.pixels, 0x5A, rows.pixelLength);
    Image packed;
    packed.Create(SIDE, SIDE, FORMAT, false, PALETTEFORMAT_R5G6B5);
    // The memcpy side moves exactly as many bytes as the unpacked image holds, which keeps the two
    // sides comparable for each format.
    const size_t bytes = rows.pixelLength;
    std::vector<uint8_t> to(bytes);
    RunPair(
        state,
        [&]
        {
            // FORMAT is a template constant, so each instance keeps to one packer. Formats other
            // than the first two end up in PackI8, so an instance for a further format needs its
            // own branch here.
            if (FORMAT == FORMAT_A8R8G8B8)
                TextureUtil::PackRGB8(rows, packed);
            else if (FORMAT == FORMAT_R5G6B5)
                TextureUtil::PackR5G6B5(rows, packed);
            else
                TextureUtil::PackI8(rows, packed);
            benchmark::DoNotOptimize(packed.pixels);
        },
        [&]
        {
            std::memcpy(to.data(), rows.pixels, bytes);
            benchmark::DoNotOptimize(to.data());
        });
    // Counts the source image once per iteration. The instances below use manual time, so the
    // reported rate is taken over the time set by hand and not the loop's own.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * rows.pixelLength);
}
BENCHMARK_TEMPLATE(BM_Pack_vs_Memcpy, FORMAT_A8R8G8B8)->UseManualTime();
BENCHMARK_TEMPLATE(BM_Pack_vs_Memcpy, FORMAT_R5G6B5)->UseManualTime();
BENCHMARK_TEMPLATE(BM_Pack_vs_Memcpy, FORMAT_I8)->UseManualTime();

} // namespace
