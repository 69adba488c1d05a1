// The scanning window's status text.
#include <gtest/gtest.h>

#include <string>

#include "devices/ScanDlg.h"
#include "devices/resource_devices.h"
#include "resources/DlgItem.h"

TEST(ScanDlgTest, StatusTextStartsAndIsFormattedWithinItsBuffer)
{
    CScanDlg scan(nullptr);
    EXPECT_TRUE(scan.isVisible());
    EXPECT_FALSE(scan.isModal());
    EXPECT_EQ(scan.StatusText(), "Start scanning");
    EXPECT_NE(GetDlgItem(&scan, IDC_SCAN_STATUS), nullptr);
    scan.SetStatusText("(HAN %i, SCSI-ID %i, LUN %i)", 1, 12, 3);
    EXPECT_EQ(scan.StatusText(), "(HAN 1, SCSI-ID 12, LUN 3)");
    // The buffer holds the format's length plus 1024 characters; more is cut.
    const std::string longText(3000, 'x');
    scan.SetStatusText("%s", longText.c_str());
    EXPECT_EQ(scan.StatusText().size(), 2 + 1024 - 1);
}
