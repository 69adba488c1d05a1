#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>

#include "platform/Dialogs.h"
#include "platform/MessageBox.h"

namespace {

using namespace platform;

TEST(MessageBox, RecordsBoxesAndAnswersFromTheScript)
{
    RecordingMessageBox boxes;
    {
        ScopedMessageBoxHandler use(boxes);
        boxes.Answer(IDNO);
        boxes.Answer(IDRETRY);
        EXPECT_EQ(MessageBox("Overwrite?", "KALVO", MB_YESNO | MB_ICONQUESTION), IDNO);
        EXPECT_EQ(MessageBox("Read error", "KALVO", MB_ABORTRETRYIGNORE), IDRETRY);
        // Script used up: the first button of each style.
        const std::pair<unsigned, int> firstButtons[] = {
            {MB_OK, IDOK},           {MB_OKCANCEL, IDOK},     {MB_ABORTRETRYIGNORE, IDABORT},
            {MB_YESNOCANCEL, IDYES}, {MB_YESNO, IDYES},       {MB_RETRYCANCEL, IDRETRY},
        };
        for (auto [style, answer] : firstButtons)
            EXPECT_EQ(MessageBox("t", "c", style | MB_ICONWARNING), answer) << style;
    }
    ASSERT_EQ(boxes.Boxes().size(), 8u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Overwrite?");
    EXPECT_EQ(boxes.Boxes()[0].caption, "KALVO");
    EXPECT_EQ(boxes.Boxes()[0].style, MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(boxes.Boxes()[1].text, "Read error");
}

class FileDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir(m_dir.path()).mkpath("album");
        QFile f(m_dir.filePath("image.cue"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QTemporaryDir m_dir;
};

TEST_F(FileDialogs, HookFillsAndAcceptsOrCancels)
{
    QString caption;
    ScopedModalHook hook([&](QDialog& dlg) {
        caption = dlg.windowTitle();
        auto* files = qobject_cast<QFileDialog*>(&dlg);
        if (!files)
            return int(QDialog::Rejected);
        files->selectFile(m_dir.filePath("image.cue"));
        return int(QDialog::Accepted);
    });
    EXPECT_EQ(GetOpenFileName(nullptr, "Open image", m_dir.path(), "Cue sheets (*.cue)"),
              m_dir.filePath("image.cue"));
    EXPECT_EQ(caption, "Open image");

    SetModalHook([](QDialog&) { return int(QDialog::Rejected); });
    EXPECT_EQ(GetOpenFileName(nullptr, "Open image", m_dir.path(), "*.cue"), QString());
}

TEST_F(FileDialogs, SaveProposesItsPathAndFolderBrowserPicksAFolder)
{
    // Accepted as proposed: the path given comes back.
    ScopedModalHook hook([](QDialog&) { return int(QDialog::Accepted); });
    const QString proposed = m_dir.filePath("album/Track 01.wav");
    EXPECT_EQ(GetSaveFileName(nullptr, "Save", proposed, "WAV (*.wav)"), proposed);

    SetModalHook([&](QDialog& dlg) {
        auto& files = static_cast<QFileDialog&>(dlg);
        EXPECT_EQ(files.fileMode(), QFileDialog::Directory);
        files.selectFile(m_dir.filePath("album"));
        return int(QDialog::Accepted);
    });
    EXPECT_EQ(BrowseForFolder(nullptr, "Output folder", m_dir.path()), m_dir.filePath("album"));
}

} // namespace
