// File > Open disc image: a .cue put into the selected virtual drive (or the
// first virtual one, which becomes the selected drive) and read at once;
// virtual-drives.ini is never written; a broken sheet and a missing virtual
// drive are told.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>

#include "aspi/virtual/DiscImage.h"
#include "platform/Dialogs.h"
#include "platform/Paths.h"
#include "view/DiscViewFixture.h"

namespace {

struct ImageView : DiscView {
    QTemporaryDir dir;
    QString cue;
    ImageView()
    {
        s.layer.deviceImage = aspi::GetDeviceImage;
        s.layer.loadDiscImage = aspi::LoadDiscImage;
        Start(aspi::MakeDemoDisc());
        s.doc->m_CDROMPresent = 1;
        cue = dir.filePath("fifteen.cue");
        std::string error;
        EXPECT_EQ(aspi::WriteCueSheet(*aspi::MakeGeneratedDisc(15, 75), cue.toStdString(), &error), 0) << error;
    }
    void Open(const QString& path)
    {
        platform::ScopedModalHook hook([&](QDialog& d) {
            static_cast<QFileDialog&>(d).selectFile(path);
            return int(QDialog::Accepted);
        });
        View().OnCommand(ID_FILE_OPEN_DISC_IMAGE);
        QCoreApplication::processEvents();
    }
};

} // namespace

TEST(OpenDiscImage, TheImageGoesIntoTheVirtualDriveAndIsRead)
{
    ImageView v;
    v.ReadToc();
    ASSERT_EQ(v.List().topLevelItemCount(), 4);   // the demo disc
    v.Open(v.cue);
    EXPECT_TRUE(v.s.boxes.Boxes().empty());
    EXPECT_EQ(v.List().topLevelItemCount(), 15);
    EXPECT_TRUE(v.View().m_strTrace.Text().contains("Disc image " + v.cue + " in ")) << v.View().m_strTrace.Text().toStdString();
    char name[512] = {};
    aspi::GetDeviceImage(0, 0, 0, name, sizeof name);
    EXPECT_EQ(QString::fromUtf8(name), v.cue);
    EXPECT_FALSE(QFile::exists(platform::VirtualDrivesIniPath()));

    // A sheet the loader refuses: the reason, and the disc stays.
    const QString bad = v.dir.filePath("bad.cue");
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("FILE \"missing.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
    f.close();
    v.Open(bad);
    ASSERT_EQ(v.s.boxes.Boxes().size(), 1u);
    EXPECT_TRUE(v.s.boxes.Boxes()[0].text.startsWith("Can't open the disc image " + bad + ":\n"))
        << v.s.boxes.Boxes()[0].text.toStdString();
    EXPECT_EQ(v.List().topLevelItemCount(), 15);
}

TEST(OpenDiscImage, WithoutAVirtualDriveItSaysSo)
{
    ImageView v;
    v.s.layer.deviceImage = nullptr;   // a layer that knows no images
    v.Open(v.cue);
    ASSERT_EQ(v.s.boxes.Boxes().size(), 1u);
    EXPECT_TRUE(v.s.boxes.Boxes()[0].text.startsWith("There is no virtual drive to hold a disc image."));
}
