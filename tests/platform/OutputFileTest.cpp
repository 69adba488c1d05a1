// New output files: whole under their final name or not there at all, never
// written through a link or into a special file, never over a file unless
// the caller allows a regular one.
#include "platform/OutputFile.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <string>

namespace {

class OutputFileTest : public ::testing::Test {
protected:
    std::string Path(const char* name) const { return m_dir.filePath(name).toStdString(); }
    QStringList Entries() const
    {
        return QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                            QDir::Name);
    }
    static QByteArray Read(const std::string& path)
    {
        QFile f(QString::fromStdString(path));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    }
    QTemporaryDir m_dir;
};

TEST_F(OutputFileTest, TheFinalNameHoldsNothingUntilCommit)
{
    platform::COutputFile file;
    ASSERT_EQ(file.Create(Path("a.wav")), 0);
    ASSERT_EQ(::write(file.Fd(), "abc", 3), 3);
    EXPECT_EQ(Entries().size(), 1);
    EXPECT_TRUE(platform::IsTempName(Entries()[0].toStdString())) << Entries()[0].toStdString();
    EXPECT_EQ(Read(Path("a.wav")), "<none>");
    EXPECT_EQ(file.Commit(), 0);
    EXPECT_EQ(Entries(), QStringList{"a.wav"});
    EXPECT_EQ(Read(Path("a.wav")), "abc");

    // Discarded (or dropped) files leave nothing.
    {
        platform::COutputFile dropped;
        ASSERT_EQ(dropped.Create(Path("b.wav")), 0);
    }
    EXPECT_EQ(Entries(), QStringList{"a.wav"});
}

TEST_F(OutputFileTest, WhatStandsUnderTheNameIsNeverWrittenThrough)
{
    const std::string outside = m_dir.filePath("outside").toStdString();
    ASSERT_EQ(::mkdir(outside.c_str(), 0755), 0);
    ASSERT_EQ(platform::WriteNewFile(outside + "/target", "keep", 4), 0);
    ASSERT_EQ(::symlink((outside + "/missing").c_str(), Path("dangling").c_str()), 0);
    ASSERT_EQ(::symlink((outside + "/target").c_str(), Path("link").c_str()), 0);
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0644), 0);
    ASSERT_EQ(::symlink("/dev/null", Path("device-link").c_str()), 0);
    ASSERT_EQ(::mkdir(Path("folder").c_str(), 0755), 0);
    ASSERT_EQ(platform::WriteNewFile(Path("regular"), "old", 3), 0);

    struct Case {
        const char* name;
        bool replace;
        int create;   // Create's answer
    };
    const Case cases[] = {
        {"dangling", true, ELOOP}, {"link", true, ELOOP},    {"fifo", true, ELOOP},  {"device-link", true, ELOOP},
        {"folder", true, ELOOP},   {"regular", false, EEXIST}, {"regular", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::COutputFile file;
        EXPECT_EQ(file.Create(Path(c.name), c.replace), c.create);
        if (c.create == 0) {
            ASSERT_EQ(::write(file.Fd(), "new", 3), 3);
            EXPECT_EQ(file.Commit(), 0);
        }
    }
    EXPECT_EQ(Read(Path("regular")), "new");
    EXPECT_EQ(Read(outside + "/missing"), "<none>");   // the dangling link led nowhere
    EXPECT_EQ(Read(outside + "/target"), "keep");

    // Something that appears under the name while the file is written is kept too.
    platform::COutputFile late;
    ASSERT_EQ(late.Create(Path("late")), 0);
    ASSERT_EQ(::symlink((outside + "/late").c_str(), Path("late").c_str()), 0);
    EXPECT_EQ(late.Commit(), ELOOP);
    EXPECT_EQ(Read(outside + "/late"), "<none>");
    platform::COutputFile raced;
    ASSERT_EQ(raced.Create(Path("raced")), 0);
    ASSERT_EQ(platform::WriteNewFile(Path("raced"), "first", 5), 0);
    EXPECT_EQ(raced.Commit(), EEXIST);
    EXPECT_EQ(Read(Path("raced")), "first");
    for (const QString& e : Entries())
        EXPECT_FALSE(platform::IsTempName(e.toStdString())) << e.toStdString();
}

TEST_F(OutputFileTest, LeftoversOfAKilledWriterGoButALiveWritersStay)
{
    // A killed writer's file: its name, and no lock on it.
    const std::string left = Path(".Track 01.wav.kalvo-Ab3dE9");
    ASSERT_EQ(platform::WriteNewFile(left, "part", 4), 0);
    platform::COutputFile live;
    ASSERT_EQ(live.Create(Path("Track 02.wav")), 0);
    ASSERT_EQ(platform::WriteNewFile(Path(".kalvo-notmine"), "x", 1), 0);
    ASSERT_EQ(platform::WriteNewFile(Path("x.kalvo-Ab3dE9"), "x", 1), 0);   // not hidden: not ours

    const std::vector<std::string> removed = platform::RemoveLeftoverTemps(m_dir.path().toStdString());
    EXPECT_EQ(removed, std::vector<std::string>{".Track 01.wav.kalvo-Ab3dE9"});
    EXPECT_EQ(Read(left), "<none>");
    EXPECT_EQ(live.Commit(), 0);
    EXPECT_EQ(Entries(), (QStringList{".kalvo-notmine", "Track 02.wav", "x.kalvo-Ab3dE9"}));
}

TEST_F(OutputFileTest, ErrorsAreSaidInWords)
{
    EXPECT_EQ(platform::OutputErrorText(ENOSPC), "No space left on device");
    EXPECT_EQ(platform::OutputErrorText(EFBIG), "File too large");
    EXPECT_NE(platform::OutputErrorText(ELOOP).find("never written through"), std::string::npos);
}

} // namespace
