// CRC-32 (the zlib polynomial) and AccurateRip checksums fed block by block,
// and the disc ids that name a disc in AccurateRip and freedb.
#include "extraction/RipChecksums.h"

#include <algorithm>
#include <array>
#include <cstdio>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

constexpr uint32_t kSamplesPerBlock = 588;
// The first track leaves out its first five blocks less one sample, the
// last track its last five blocks (room for a drive's read offset).
constexpr uint64_t kFirstTrackSkip = 5 * kSamplesPerBlock - 1;
constexpr uint64_t kLastTrackSkip = 5 * kSamplesPerBlock;
constexpr uint32_t kLbaOffset = 150;
constexpr uint32_t kBlocksPerSecond = 75;

// Slicing by 8: table k advances a byte that stands k bytes before the end
// of an 8-byte word.
using CrcTables = std::array<std::array<uint32_t, 256>, 8>;

const CrcTables& Tables()
{
    static const CrcTables tables = [] {
        CrcTables t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[0][i] = c;
        }
        for (uint32_t i = 0; i < 256; ++i)
            for (int k = 1; k < 8; ++k)
                t[k][i] = t[0][t[k - 1][i] & 0xFF] ^ (t[k - 1][i] >> 8);
        return t;
    }();
    return tables;
}

uint32_t Load32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The CRC register (no inversion) after the bytes.
uint32_t CrcBytes(uint32_t crc, const uint8_t* data, size_t bytes)
{
    const CrcTables& t = Tables();
    for (; bytes >= 8; data += 8, bytes -= 8) {
        const uint32_t a = Load32(data) ^ crc;
        const uint32_t b = Load32(data + 4);
        crc = t[7][a & 0xFF] ^ t[6][(a >> 8) & 0xFF] ^ t[5][(a >> 16) & 0xFF] ^ t[4][a >> 24] ^
              t[3][b & 0xFF] ^ t[2][(b >> 8) & 0xFF] ^ t[1][(b >> 16) & 0xFF] ^ t[0][b >> 24];
    }
    for (; bytes > 0; ++data, --bytes)
        crc = t[0][(crc ^ *data) & 0xFF] ^ (crc >> 8);
    return crc;
}

#if defined(__x86_64__)
// Carry-less multiplication folds 64 bytes at a time into four 128-bit
// remainders (the constants are x^n mod P for the reflected polynomial), then
// into one; its 16 bytes, run through the table from 0, give the register.
#define KALVO_CLMUL __attribute__((target("pclmul,sse4.1")))

KALVO_CLMUL __m128i Load128(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

KALVO_CLMUL __m128i Fold(__m128i x, __m128i k, __m128i next)
{
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)), next);
}

KALVO_CLMUL uint32_t CrcFolded(uint32_t crc, const uint8_t* data, size_t bytes)
{
    const __m128i fold4 = _mm_set_epi64x(0x1c6e41596, 0x154442bd4);
    const __m128i fold1 = _mm_set_epi64x(0x0ccaa009e, 0x1751997d0);
    __m128i x0 = _mm_xor_si128(Load128(data), _mm_cvtsi32_si128(static_cast<int>(crc)));
    __m128i x1 = Load128(data + 16);
    __m128i x2 = Load128(data + 32);
    __m128i x3 = Load128(data + 48);
    data += 64;
    bytes -= 64;
    for (; bytes >= 64; data += 64, bytes -= 64) {
        x0 = Fold(x0, fold4, Load128(data));
        x1 = Fold(x1, fold4, Load128(data + 16));
        x2 = Fold(x2, fold4, Load128(data + 32));
        x3 = Fold(x3, fold4, Load128(data + 48));
    }
    __m128i x = Fold(Fold(Fold(x0, fold1, x1), fold1, x2), fold1, x3);
    for (; bytes >= 16; data += 16, bytes -= 16)
        x = Fold(x, fold1, Load128(data));
    alignas(16) uint8_t rest[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(rest), x);
    return CrcBytes(CrcBytes(0, rest, sizeof rest), data, bytes);
}

// The same over 512-bit registers: four of them fold 256 bytes at a time
// (sixteen 128-bit remainders), which then fold into one as above.
#define KALVO_WIDE_CLMUL __attribute__((target("avx512f,vpclmulqdq,pclmul,sse4.1")))

