#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "aspi/Layer.h"
#include "aspi/virtual/Config.h"

namespace {

// The first ```ini block of the README.
std::string IniExample()
{
    std::ifstream in(KALVO_README);
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    const size_t begin = s.find("```ini\n");
    if (begin == std::string::npos)
        return {};
    const size_t end = s.find("```", begin + 7);
    return s.substr(begin + 7, end == std::string::npos ? std::string::npos : end - begin - 7);
}

TEST(Readme, VirtualDrivesExampleLoadsAsDescribed)
{
    const std::string ini = IniExample();
    ASSERT_FALSE(ini.empty());
    aspi::ClearMessages();
    auto adapter = aspi::VirtualAdapterFromIni(ini, "/nonexistent", "virtual-drives.ini");
    ASSERT_TRUE(adapter);

    // Drive1 names a user's own image, which is not here: only that is reported.
    ASSERT_EQ(aspi::Messages().size(), 1u);
    EXPECT_NE(aspi::Messages()[0].find("[Drive1] Image="), std::string::npos) << aspi::Messages()[0];
    aspi::ClearMessages();

    ASSERT_TRUE(adapter->DriveAt(0, 0));
    auto drive2 = adapter->DriveAt(1, 0);
    ASSERT_TRUE(drive2);
    EXPECT_FALSE(adapter->DriveAt(2, 0)) << "Drive3 has Enabled=0";

    // Drive2, every entry with its comment after the value.
    ASSERT_TRUE(drive2->Disc());
    EXPECT_TRUE(drive2->Personality().m_ByteSwap);
    const aspi::CFaults faults = drive2->Faults();
    EXPECT_EQ(faults.m_ReadErrors.size(), 2u);
    EXPECT_EQ(faults.m_BecomingReadyMs, 3000u);
    EXPECT_EQ(faults.m_SpeedLimit, 4.0);
    EXPECT_EQ(faults.m_ReadOffset, 6);
    EXPECT_EQ(faults.m_Cache, 1000u);
    EXPECT_EQ(faults.m_Damage.size(), 1u);
    EXPECT_EQ(faults.m_Scratch.size(), 1u);
    EXPECT_EQ(faults.m_C2, aspi::C2Pointers::Honest);
}

} // namespace
