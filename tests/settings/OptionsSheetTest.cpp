// The Options sheet and command: what the pages open with, what OK stores
// and hands to the view, what Cancel leaves alone, the range checks, the
// folder browser and the missing encoder.
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>

#include "resources/Controls.h"
#include "resources/resource.h"
#include "settings/OptionsFixture.h"
#include "settings/SettingsTable.h"
#include "settings/resource_settings.h"

namespace {

QString Text(QWidget* page, int id) { return Ctrl<QLineEdit>(page, id)->text(); }
void Type(QWidget* page, int id, const QString& text) { Ctrl<QLineEdit>(page, id)->setText(text); }
bool Checked(QWidget* page, int id) { return Ctrl<QAbstractButton>(page, id)->isChecked(); }
void Click(QWidget* page, int id) { Ctrl<QAbstractButton>(page, id)->click(); }

TEST(OptionsSheet, OpensWithTheStoredValuesOnFourPages)
{
    StartedView s;
    s.Start();
    settings::DefaultSaveName.Write("Rip");
    settings::FilenameMode.Write(1);
    settings::DefaultSavePath.Write("/tmp/");
    settings::MP3Bitrate.Write(192);
    settings::SaveMode.Write(2);
    settings::SafetyRequestMP3Exist.Write(0);
    settings::SectorsPerRead.Write(0x100 + 13);   // only the low byte counts
    settings::EnableRetryRead.Write(0);           // the view's flag wins
    settings::ReadingSpeed.Write(3);              // in no entry: "Maximum"
    settings::StartDrive.Write(1);
    settings::WaitToRecord.Write(7);
    settings::DeleteNullSamplesThreshold.Write(5);
    settings::GetMCN.Write(1);
    settings::LastFrame.Write(300);
    s.view->m_RetryRead = 1;

    OptionsRun run;
    run.fill = [](CProperty& sheet) {
        EXPECT_EQ(sheet.windowTitle(), "Options");
        QStringList tabs;
        for (int i = 0; i < sheet.TabWidget()->count(); ++i)
            tabs << sheet.TabWidget()->tabText(i);
        EXPECT_EQ(tabs, (QStringList{"Filename", "Save file", "Read", "Play"}));
        EXPECT_FALSE(Ctrl<QPushButton>(&sheet, ID_APPLY_NOW)->isEnabled());

        QWidget* name = &sheet.m_PageFilename;
        EXPECT_EQ(Text(name, IDC_NAME_DEFAULT), "Rip");
        EXPECT_EQ(Text(name, IDC_NAME_STRING1), "BRELLWICK");
        EXPECT_EQ(Text(name, IDC_NAME_STRING2), "HAL");
        EXPECT_EQ(Text(name, IDC_NAME_STRING3), "42");
        EXPECT_TRUE(Checked(name, IDC_NAME_MODE_DEFAULT));

        QWidget* save = &sheet.m_PageSave;
        EXPECT_EQ(Text(save, IDC_SAVE_PATH), "/tmp/");
        EXPECT_EQ(Ctrl<QComboBox>(save, IDC_SAVE_BITRATE)->currentText(), "192");
        EXPECT_EQ(Ctrl<QComboBox>(save, IDC_SAVE_BITRATE)->count(), 10);
        EXPECT_TRUE(Checked(save, IDC_SAVE_MODE_WAV_MP3));
        EXPECT_TRUE(Checked(save, IDC_SAVE_SAFETY_WAV));
        EXPECT_FALSE(Checked(save, IDC_SAVE_SAFETY_MP3));

        QWidget* read = &sheet.m_PageRead;
        EXPECT_EQ(Text(read, IDC_READ_BLOCKS), "13");
        EXPECT_TRUE(Checked(read, IDC_READ_RETRY));
        auto* speed = Ctrl<QComboBox>(read, IDC_READ_SPEED);
        EXPECT_EQ(speed->count(), 9);
        EXPECT_EQ(speed->currentText(), "Maximum");
        EXPECT_FALSE(speed->isEnabled());
        EXPECT_TRUE(Ctrl<QLineEdit>(read, IDC_READ_WAIT)->isEnabled());
        EXPECT_EQ(Text(read, IDC_READ_WAIT), "7");
        EXPECT_EQ(Text(read, IDC_READ_THRESHOLD), "5");
        EXPECT_TRUE(Checked(read, IDC_READ_MCN));
        EXPECT_TRUE(Ctrl<QWidget>(read, IDC_READ_MCN)->isHidden());

        QWidget* play = &sheet.m_PagePlay;
        EXPECT_EQ(Text(play, IDC_PLAY_FIRST_BLOCKS), "750");
        EXPECT_EQ(Text(play, IDC_PLAY_LAST_BLOCKS), "300");
        EXPECT_FALSE(Checked(play, IDC_PLAY_WHOLE_CD));
        return true;   // OK without a change
    };
    EXPECT_EQ(run.Run(*s.view), QDialog::Accepted);
    EXPECT_EQ(run.sheets, 1);
    // Untouched values come back as they were, the speed too.
    EXPECT_EQ(Stored("Read", "ReadingSpeed").toInt(), 3);
    EXPECT_EQ(Stored("Read", "GetMCN").toInt(), 1);
    EXPECT_EQ(Stored("Read", "SectorsPerRead").toInt(), 13);
    EXPECT_EQ(Stored("Read", "EnableRetryRead").toInt(), 1);
    EXPECT_EQ(Stored("File", "MP3Bitrate").toInt(), 192);
    EXPECT_EQ(Stored("File", "DefaultSavePath").toString(), "/tmp/");
}

TEST(OptionsSheet, OkStoresEveryPageAndTheViewTakesItAtOnce)
{
    StartedView s;
    s.Start();
    QTemporaryDir folder;
    s.view->m_RetryRead = 1;

    OptionsRun run;
    run.fill = [&](CProperty& sheet) {
        QWidget* name = &sheet.m_PageFilename;
        Type(name, IDC_NAME_DEFAULT, "Disc");
        Type(name, IDC_NAME_STRING1, "one");
        Type(name, IDC_NAME_STRING2, "two");
        Type(name, IDC_NAME_STRING3, "three");
        Click(name, IDC_NAME_MODE_COMPILED);
        EXPECT_TRUE(sheet.SetActivePage(1));

        QWidget* save = &sheet.m_PageSave;
        Type(save, IDC_SAVE_PATH, folder.path());   // no trailing separator
        Click(save, IDC_SAVE_SAFETY_WAV);
        Click(save, IDC_SAVE_SAFETY_MP3);
        Ctrl<QComboBox>(save, IDC_SAVE_BITRATE)->setCurrentText("320");
        Click(save, IDC_SAVE_MODE_WAV_MP3_DELETE);
        EXPECT_TRUE(sheet.SetActivePage(2));

        QWidget* read = &sheet.m_PageRead;
        Type(read, IDC_READ_BLOCKS, "8");
        Click(read, IDC_READ_RETRY);
        Click(read, IDC_READ_SET_SPEED);
        Ctrl<QComboBox>(read, IDC_READ_SPEED)->setCurrentIndex(8);
        Click(read, IDC_READ_START_DRIVE);
        Type(read, IDC_READ_WAIT, "10");
        Click(read, IDC_READ_DELETE_START);
        Click(read, IDC_READ_DELETE_END);
        Type(read, IDC_READ_THRESHOLD, "127");
        EXPECT_TRUE(sheet.SetActivePage(3));

        QWidget* play = &sheet.m_PagePlay;
        Type(play, IDC_PLAY_FIRST_BLOCKS, "1");
        Type(play, IDC_PLAY_LAST_BLOCKS, "7500");
        Click(play, IDC_PLAY_WHOLE_CD);
        return true;
    };
    EXPECT_EQ(run.Run(*s.view), QDialog::Accepted);

    const struct {
        const char* section;
        const char* value;
        QVariant expected;
    } stored[] = {
        {"Filename", "DefaultSaveName", "Disc"}, {"Filename", "String1", "one"},
        {"Filename", "String2", "two"}, {"Filename", "String3", "three"},
        {"Filename", "FilenameMode", 2}, {"File", "DefaultSavePath", folder.path() + "/"},
        {"File", "SafetyRequestWAVExist", 0}, {"File", "SafetyRequestMP3Exist", 0},
        {"File", "MP3Bitrate", 320}, {"File", "SaveMode", 3},
        {"Read", "SectorsPerRead", 8}, {"Read", "EnableRetryRead", 0},
        {"Read", "EnableSpeed", 1}, {"Read", "ReadingSpeed", 16},
        {"Read", "StartDrive", 1}, {"Read", "WaitToRecord", 10},
        {"Read", "DeleteNullSamplesStart", 0}, {"Read", "DeleteNullSamplesEnd", 0},
        {"Read", "DeleteNullSamplesThreshold", 127}, {"Read", "GetMCN", 0},
        {"Play", "FirstFrame", 1}, {"Play", "LastFrame", 7500}, {"Play", "AddWholeCDAsTrack", 1},
        {"Filename", "CompiledSaveName1", QVariant()},   // only the compile dialog writes it
    };
    for (const auto& e : stored)
        EXPECT_EQ(Stored(e.section, e.value).toString(), e.expected.toString()) << e.section << "/" << e.value;

    // The view: the retry flag and the play settings at once.
    EXPECT_EQ(s.view->m_RetryRead, 0);
    EXPECT_EQ(s.view->m_FirstFrame, 1);
    EXPECT_EQ(s.view->m_LastFrame, 7500);
    EXPECT_EQ(Ctrl<QAbstractButton>(s.view.get(), IDC_BUTTON_PLAY_END)->text(), "F8 Play last 100.00 s");

    // The next run of the program reads the same.
    s.Restart();
    EXPECT_EQ(s.view->m_RetryRead, 0);
    EXPECT_EQ(s.view->m_FirstFrame, 1);
    EXPECT_EQ(settings::DeleteNullSamplesStart.Read(), 0);
}

TEST(OptionsSheet, CancelLeavesProfileAndViewAlone)
{
    StartedView s;
    s.Start();
    const QByteArray before = ProfileBytes();
    s.view->m_RetryRead = 1;

    OptionsRun run;
    run.fill = [](CProperty& sheet) {
        Type(&sheet.m_PageFilename, IDC_NAME_DEFAULT, "Changed");
        sheet.SetActivePage(1);
        Click(&sheet.m_PageSave, IDC_SAVE_MODE_MP3);
        sheet.SetActivePage(2);
        Click(&sheet.m_PageRead, IDC_READ_RETRY);
        Type(&sheet.m_PageRead, IDC_READ_BLOCKS, "1");
        sheet.SetActivePage(3);
        Type(&sheet.m_PagePlay, IDC_PLAY_FIRST_BLOCKS, "75");
        return false;
    };
    EXPECT_EQ(run.Run(*s.view), QDialog::Rejected);
    EXPECT_EQ(ProfileBytes(), before);
    EXPECT_EQ(s.view->m_RetryRead, 1);
    EXPECT_EQ(s.view->m_FirstFrame, 750);
    EXPECT_TRUE(s.boxes.Boxes().empty());
}

TEST(OptionsSheet, ValuesOutOfRangeAreRefusedAndNothingIsStored)
{
    QTemporaryDir existing;
    const QString longPath = "/" + QString(150, 'p');
    const struct {
        int page;
        int id;
        QString typed;
        QString message;
    } cases[] = {
        {2, IDC_READ_BLOCKS, "28", "Please enter an integer between 1 and 27."},
        {2, IDC_READ_BLOCKS, "0", "Please enter an integer between 1 and 27."},
        {2, IDC_READ_BLOCKS, "many", "Please enter an integer."},
        {2, IDC_READ_WAIT, "11", "Please enter an integer between 1 and 10."},
        {2, IDC_READ_THRESHOLD, "128", "Please enter an integer between 0 and 127."},
        {2, IDC_READ_THRESHOLD, "-1", "Please enter an integer between 0 and 127."},
        {3, IDC_PLAY_FIRST_BLOCKS, "7501", "Please enter an integer between 1 and 7500."},
        {3, IDC_PLAY_LAST_BLOCKS, "0", "Please enter an integer between 1 and 7500."},
        {1, IDC_SAVE_PATH, longPath, "Please enter no more than 150 characters."},
        {1, IDC_SAVE_PATH, existing.path() + "/missing", "The folder \"" + existing.path() + "/missing\" does not exist."},
        {1, IDC_SAVE_PATH, "/proc", "KALVO can't write files into the folder \"/proc\"."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        StartedView s;
        s.Start();
        const QByteArray before = ProfileBytes();
        OptionsRun run;
        run.fill = [&](CProperty& sheet) {
            sheet.show();
            sheet.SetActivePage(c.page);
            QWidget* page = sheet.GetPage(c.page);
            if (c.id == IDC_READ_WAIT)
                Click(page, IDC_READ_START_DRIVE);   // the edit is disabled without it
            Type(page, c.id, c.typed);
            // Neither another page nor OK is taken while the value is refused.
            EXPECT_FALSE(sheet.SetActivePage(0));
            EXPECT_EQ(sheet.GetActiveIndex(), c.page);
            sheet.OnOK();
            EXPECT_NE(sheet.result(), QDialog::Accepted);
            EXPECT_EQ(sheet.focusWidget(), GetDlgItem(page, c.id));
            return false;
        };
        EXPECT_EQ(run.Run(*s.view), QDialog::Rejected);
        ASSERT_EQ(s.boxes.Boxes().size(), 2u);
        for (const auto& box : s.boxes.Boxes()) {
            EXPECT_EQ(box.text, c.message);
            EXPECT_EQ(box.caption, "KALVO");
        }
        EXPECT_EQ(ProfileBytes(), before);
    }
}

TEST(OptionsSheet, ReadPageEnablesSpeedListAndWaitWithTheirBoxes)
{
    StartedView s;
    s.Start();
    OptionsRun run;
    run.fill = [](CProperty& sheet) {
        QWidget* read = &sheet.m_PageRead;
        auto* list = Ctrl<QComboBox>(read, IDC_READ_SPEED);
        auto* wait = Ctrl<QLineEdit>(read, IDC_READ_WAIT);
        auto* waitSpin = Ctrl<CSpinButton>(read, IDC_READ_WAIT_SPIN);
        EXPECT_FALSE(list->isEnabled());
        EXPECT_FALSE(wait->isEnabled());
        EXPECT_TRUE(waitSpin->isEnabled());
        Click(read, IDC_READ_SET_SPEED);
        EXPECT_TRUE(list->isEnabled());
        Click(read, IDC_READ_START_DRIVE);
        EXPECT_TRUE(wait->isEnabled());
        Click(read, IDC_READ_SET_SPEED);
        EXPECT_FALSE(list->isEnabled());

        // The spins step their edits inside the ranges.
        auto* blocksSpin = Ctrl<CSpinButton>(read, IDC_READ_BLOCKS_SPIN);
        blocksSpin->Step(+1);
        EXPECT_EQ(Text(read, IDC_READ_BLOCKS), "27");
        blocksSpin->Step(-1);
        EXPECT_EQ(Text(read, IDC_READ_BLOCKS), "26");
        Type(read, IDC_READ_THRESHOLD, "0");
        Ctrl<CSpinButton>(read, IDC_READ_THRESHOLD_SPIN)->Step(-1);
        EXPECT_EQ(Text(read, IDC_READ_THRESHOLD), "0");

        list->setCurrentIndex(3);
        EXPECT_EQ(sheet.m_PageRead.m_Speed, 4);
        list->setCurrentIndex(0);
        EXPECT_EQ(sheet.m_PageRead.m_Speed, 255);
        list->setCurrentIndex(5);
        return true;
    };
    EXPECT_EQ(run.Run(*s.view), QDialog::Accepted);
    EXPECT_EQ(Stored("Read", "ReadingSpeed").toInt(), 8);
    EXPECT_EQ(Stored("Read", "EnableSpeed").toInt(), 0);
    EXPECT_EQ(Stored("Read", "StartDrive").toInt(), 1);
    EXPECT_EQ(Stored("Read", "SectorsPerRead").toInt(), 26);
}

TEST(OptionsSheet, BrowserStartsAtThePathAndItsChoiceIsStoredWithASeparator)
{
    StartedView s;
    s.Start();
    QTemporaryDir start, chosen;
    settings::DefaultSavePath.Write(start.path() + "/");

    OptionsRun run;
    QStringList seen;
    run.browse = [&](QFileDialog& dlg) {
        seen << dlg.windowTitle() << dlg.directory().absolutePath();
        EXPECT_EQ(dlg.fileMode(), QFileDialog::Directory);
        return seen.size() == 2 ? chosen.path() : QString();
    };
    run.fill = [&](CProperty& sheet) {
        QWidget* save = &sheet.m_PageSave;
        Click(save, IDC_SAVE_BROWSE);
        EXPECT_EQ(Text(save, IDC_SAVE_PATH), chosen.path());
        Click(save, IDC_SAVE_BROWSE);   // cancelled: the path stays
        EXPECT_EQ(Text(save, IDC_SAVE_PATH), chosen.path());
        return true;
    };
    EXPECT_EQ(run.Run(*s.view), QDialog::Accepted);
    ASSERT_EQ(seen.size(), 4);
    EXPECT_EQ(seen[0], "Select a Directory");
    EXPECT_EQ(seen[1], start.path());
    EXPECT_EQ(seen[3], chosen.path());
    EXPECT_EQ(Stored("File", "DefaultSavePath").toString(), chosen.path() + "/");
}

// The loader of the fixture, except that the encoder library is missing.
class NoEncoderLoader : public platform::LibraryLoader {
public:
    explicit NoEncoderLoader(platform::LibraryLoader& inner) : m_inner(inner) {}
    platform::HMODULE Load(const std::string& name) override
    {
        return name.find("BLADEENC") != std::string::npos || name.find("bladeenc") != std::string::npos
                   ? nullptr
                   : m_inner.Load(name);
    }
    void* GetProc(platform::HMODULE m, const std::string& s) override { return m_inner.GetProc(m, s); }
    bool Free(platform::HMODULE m) override { return m_inner.Free(m); }
    std::string LastError() override { return "not found"; }

private:
    platform::LibraryLoader& m_inner;
};

TEST(OptionsSheet, MissingEncoderStoresSaveAsWavAfterItsMessage)
{
    // The loader outlives the view: closing the document frees its library
    // through it.
    std::unique_ptr<NoEncoderLoader> loader;
    StartedView s;
    loader = std::make_unique<NoEncoderLoader>(s.layer);
    s.loader = std::make_unique<platform::ScopedLibraryLoader>(*loader);
    s.Start();
    settings::MP3Bitrate.Write(100);   // in no entry of the list: stored as 128

    OptionsRun run;
    run.fill = [](CProperty& sheet) {
        EXPECT_EQ(Ctrl<QComboBox>(&sheet.m_PageSave, IDC_SAVE_BITRATE)->currentIndex(), -1);
        Click(&sheet.m_PageSave, IDC_SAVE_MODE_MP3);
        return true;
    };
    EXPECT_EQ(run.Run(*s.view), QDialog::Accepted);
    ASSERT_EQ(s.boxes.Boxes().size(), 1u);
    EXPECT_TRUE(s.boxes.Boxes()[0].text.contains("BLADEENC.DLL")) << s.boxes.Boxes()[0].text.toStdString();
    EXPECT_EQ(Stored("File", "SaveMode").toInt(), 0);
    EXPECT_EQ(Stored("File", "MP3Bitrate").toInt(), 128);
}

} // namespace

TEST(OptionsSheet, ReadMethodAndTheSelectedDrivesOffset)
{
    StartedView s;
    s.Start();
    settings::CdRomHAN.Write(1);
    settings::CdRomTargetN.Write(0);
    settings::CdRomLUN.Write(0);
    const QString section = DriveSection(1, 0, 0);
    settings::DriveReadOffset.Write(section, 667);
    settings::ReadMethod.Write(1);
    OptionsRun run;
    run.fill = [](CProperty& sheet) {
        QWidget* read = &sheet.m_PageRead;
        EXPECT_EQ(Ctrl<QComboBox>(read, IDC_READ_METHOD)->currentIndex(), 1);
        EXPECT_EQ(Text(read, IDC_READ_OFFSET), "667");
        sheet.show();
        sheet.SetActivePage(2);
        Type(read, IDC_READ_OFFSET, "5881");
        EXPECT_FALSE(sheet.SetActivePage(0));   // refused
        Type(read, IDC_READ_OFFSET, "-1164");
        Ctrl<QComboBox>(read, IDC_READ_METHOD)->setCurrentIndex(2);
        return true;
    };
    EXPECT_EQ(run.Run(*s.view), QDialog::Accepted);
    ASSERT_EQ(s.boxes.Boxes().size(), 1u);   // the refusal
    EXPECT_EQ(s.boxes.Boxes().at(0).text, "Please enter an integer between -5880 and 5880.");
    EXPECT_EQ(settings::DriveReadOffset.Read(section), -1164);
    EXPECT_EQ(settings::ReadMethod.Read(), 2);

    // without a selected drive there is no offset to show
    settings::CdRomHAN.Write(255);
    OptionsRun none;
    none.fill = [](CProperty& sheet) {
        EXPECT_FALSE(Ctrl<QLineEdit>(&sheet.m_PageRead, IDC_READ_OFFSET)->isEnabled());
        return true;
    };
    EXPECT_EQ(none.Run(*s.view), QDialog::Accepted);
    EXPECT_EQ(settings::DriveReadOffset.Read(section), -1164);
}
