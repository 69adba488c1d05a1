#include "extraction/Sha256.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace extraction {

namespace {

bool g_allowed = true;

#if defined(__x86_64__)
const uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

bool Offered()
{
    static const bool sha = [] {
        __builtin_cpu_init();
        unsigned a = 0, b = 0, c = 0, d = 0;
        // CPUID leaf 7, EBX bit 29: the SHA extensions
        __asm__("cpuid" : "=a"(a), "=b"(b), "=c"(c), "=d"(d) : "a"(7), "c"(0));
        return (b & (1u << 29)) != 0 && __builtin_cpu_supports("sse4.1") && __builtin_cpu_supports("ssse3");
    }();
    return sha;
}

// Whole 64-byte blocks into the state, four rounds per instruction pair; the
// state is kept as the instructions want it (ABEF and CDGH).
__attribute__((target("sha,sse4.1,ssse3"))) void Blocks(uint32_t state[8], const uint8_t* data, size_t blocks)
{
    const __m128i swap = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);   // big-endian words
    __m128i tmp = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0xB1);   // CDAB
    __m128i state1 = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4)), 0x1B);   // EFGH
    __m128i state0 = _mm_alignr_epi8(tmp, state1, 8);   // ABEF
    state1 = _mm_blend_epi16(state1, tmp, 0xF0);        // CDGH
    for (; blocks > 0; --blocks, data += 64) {
        const __m128i abef = state0;
        const __m128i cdgh = state1;
        __m128i w[4];
        for (int g = 0; g < 16; ++g) {
            __m128i m;
            if (g < 4) {
                m = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * g)), swap);
            } else {
                // w[t-16] + s0(w[t-15]) + w[t-7], then + s1(w[t-2])
                __m128i t = _mm_sha256msg1_epu32(w[g & 3], w[(g - 3) & 3]);
                t = _mm_add_epi32(t, _mm_alignr_epi8(w[(g - 1) & 3], w[(g - 2) & 3], 4));
                m = _mm_sha256msg2_epu32(t, w[(g - 1) & 3]);
            }
            w[g & 3] = m;
            __m128i k = _mm_add_epi32(m, _mm_loadu_si128(reinterpret_cast<const __m128i*>(kRound + 4 * g)));
            state1 = _mm_sha256rnds2_epu32(state1, state0, k);
            k = _mm_shuffle_epi32(k, 0x0E);
            state0 = _mm_sha256rnds2_epu32(state0, state1, k);
        }
        state0 = _mm_add_epi32(state0, abef);
        state1 = _mm_add_epi32(state1, cdgh);
    }
    tmp = _mm_shuffle_epi32(state0, 0x1B);         // FEBA
    state1 = _mm_shuffle_epi32(state1, 0xB1);      // DCHG
    state0 = _mm_blend_epi16(tmp, state1, 0xF0);   // DCBA
    state1 = _mm_alignr_epi8(state1, tmp, 8);      // HGFE
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), state0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), state1);
}
#else
bool Offered() { return false; }
void Blocks(uint32_t*, const uint8_t*, size_t) {}
#endif

} // namespace

bool CSha256::Accelerated() { return g_allowed && Offered(); }
void CSha256::SetAccelerated(bool allowed) { g_allowed = allowed; }

CSha256::CSha256() : m_Fast(Accelerated())
{
    const uint32_t initial[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    std::memcpy(m_State, initial, sizeof m_State);
}

void CSha256::Add(const void* data, size_t bytes)
{
    if (!m_Fast) {
        m_Qt.addData(QByteArrayView(static_cast<const char*>(data), static_cast<qsizetype>(bytes)));
        return;
    }
    const auto* p = static_cast<const uint8_t*>(data);
    m_Bytes += bytes;
    if (m_Pending > 0) {
        const size_t take = std::min(bytes, sizeof m_Block - m_Pending);
        std::memcpy(m_Block + m_Pending, p, take);
        m_Pending += take;
        p += take;
        bytes -= take;
        if (m_Pending < sizeof m_Block)
            return;
        Blocks(m_State, m_Block, 1);
        m_Pending = 0;
    }
    Blocks(m_State, p, bytes / 64);
    p += bytes / 64 * 64;
    m_Pending = bytes % 64;
    std::memcpy(m_Block, p, m_Pending);
}

QByteArray CSha256::Result()
{
    if (!m_Fast)
        return m_Qt.result();
    // 0x80, zeros up to 56 bytes of the last block, the length in bits (big-endian)
    uint8_t tail[72] = {0x80};
    const size_t pad = (m_Pending < 56 ? 56 : 120) - m_Pending;
    const uint64_t bits = m_Bytes * 8;
    for (int i = 0; i < 8; ++i)
        tail[pad + i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
    const uint64_t bytes = m_Bytes;
    Add(tail, pad + 8);
    m_Bytes = bytes;
    QByteArray digest(32, Qt::Uninitialized);
    for (int i = 0; i < 8; ++i)
        for (int b = 0; b < 4; ++b)
            digest[4 * i + b] = static_cast<char>(m_State[i] >> (24 - 8 * b));
    return digest;
}

} // namespace extraction
