#include <gtest/gtest.h>

#include "AspiTestUtil.h"

TEST(VirtualDriveSmoke, InquiryOfDemoDrive)
{
    aspi::CVirtualHost host;
    host.AddDrive(aspi::MakeDemoDisc());
    aspi::CScopedConfiguration config(host);
    CRequest r;
    EXPECT_EQ(r.Run({0x12, 0, 0, 0, 56, 0}, 56), SS_COMP);
    EXPECT_EQ(r.m_Returned, SS_PENDING);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&r.m_Buf[8]), 8), "KALVO   ");
}