KALVO_WIDE_CLMUL __m512i Fold512(__m512i x, __m512i k, __m512i next)
{
    // 0x96: the exclusive or of all three
    return _mm512_ternarylogic_epi64(_mm512_clmulepi64_epi128(x, k, 0x00), _mm512_clmulepi64_epi128(x, k, 0x11), next,
                                     0x96);
}

KALVO_WIDE_CLMUL uint32_t CrcFoldedWide(uint32_t crc, const uint8_t* data, size_t bytes)
{
    const __m512i fold16 = _mm512_maskz_broadcast_i32x4(0xFFFF, _mm_set_epi64x(0x1322d1430, 0x11542778a));
    const __m128i fold1 = _mm_set_epi64x(0x0ccaa009e, 0x1751997d0);
    __m512i y0 = _mm512_xor_si512(_mm512_loadu_si512(data), _mm512_set_epi32(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                                               0, static_cast<int>(crc)));
    __m512i y1 = _mm512_loadu_si512(data + 64);
    __m512i y2 = _mm512_loadu_si512(data + 128);
    __m512i y3 = _mm512_loadu_si512(data + 192);
    data += 256;
    bytes -= 256;
    for (; bytes >= 256; data += 256, bytes -= 256) {
        y0 = Fold512(y0, fold16, _mm512_loadu_si512(data));
        y1 = Fold512(y1, fold16, _mm512_loadu_si512(data + 64));
        y2 = Fold512(y2, fold16, _mm512_loadu_si512(data + 128));
        y3 = Fold512(y3, fold16, _mm512_loadu_si512(data + 192));
    }
    alignas(64) __m128i lanes[16];
    _mm512_store_si512(lanes, y0);
    _mm512_store_si512(lanes + 4, y1);
    _mm512_store_si512(lanes + 8, y2);
    _mm512_store_si512(lanes + 12, y3);
    __m128i x = lanes[0];
    for (int i = 1; i < 16; ++i)
        x = Fold(x, fold1, lanes[i]);
    for (; bytes >= 16; data += 16, bytes -= 16)
        x = Fold(x, fold1, Load128(data));
    alignas(16) uint8_t rest[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(rest), x);
    // The compiler leaves the upper halves of the registers in use before
    // the tail call below; legacy SSE code after it (the MP3 encoder's) would
    // run at half speed.
    _mm256_zeroupper();
    return CrcBytes(CrcBytes(0, rest, sizeof rest), data, bytes);
}

// What the processor offers, asked once (also from static initialisers).
struct CpuFeatures {
    bool clmul = false;
    bool avx2 = false;
    bool avx512 = false;     // 512-bit registers
    bool wideClmul = false;  // carry-less multiplication on them
};

ChecksumCpu g_limit = ChecksumCpu::All;

const CpuFeatures& Offered()
{
    static const CpuFeatures features = [] {
        __builtin_cpu_init();
        CpuFeatures f;
        f.clmul = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
        f.avx2 = __builtin_cpu_supports("avx2");
        f.avx512 = f.avx2 && __builtin_cpu_supports("avx512f");
        f.wideClmul = f.clmul && f.avx512 && __builtin_cpu_supports("vpclmulqdq");
        return f;
    }();
    return features;
}

CpuFeatures Cpu()
{
    CpuFeatures f = g_limit == ChecksumCpu::Portable ? CpuFeatures() : Offered();
    const bool wide = g_limit == ChecksumCpu::All;
    f.avx512 = f.avx512 && wide;
    f.wideClmul = f.wideClmul && wide;
    f.avx2 = f.avx2 && (wide || g_limit == ChecksumCpu::No512BitRegisters);
    return f;
}
#endif

uint32_t Crc(uint32_t crc, const uint8_t* data, size_t bytes)
{
#if defined(__x86_64__)
    const CpuFeatures cpu = Cpu();
    if (bytes >= 256 && cpu.wideClmul)
        return CrcFoldedWide(crc, data, bytes);
    if (bytes >= 64 && cpu.clmul)
        return CrcFolded(crc, data, bytes);
#endif
    return CrcBytes(crc, data, bytes);
}

