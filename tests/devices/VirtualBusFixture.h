#pragma once
// Virtual drives the program's requests reach through g_SendASPI32Command,
// on a manual clock, with recorded message boxes and an own settings
// profile. Add drives to host, then InstallHost().
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "aspi/virtual/VirtualHost.h"
#include "common/RecordedBoxes.h"
#include "common/TempProfile.h"
#include "platform/Clock.h"
#include "platform/DriveMap.h"
#include "platform/MessageBox.h"
#include "platform/Registry.h"
#include "scsi/AspiBinding.h"

class CVirtualBusFixture : public ::testing::Test {
protected:
    CVirtualBusFixture() { clock.SetRealGrace(std::chrono::milliseconds(50)); }
    ~CVirtualBusFixture() override { UninstallHost(); }

    void InstallHost()
    {
        config = std::make_unique<aspi::CScopedConfiguration>(host);
        g_SendASPI32Command = aspi::SendCommand;
    }
    // Takes the route away and forgets the drive letters and registry view
    // the test made (the configuration goes with the fixture).
    static void UninstallHost()
    {
        g_SendASPI32Command = nullptr;
        platform::GetDriveMap().Clear();
        platform::SetRegistry(nullptr);
    }

    TempProfile profile;
    platform::ManualClock clock;
    platform::ScopedClock scopedClock{clock};
    RecordedBoxes boxes;
    aspi::CVirtualHost host;
    std::unique_ptr<aspi::CScopedConfiguration> config;
};
