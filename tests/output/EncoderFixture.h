#pragma once
// The fixture of the encoder tests: the fake encoder library in place of
// BLADEENC.DLL (its state reset), recorded message boxes, an own settings
// profile and a temporary folder for the files.
#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>

#include "OutputTestSupport.h"
#include "common/RecordedBoxes.h"
#include "common/TempProfile.h"
#include "platform/Library.h"
#include "platform/MessageBox.h"

class CFakeEncoderFixture : public ::testing::Test {
protected:
    void SetUp() override { Fake().Reset(); }
    QString Path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    TempProfile m_profile;
    QTemporaryDir m_dir;
    EncoderLoader m_loader{FAKE_BLADEENC};
    platform::ScopedLibraryLoader m_scopedLoader{m_loader};
    RecordedBoxes m_boxes;
};