// AccurateRip sums of whole samples, the first at `position`: v1 gets the
// low 32 bits of each sample * position, v2 those and the high 32 bits. Both
// are kept as sums of the 64-bit products and of their high halves, whose
// low 32 bits are the same modulo 2^32.
struct ProductSums {
    uint64_t products = 0;
    uint64_t highs = 0;
};

void SumScalar(const uint8_t* p, size_t samples, uint64_t position, ProductSums& s)
{
    for (size_t k = 0; k < samples; ++k, p += 4, ++position) {
        const uint64_t product = uint64_t(Load32(p)) * position;
        s.products += uint32_t(product);
        s.highs += uint32_t(product >> 32);
    }
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) void SumVector(const uint8_t* p, size_t samples, uint64_t position, ProductSums& s)
{
    // Even samples in the low halves of the 64-bit lanes, odd ones in the high halves.
    __m256i even = _mm256_set_epi64x(int64_t(position + 6), int64_t(position + 4), int64_t(position + 2), int64_t(position));
    __m256i odd = _mm256_add_epi64(even, _mm256_set1_epi64x(1));
    const __m256i step = _mm256_set1_epi64x(8);
    __m256i products = _mm256_setzero_si256();
    __m256i highs = _mm256_setzero_si256();
    size_t k = 0;
    for (; k + 8 <= samples; k += 8, p += 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i pe = _mm256_mul_epu32(v, even);
        const __m256i po = _mm256_mul_epu32(_mm256_srli_epi64(v, 32), odd);
        products = _mm256_add_epi64(products, _mm256_add_epi64(pe, po));
        highs = _mm256_add_epi64(highs, _mm256_add_epi64(_mm256_srli_epi64(pe, 32), _mm256_srli_epi64(po, 32)));
        even = _mm256_add_epi64(even, step);
        odd = _mm256_add_epi64(odd, step);
    }
    alignas(32) uint64_t lanes[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), products);
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes + 4), highs);
    s.products += lanes[0] + lanes[1] + lanes[2] + lanes[3];
    s.highs += lanes[4] + lanes[5] + lanes[6] + lanes[7];
    SumScalar(p, samples - k, position + k, s);
}

__attribute__((target("avx512f"))) void SumWide(const uint8_t* p, size_t samples, uint64_t position, ProductSums& s)
{
    // As SumVector, sixteen samples at a time (the zero-masked forms of the
    // calls, as the plain ones make GCC 12 warn about its own header).
    constexpr __mmask8 all = 0xFF;
    __m512i even = _mm512_set_epi64(int64_t(position + 14), int64_t(position + 12), int64_t(position + 10),
                                    int64_t(position + 8), int64_t(position + 6), int64_t(position + 4),
                                    int64_t(position + 2), int64_t(position));
    __m512i odd = _mm512_add_epi64(even, _mm512_set1_epi64(1));
    const __m512i step = _mm512_set1_epi64(16);
    __m512i products = _mm512_setzero_si512();
    __m512i highs = _mm512_setzero_si512();
    size_t k = 0;
    for (; k + 16 <= samples; k += 16, p += 64) {
        const __m512i v = _mm512_loadu_si512(p);
        const __m512i pe = _mm512_maskz_mul_epu32(all, v, even);
        const __m512i po = _mm512_maskz_mul_epu32(all, _mm512_maskz_srli_epi64(all, v, 32), odd);
        products = _mm512_add_epi64(products, _mm512_add_epi64(pe, po));
        highs = _mm512_add_epi64(highs, _mm512_add_epi64(_mm512_maskz_srli_epi64(all, pe, 32),
                                                         _mm512_maskz_srli_epi64(all, po, 32)));
        even = _mm512_add_epi64(even, step);
        odd = _mm512_add_epi64(odd, step);
    }
    alignas(64) uint64_t lanes[16];
    _mm512_store_si512(lanes, products);
    _mm512_store_si512(lanes + 8, highs);
    for (int i = 0; i < 8; ++i) {
        s.products += lanes[i];
        s.highs += lanes[8 + i];
    }
    SumScalar(p, samples - k, position + k, s);
}
#endif

