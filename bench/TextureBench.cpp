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

#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace
{

constexpr int SIDE = 256;

RgbaPicture Picture()
{
    RgbaPicture picture(SIDE, SIDE);
    for (int y = 0; y < SIDE; ++y)
        for (int x = 0; x < SIDE; ++x)
            picture.Put(x, y, {static_cast<uint8_t>(x), static_cast<uint8_t>(y), static_cast<uint8_t>(x ^ y), 255});
    return picture;
}

struct Pipe
{
    Pipe()
    {
        GXHostReset();
        GXInit(fifo.data(), static_cast<uint32_t>(fifo.size()));
    }
    ~Pipe() { GXHostReset(); }
    std::vector<uint8_t> fifo = std::vector<uint8_t>(1 << 16);
};

void BM_TextureFromTimgInPlace(benchmark::State& state)
{
    Pipe pipe;
    TimgDesc desc;
    desc.groups = {{TimgImageOf(Picture(), FORMAT_A8R8G8B8, false)}};
    const std::vector<uint8_t> file = BuildTimg(desc);
    unsigned char* memory = static_cast<unsigned char*>(::operator new[](file.size(), std::align_val_t(32)));
    std::memcpy(memory, file.data(), file.size());
    for (auto _ : state)
    {
        Texture texture;
        unsigned pixelOffset = 0, companionOffset = 0;
        benchmark::DoNotOptimize(TextureManager::Instance().UseMemoryAsTexture(
            &texture, memory, static_cast<unsigned>(file.size()), pixelOffset, companionOffset));
    }
    ::operator delete[](memory, std::align_val_t(32));
}
BENCHMARK(BM_TextureFromTimgInPlace);

void BM_TextureFromPngDecodedAndPacked(benchmark::State& state)
{
    const RgbaPicture picture = Picture();
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = SIDE;
    image.height = SIDE;
    image.format = PNG_FORMAT_ARGB;
    std::vector<uint8_t> argb(static_cast<size_t>(SIDE) * SIDE * 4);
    for (size_t i = 0; i < argb.size(); i += 4)
    {
        argb[i] = picture.rgba[i + 3];
        argb[i + 1] = picture.rgba[i];
        argb[i + 2] = picture.rgba[i + 1];
        argb[i + 3] = picture.rgba[i + 2];
    }
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&image, nullptr, &size, 0, argb.data(), 0, nullptr);
    std::vector<uint8_t> png(size);
    if (!png_image_write_to_memory(&image, png.data(), &size, 0, argb.data(), 0, nullptr))
    {
        state.SkipWithError("libpng could not write the picture");
        return;
    }
    Image rows;
    rows.Create(SIDE, SIDE, FORMAT_A8R8G8B8, false, PALETTEFORMAT_NONE);
    Image packed;
    packed.Create(SIDE, SIDE, FORMAT_A8R8G8B8, false, PALETTEFORMAT_NONE);
    for (auto _ : state)
    {
        png_image read{};
        read.version = PNG_IMAGE_VERSION;
        png_image_begin_read_from_memory(&read, png.data(), size);
        read.format = PNG_FORMAT_ARGB;
        png_image_finish_read(&read, nullptr, rows.pixels, 0, nullptr);
        TextureUtil::PackRGB8(rows, packed);
        benchmark::DoNotOptimize(packed.pixels);
    }
}
BENCHMARK(BM_TextureFromPngDecodedAndPacked);

template <ImageFormat FORMAT> void BM_Pack(benchmark::State& state)
{
    Image rows;
    rows.Create(SIDE, SIDE, FORMAT, false, PALETTEFORMAT_R5G6B5);
    std::memset(rows.pixels, 0x5A, rows.pixelLength);
    Image packed;
    packed.Create(SIDE, SIDE, FORMAT, false, PALETTEFORMAT_R5G6B5);
    for (auto _ : state)
    {
        if (FORMAT == FORMAT_A8R8G8B8)
            TextureUtil::PackRGB8(rows, packed);
        else if (FORMAT == FORMAT_R5G6B5)
            TextureUtil::PackR5G6B5(rows, packed);
        else
            TextureUtil::PackI8(rows, packed);
        benchmark::DoNotOptimize(packed.pixels);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * rows.pixelLength);
}
BENCHMARK_TEMPLATE(BM_Pack, FORMAT_A8R8G8B8);
BENCHMARK_TEMPLATE(BM_Pack, FORMAT_R5G6B5);
BENCHMARK_TEMPLATE(BM_Pack, FORMAT_I8);

void BM_MemcpyOfTheSameBytes(benchmark::State& state)
{
    const size_t bytes = static_cast<size_t>(state.range(0));
    std::vector<uint8_t> from(bytes, 0x5A), to(bytes);
    for (auto _ : state)
    {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_MemcpyOfTheSameBytes)->Arg(SIDE * SIDE * 4)->Arg(SIDE * SIDE * 2)->Arg(SIDE * SIDE);

} // namespace
