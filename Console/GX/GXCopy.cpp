// Copies out of the embedded frame buffer: into texture memory in a tiled
// format, and into a display buffer as Y'CbCr 4:2:2 (see VI.h).

#include "Console/GX/GXInternal.h"
#include "Console/GX/GXTexture.h"
#include "Console/OS/HostAllocator.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace gx {
namespace {

// The copies' scratch rows are the pipe's: host memory, not the game's heaps.
using HostBytes = std::vector<uint8_t, HostAllocator<uint8_t>>;

int Clamp255(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// Clears the rectangle where the colour and depth updates are on.
void ClearRect(const uint16_t rect[4])
{
    const GXState& s = State();
    EfbFill(rect[0], rect[1], static_cast<uint32_t>(rect[0]) + rect[2], static_cast<uint32_t>(rect[1]) + rect[3],
            s.colorUpdate ? &s.copyClearColor : nullptr, s.zUpdate ? &s.copyClearZ : nullptr);
}

// Row y of the frame buffer from column x on, count pixels as RGB: black
// outside the buffer.
void ReadRow(uint32_t x, uint32_t y, uint32_t count, uint8_t* rgb)
{
    const uint8_t* row = EfbColorRow(y);
    const uint32_t inside = row && x < GX_HOST_EFB_WIDTH ? std::min(count, GX_HOST_EFB_WIDTH - x) : 0;
    if (inside)
        std::memcpy(rgb, row + static_cast<size_t>(x) * 3, static_cast<size_t>(inside) * 3);
    std::memset(rgb + static_cast<size_t>(inside) * 3, 0, static_cast<size_t>(count - inside) * 3);
}

bool IsIntensity(uint32_t format)
{
    return format == GX_TF_I4 || format == GX_TF_I8 || format == GX_TF_IA4 || format == GX_TF_IA8;
}

} // namespace

void CopyToTexture(void* destination, bool clear)
{
    const GXState& s = State();
    const uint16_t* src = s.texCopySrc;
    const bool half = s.texCopyMipmap;
    const uint32_t w = half ? src[2] / 2u : src[2], h = half ? src[3] / 2u : src[3];
    const uint32_t format = s.texCopyFormat;
    const uint32_t bytes = LevelBytes(w, h, format);
    if (w == 0 || h == 0)
        return;
    if (bytes == 0 || format == GX_TF_CMPR || IsPaletteFormat(format))
        Fault("GX: texture copy into format 0x%X, which the pipe cannot write", format);
    else if (!destination || !IsReadable(destination, bytes))
        Fault("GX: texture copy of %u bytes to memory not handed to the pipe; not written", bytes);
    else
    {
        const uint32_t n = half ? 2 : 1;
        HostBytes rgba(static_cast<size_t>(w) * h * 4);
        HostBytes rows(static_cast<size_t>(w) * n * n * 3);
        for (uint32_t y = 0; y < h; ++y)
        {
            for (uint32_t j = 0; j < n; ++j)
                ReadRow(src[0], src[1] + y * n + j, w * n, &rows[static_cast<size_t>(j) * w * n * 3]);
            for (uint32_t x = 0; x < w; ++x)
            {
                int sum[3] = {0, 0, 0};
                for (uint32_t j = 0; j < n; ++j)
                    for (uint32_t i = 0; i < n; ++i)
                    {
                        const uint8_t* c = &rows[(static_cast<size_t>(j) * w * n + x * n + i) * 3];
                        sum[0] += c[0], sum[1] += c[1], sum[2] += c[2];
                    }
                const int div = static_cast<int>(n * n);
                int r = (sum[0] + div / 2) / div, g = (sum[1] + div / 2) / div, b = (sum[2] + div / 2) / div;
                if (IsIntensity(format))
                    r = g = b = (77 * r + 150 * g + 29 * b + 128) >> 8;
                uint8_t* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
                p[0] = static_cast<uint8_t>(r), p[1] = static_cast<uint8_t>(g), p[2] = static_cast<uint8_t>(b);
                p[3] = 255; // no destination alpha: it reads as one
            }
        }
        EncodeTexels(rgba.data(), w, h, format, static_cast<uint8_t*>(destination));
    }
    if (clear)
        ClearRect(src);
}

void CopyToDisplay(void* destination, bool clear)
{
    const GXState& s = State();
    const uint16_t* src = s.dispCopySrc;
    const float scale = s.dispCopyYScale > 0 ? s.dispCopyYScale : 1.0f;
    uint32_t lines = s.dispCopyDst[1];
    if (lines == 0)
        lines = static_cast<uint32_t>(src[3] * scale + 0.5f);
    const uint32_t stride = s.dispCopyDst[0];
    const uint32_t width = std::min<uint32_t>(src[2], stride) & ~1u;
    const uint64_t bytes = static_cast<uint64_t>(stride) * lines * 2;
    if (!destination || stride == 0 || !IsReadable(destination, bytes))
    {
        if (stride && lines)
            Fault("GX: display copy of %u x %u to memory not handed to the pipe; not written", stride, lines);
    }
    else
    {
        // Taps 0-1 weigh the line above, 2-4 the line, 5-6 the line below.
        const uint8_t* f = s.copyVerticalFilter;
        int weights[3] = {f[0] + f[1], f[2] + f[3] + f[4], f[5] + f[6]};
        if (weights[0] + weights[1] + weights[2] == 0)
            weights[1] = 64;
        const int total = weights[0] + weights[1] + weights[2];
        // The usual filters sum to a power of two: a shift, not a division.
        const bool pow2 = (total & (total - 1)) == 0;
        const int shift = std::countr_zero(static_cast<unsigned>(total));
        const size_t rowBytes = static_cast<size_t>(width) * 3;
        // The source rows, each with the first of the run of equal rows it
        // belongs to: a line whose taps read the same pixels as the line
        // before it is that line again (flat screens, bars, fades).
        const uint32_t rows = std::max<uint32_t>(src[3], 1);
        HostBytes pixels(rows * rowBytes);
        std::vector<uint32_t, HostAllocator<uint32_t>> runStart(rows);
        for (uint32_t r = 0; r < rows; ++r)
        {
            uint8_t* row = pixels.data() + r * rowBytes;
            ReadRow(src[0], src[1] + r, width, row);
            runStart[r] = r > 0 && std::memcmp(row, row - rowBytes, rowBytes) == 0 ? runStart[r - 1] : r;
        }
        uint8_t* out = static_cast<uint8_t*>(destination);
        HostBytes rgb(rowBytes);
        uint32_t previous[3] = {};
        for (uint32_t line = 0; line < lines; ++line)
        {
            const int centre = std::min<int>(static_cast<int>((line + 0.5f) / scale), static_cast<int>(rows) - 1);
            const uint8_t* tap[3];
            uint32_t key[3];
            for (int t = 0; t < 3; ++t)
            {
                const uint32_t sy = static_cast<uint32_t>(std::clamp(centre + t - 1, 0, static_cast<int>(rows) - 1));
                tap[t] = pixels.data() + sy * rowBytes;
                key[t] = runStart[sy];
            }
            uint8_t* row = out + static_cast<size_t>(line) * stride * 2;
            const bool repeat = line > 0 && std::equal(key, key + 3, previous);
            std::copy(key, key + 3, previous);
            if (repeat)
            {
                std::memcpy(row, row - static_cast<size_t>(stride) * 2, static_cast<size_t>(width) * 2);
                continue;
            }
            for (size_t i = 0; i < rowBytes; ++i)
            {
                const int acc = tap[0][i] * weights[0] + tap[1][i] * weights[1] + tap[2][i] * weights[2] + total / 2;
                rgb[i] = static_cast<uint8_t>(pow2 ? acc >> shift : acc / total);
            }
            for (uint32_t x = 0; x + 1 < width; x += 2)
            {
                int y[2], cb = 0, cr = 0;
                for (int i = 0; i < 2; ++i)
                {
                    const int r = rgb[(x + i) * 3], g = rgb[(x + i) * 3 + 1], b = rgb[(x + i) * 3 + 2];
                    y[i] = Clamp255(16 + ((66 * r + 129 * g + 25 * b + 128) >> 8));
                    cb += 128 + ((-38 * r - 74 * g + 112 * b + 128) >> 8);
                    cr += 128 + ((112 * r - 94 * g - 18 * b + 128) >> 8);
                }
                row[x * 2] = static_cast<uint8_t>(y[0]);
                row[x * 2 + 1] = static_cast<uint8_t>(Clamp255((cb + 1) / 2));
                row[x * 2 + 2] = static_cast<uint8_t>(y[1]);
                row[x * 2 + 3] = static_cast<uint8_t>(Clamp255((cr + 1) / 2));
            }
        }
    }
    if (clear)
        ClearRect(src);
}

} // namespace gx