void SumProducts(const uint8_t* p, size_t samples, uint64_t position, ProductSums& s)
{
#if defined(__x86_64__)
    // The lanes multiply 32-bit positions.
    const CpuFeatures cpu = Cpu();
    if (cpu.avx512 && position + samples <= UINT32_MAX)
        return SumWide(p, samples, position, s);
    if (cpu.avx2 && position + samples <= UINT32_MAX)
        return SumVector(p, samples, position, s);
#endif
    SumScalar(p, samples, position, s);
}

int DigitSum(uint32_t n)
{
    int sum = 0;
    for (; n > 0; n /= 10)
        sum += static_cast<int>(n % 10);
    return sum;
}

} // namespace

CRipChecksums::CRipChecksums(uint32_t blocks, bool firstTrack, bool lastTrack)
    : m_AccurateRip(true), m_Expected(uint64_t(blocks) * kSamplesPerBlock)
{
    m_From = 1 + (firstTrack ? kFirstTrackSkip : 0);
    m_To = lastTrack ? (m_Expected > kLastTrackSkip ? m_Expected - kLastTrackSkip : 0) : m_Expected;
}

void CRipChecksums::AddSamples(const uint8_t* data, size_t samples)
{
    const uint64_t first = m_Samples + 1;
    m_Samples += samples;
    if (!m_AccurateRip || samples == 0)
        return;
    const uint64_t from = std::max(first, m_From);
    const uint64_t to = std::min(m_Samples, m_To);
    if (from > to)
        return;
    ProductSums sums;
    SumProducts(data + 4 * (from - first), static_cast<size_t>(to - from + 1), from, sums);
    m_V1 += static_cast<uint32_t>(sums.products);
    m_V2 += static_cast<uint32_t>(sums.products) + static_cast<uint32_t>(sums.highs);
}

void CRipChecksums::Add(const uint8_t* data, size_t bytes)
{
    m_Crc = Crc(m_Crc, data, bytes);

    size_t i = 0;
    while (m_PartialBytes > 0 && m_PartialBytes < 4 && i < bytes)
        m_Partial[m_PartialBytes++] = data[i++];
    if (m_PartialBytes == 4) {
        AddSamples(m_Partial, 1);
        m_PartialBytes = 0;
    }
    const size_t whole = (bytes - i) / 4;
    AddSamples(data + i, whole);
    for (i += 4 * whole; i < bytes; ++i)
        m_Partial[m_PartialBytes++] = data[i];
}

void SetChecksumCpu(ChecksumCpu cpu)
{
#if defined(__x86_64__)
    g_limit = cpu;
#else
    (void)cpu;
#endif
}

RipDiscIds ComputeDiscIds(const std::vector<RipTocTrack>& tracks, uint32_t leadOutLba)
{
    RipDiscIds ids;
    uint32_t n = 0;
    int digits = 0;
    for (const RipTocTrack& t : tracks) {
        digits += DigitSum((t.Lba + kLbaOffset) / kBlocksPerSecond);
        if (!t.Audio)
            continue;
        ++n;
        ids.AccurateRipId1 += t.Lba;
        ids.AccurateRipId2 += (t.Lba ? t.Lba : 1) * n;
    }
    ids.AudioTracks = static_cast<int>(n);
    ids.AccurateRipId1 += leadOutLba;
    ids.AccurateRipId2 += (leadOutLba ? leadOutLba : 1) * (n + 1);
    if (!tracks.empty()) {
        const uint32_t seconds = (leadOutLba + kLbaOffset) / kBlocksPerSecond - (tracks.front().Lba + kLbaOffset) / kBlocksPerSecond;
        ids.FreedbId = (uint32_t(digits % 255) << 24) | ((seconds & 0xFFFF) << 8) | (uint32_t(tracks.size()) & 0xFF);
    }
    return ids;
}

std::string AccurateRipDiscName(const RipDiscIds& ids)
{
    char name[40];
    std::snprintf(name, sizeof name, "%03d-%08x-%08x-%08x", ids.AudioTracks, ids.AccurateRipId1, ids.AccurateRipId2,
                  ids.FreedbId);
    return name;
}
