// The encoder layer as the program sees it: loaded by name, entry points
// looked up, records byte-packed.
#include "bladeenc/bladeenc.h"
#include "platform/Library.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace {

static_assert(offsetof(BE_CONFIG, byMode) == 8 && offsetof(BE_CONFIG, wBitrate) == 9 && offsetof(BE_CONFIG, bOriginal) == 23);

class BladeEncTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_lib = platform::LoadLibraryA("BLADEENC.DLL");
        ASSERT_NE(m_lib, nullptr);
        init = reinterpret_cast<BEINITSTREAM>(platform::GetProcAddress(m_lib, TEXT_BEINITSTREAM));
        encode = reinterpret_cast<BEENCODECHUNK>(platform::GetProcAddress(m_lib, TEXT_BEENCODECHUNK));
        deinit = reinterpret_cast<BEDEINITSTREAM>(platform::GetProcAddress(m_lib, TEXT_BEDEINITSTREAM));
        close = reinterpret_cast<BECLOSESTREAM>(platform::GetProcAddress(m_lib, TEXT_BECLOSESTREAM));
        version = reinterpret_cast<BEVERSION>(platform::GetProcAddress(m_lib, TEXT_BEVERSION));
        ASSERT_TRUE(init && encode && deinit && close && version);
    }
    void TearDown() override { platform::FreeLibrary(m_lib); }

    static BE_CONFIG Config(uint32_t rate = 44100, uint8_t mode = BE_MP3_MODE_STEREO, uint16_t kbps = 128)
    {
        BE_CONFIG c{};
        c.dwConfig = BE_CONFIG_MP3;
        c.dwSampleRate = rate;
        c.byMode = mode;
        c.wBitrate = kbps;
        return c;
    }

    platform::HMODULE m_lib = nullptr;
    BEINITSTREAM init = nullptr;
    BEENCODECHUNK encode = nullptr;
    BEDEINITSTREAM deinit = nullptr;
    BECLOSESTREAM close = nullptr;
    BEVERSION version = nullptr;
};

TEST_F(BladeEncTest, StreamLifecycle)
{
    BE_VERSION v{};
    version(&v);
    EXPECT_EQ(v.byDLLMajorVersion, 1);
    EXPECT_NE(v.zHomepage[0], '\0');

    BE_CONFIG c = Config();
    uint32_t samples = 0, bufferSize = 0;
    HBE_STREAM a = 0, b = 0;
    ASSERT_EQ(init(&c, &samples, &bufferSize, &a), BE_ERR_SUCCESSFUL);
    ASSERT_EQ(init(&c, &samples, &bufferSize, &b), BE_ERR_SUCCESSFUL);
    EXPECT_NE(a, b);
    EXPECT_EQ(samples, 2304u);
    EXPECT_GE(bufferSize, 7200u);

    std::vector<int16_t> pcm(samples);
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = static_cast<int16_t>((i * 997) % 16000);
    std::vector<uint8_t> out(bufferSize);
    uint32_t total = 0;
    for (int i = 0; i < 20; ++i) {
        uint32_t n = 0;
        ASSERT_EQ(encode(a, samples, pcm.data(), out.data(), &n), BE_ERR_SUCCESSFUL);
        total += n;
    }
    uint32_t n = 0;
    EXPECT_EQ(encode(a, samples + 2, pcm.data(), out.data(), &n), BE_ERR_INVALID_FORMAT_PARAMETERS);
    ASSERT_EQ(deinit(a, out.data(), &n), BE_ERR_SUCCESSFUL);
    total += n;
    EXPECT_GT(total, 20u * 417u); // 21 frames of 417 or 418 bytes at 128 kbit/s, give or take the delay
    EXPECT_EQ(close(a), BE_ERR_SUCCESSFUL);
    EXPECT_EQ(close(a), BE_ERR_INVALID_HANDLE);
    EXPECT_EQ(encode(a, samples, pcm.data(), out.data(), &n), BE_ERR_INVALID_HANDLE);
    EXPECT_EQ(deinit(0, out.data(), &n), BE_ERR_INVALID_HANDLE);
    EXPECT_EQ(close(b), BE_ERR_SUCCESSFUL);
}

TEST_F(BladeEncTest, BadConfigurationsAreRefused)
{
    struct Case { BE_CONFIG config; BE_ERR error; };
    BE_CONFIG wav = Config();
    wav.dwConfig = 1;
    const Case cases[] = {
        {wav, BE_ERR_INVALID_FORMAT},
        {Config(22050), BE_ERR_INVALID_FORMAT_PARAMETERS},
        {Config(44100, 7), BE_ERR_INVALID_FORMAT_PARAMETERS},
        {Config(44100, BE_MP3_MODE_STEREO, 0), BE_ERR_INVALID_FORMAT_PARAMETERS},
        {Config(44100, BE_MP3_MODE_STEREO, 129), BE_ERR_INVALID_FORMAT_PARAMETERS},
    };
    for (Case c : cases) {
        uint32_t samples = 0, bufferSize = 0;
        HBE_STREAM s = 0;
        EXPECT_EQ(init(&c.config, &samples, &bufferSize, &s), c.error) << c.config.dwSampleRate << " " << c.config.wBitrate;
    }
}

} // namespace
