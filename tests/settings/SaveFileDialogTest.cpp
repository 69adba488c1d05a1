// The "KALVO: Save file" dialog: the save options start from the profile,
// the radio buttons switch the bit-rate list, the choices come back after
// OK and never reach the profile; the chosen path gets ".wav" and a path
// the dialog cannot give is a failure. With KALVO_SCREENSHOT_DIR set, its
// picture is saved there.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QThread>

#include "common/RecordedBoxes.h"
#include "common/TempProfile.h"
#include "platform/Dialogs.h"
#include "platform/MessageBox.h"
#include "resources/DlgItem.h"
#include "settings/SaveFileDialog.h"
#include "settings/SettingsTable.h"

namespace {

class SaveFileDialogTest : public ::testing::Test {
protected:
    std::unique_ptr<CSaveFileDialog> Make(const QString& name = "KALVO01")
    {
        return std::make_unique<CSaveFileDialog>(false, "*.wav", dir.filePath(name), OFN_HIDEREADONLY | OFN_PATHMUSTEXIST,
                                                 "Wave-file|*.wav|| ");
    }
    static QRadioButton* Radio(CSaveFileDialog& d, int id) { return GetDlgItemAs<QRadioButton>(&d, id); }
    static QComboBox* List(CSaveFileDialog& d) { return GetDlgItemAs<QComboBox>(&d, IDC_BITRATE_LIST); }
    static void Choose(CSaveFileDialog& d, const QString& rate)
    {
        QComboBox* list = List(d);
        const int i = list->findText(rate);
        list->setCurrentIndex(i);
        emit list->activated(i);
    }

    TempProfile profile;
    QTemporaryDir dir;
    RecordedBoxes boxes;
};

TEST_F(SaveFileDialogTest, OpensFromTheProfileWithTheListInOrder)
{
    auto d = Make();
    EXPECT_EQ(d->windowTitle(), "KALVO: Save file");
    EXPECT_FALSE(d->windowIcon().isNull());
    EXPECT_TRUE(d->testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_EQ(d->nameFilters(), QStringList{"Wave-file (*.wav)"});
    EXPECT_EQ(d->directory().absolutePath(), dir.path());
    EXPECT_EQ(d->selectedFiles().value(0), dir.filePath("KALVO01"));

    const struct { int id; const char* text; } radios[] = {
        {IDC_RADIO_SAVE_WAV, "Save as WAV"},
        {IDC_RADIO_SAVE_MP3, "Save as MP3"},
        {IDC_RADIO_SAVE_WAV_MP3, "Save as WAV, then encode MP3"},
        {IDC_RADIO_SAVE_WAV_MP3_DELETE, "Save as WAV, then encode MP3, then delete WAV"},
        {IDC_RADIO_SAVE_FLAC, "Save as FLAC"},
    };
    for (const auto& r : radios) {
        ASSERT_NE(Radio(*d, r.id), nullptr) << r.id;
        EXPECT_EQ(Radio(*d, r.id)->text(), r.text);
    }
    EXPECT_EQ(GetDlgItemAs<QGroupBox>(d.get(), IDC_SAVE_OPTIONS_GROUP)->title(), "Save Options");
    EXPECT_EQ(GetDlgItemAs<QLabel>(d.get(), IDC_BITRATE_LABEL)->text(), "Bitrate (kBit/sec)");
    QStringList items;
    for (int i = 0; i < List(*d)->count(); ++i)
        items << List(*d)->itemText(i);
    EXPECT_EQ(items, (QStringList{"64", "80", "96", "112", "128", "160", "192", "224", "256", "320"}));

    // Defaults: WAV with the list off, 128 selected.
    EXPECT_TRUE(Radio(*d, IDC_RADIO_SAVE_WAV)->isChecked());
    EXPECT_FALSE(List(*d)->isEnabled());
    EXPECT_EQ(List(*d)->currentText(), "128");
    EXPECT_EQ(d->m_nSaveMode, 0);
    EXPECT_EQ(d->m_strBitrate, "128");
}

TEST_F(SaveFileDialogTest, StoredValuesChoicesAndTheUntouchedProfile)
{
    struct Case {
        int storedMode, storedRate;
        int radio;           // button shown checked
        bool listEnabled;
        int selected;        // index in the list, -1 none
    };
    const Case cases[] = {
        {0, 160, IDC_RADIO_SAVE_WAV, false, 5},
        {1, 160, IDC_RADIO_SAVE_MP3, true, 5},
        {2, 320, IDC_RADIO_SAVE_WAV_MP3, true, 9},
        {3, 100, IDC_RADIO_SAVE_WAV_MP3_DELETE, true, -1},   // not in the list: nothing selected
        {4, 160, IDC_RADIO_SAVE_FLAC, false, 5},             // FLAC takes no bit rate
        {9, 64, IDC_RADIO_SAVE_WAV, false, 0},               // a mode the program does not know: WAV
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.storedMode * 1000 + c.storedRate);
        settings::SaveMode.Write(c.storedMode);
        settings::MP3Bitrate.Write(c.storedRate);
        auto d = Make();
        EXPECT_TRUE(Radio(*d, c.radio)->isChecked());
        EXPECT_EQ(List(*d)->isEnabled(), c.listEnabled);
        EXPECT_EQ(List(*d)->currentIndex(), c.selected);
        EXPECT_EQ(d->m_strBitrate, QString::number(c.storedRate));
    }

    // "Save as MP3" switches the list on, "Save as WAV" off again; 192 is taken.
    settings::SaveMode.Write(0);
    settings::MP3Bitrate.Write(160);
    auto d = Make();
    platform::ScopedModalHook hook([&](QDialog&) {
        Radio(*d, IDC_RADIO_SAVE_MP3)->click();
        EXPECT_TRUE(List(*d)->isEnabled());
        Choose(*d, "192");
        Radio(*d, IDC_RADIO_SAVE_WAV)->click();
        EXPECT_FALSE(List(*d)->isEnabled());
        Radio(*d, IDC_RADIO_SAVE_WAV_MP3)->click();
        return int(QDialog::Accepted);
    });
    ASSERT_EQ(d->DoModal(), platform::IDOK);
    EXPECT_EQ(d->m_nSaveMode, 2);
    EXPECT_EQ(d->m_strBitrate, "192");
    EXPECT_EQ(d->GetPathName(), dir.filePath("KALVO01.wav"));
    // Nothing was written back: the next dialog starts from the stored values.
    EXPECT_EQ(settings::SaveMode.Read(), 0);
    EXPECT_EQ(settings::MP3Bitrate.Read(), 160);
    auto next = Make();
    EXPECT_TRUE(Radio(*next, IDC_RADIO_SAVE_WAV)->isChecked());
    EXPECT_EQ(next->m_strBitrate, "160");
}

TEST_F(SaveFileDialogTest, ChosenPathsAndFailures)
{
    const QString longName = QString(300, QChar(0x00E9));   // 600 bytes in UTF-8
    struct Case {
        int hookResult;
        QString typed;        // empty: keep the proposal
        int answer;
        QString path;
    };
    const Case cases[] = {
        {QDialog::Accepted, {}, platform::IDOK, dir.filePath("KALVO01.wav")},
        {QDialog::Accepted, dir.filePath("Mine.WAV"), platform::IDOK, dir.filePath("Mine.WAV")},
        {QDialog::Accepted, dir.filePath("Vol. 2"), platform::IDOK, dir.filePath("Vol. 2.wav")},
        {QDialog::Rejected, {}, platform::IDCANCEL, {}},
        {QDialog::Accepted, dir.filePath("missing/KALVO01"), kSaveDialogFailed, {}},
        {QDialog::Accepted, dir.filePath(longName), kSaveDialogFailed, {}},
        {7, {}, kSaveDialogFailed, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        auto d = Make();
        platform::ScopedModalHook hook([&](QDialog& dlg) {
            if (!c.typed.isEmpty())
                static_cast<QFileDialog&>(dlg).selectFile(c.typed);
            return c.hookResult;
        });
        EXPECT_EQ(d->DoModal(), c.answer);
        if (c.answer == platform::IDOK) {
            EXPECT_EQ(d->GetPathName(), c.path);
        }
    }

    // OK on a folder that does not exist keeps the dialog open with a message.
    auto d = Make();
    d->selectFile(dir.filePath("missing/KALVO01"));
    d->accept();
    EXPECT_EQ(d->result(), 0);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_TRUE(boxes.Boxes()[0].text.contains("The folder does not exist.")) << boxes.Boxes()[0].text.toStdString();
    d->selectFile(dir.filePath("KALVO02"));
    d->accept();
    EXPECT_EQ(d->result(), int(QDialog::Accepted));
}

// A name typed with its extension keeps it in the mode that writes such a
// file; other names get ".wav", after which the MP3 modes name their MP3.
TEST_F(SaveFileDialogTest, TypedExtensionsAndTheFilterFollowTheSaveMode)
{
    struct Case {
        int radio;
        const char* typed;
        const char* path;
    };
    const Case cases[] = {
        {IDC_RADIO_SAVE_MP3, "song.mp3", "song.mp3"},
        {IDC_RADIO_SAVE_MP3, "song.MP3", "song.MP3"},
        {IDC_RADIO_SAVE_MP3, "Vol. 2", "Vol. 2.wav"},   // its MP3 is "Vol. 2.mp3"
        {IDC_RADIO_SAVE_MP3, "song.wav", "song.wav"},   // its MP3 is song.mp3
        {IDC_RADIO_SAVE_WAV, "song.wav", "song.wav"},
        {IDC_RADIO_SAVE_WAV, "song.mp3", "song.wav"},
        {IDC_RADIO_SAVE_WAV, "Vol. 2", "Vol. 2.wav"},
        {IDC_RADIO_SAVE_WAV_MP3, "song.mp3", "song.wav"},
        {IDC_RADIO_SAVE_WAV_MP3_DELETE, "live.at.home", "live.at.home.wav"},
        {IDC_RADIO_SAVE_FLAC, "song.flac", "song.flac"},
        {IDC_RADIO_SAVE_WAV, "song.flac", "song.wav"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        auto d = Make();
        platform::ScopedModalHook hook([&](QDialog& dlg) {
            Radio(*d, c.radio)->click();
            static_cast<QFileDialog&>(dlg).selectFile(dir.filePath(c.typed));
            return int(QDialog::Accepted);
        });
        ASSERT_EQ(d->DoModal(), platform::IDOK);
        EXPECT_EQ(d->GetPathName(), dir.filePath(c.path));
    }

    // "Files of type" shows what the chosen mode writes.
    settings::SaveMode.Write(1);
    auto d = Make();
    EXPECT_EQ(d->nameFilters(), QStringList{"MP3-file (*.mp3)"});
    Radio(*d, IDC_RADIO_SAVE_WAV_MP3)->click();
    EXPECT_EQ(d->nameFilters(), QStringList{"Wave-file (*.wav)"});
    Radio(*d, IDC_RADIO_SAVE_MP3)->click();
    EXPECT_EQ(d->nameFilters(), QStringList{"MP3-file (*.mp3)"});
    Radio(*d, IDC_RADIO_SAVE_FLAC)->click();
    EXPECT_EQ(d->nameFilters(), QStringList{"FLAC-file (*.flac)"});
}

TEST_F(SaveFileDialogTest, Picture)
{
    settings::SaveMode.Write(1);
    settings::MP3Bitrate.Write(192);
    QDir(dir.path()).mkpath("Artist - Album");
    for (const char* name : {"01 Opening.wav", "02 The Second Song.wav", "03 Interlude.mp3"}) {
        QFile f(dir.filePath(QString("Artist - Album/") + name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, '\0'));
    }
    auto d = Make("Artist - Album/07 A Rather Long Title");
    d->resize(d->sizeHint().expandedTo(QSize(880, 520)));
    d->show();
    for (int i = 0; i < 20; ++i) {   // the folder's entries are read on a thread
        QApplication::processEvents();
        QThread::msleep(10);
    }
    for (QAbstractButton* b : d->findChildren<QRadioButton*>())
        EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
    for (QLabel* l : d->findChildren<QLabel*>())
        if (l->isVisible()) {
            EXPECT_GE(l->width(), l->sizeHint().width()) << l->text().toStdString();
        }
    const QImage image = d->grab().toImage();
    ASSERT_FALSE(image.isNull());
    const QByteArray out = qgetenv("KALVO_SCREENSHOT_DIR");
    if (!out.isEmpty()) {
        QDir().mkpath(QString::fromLocal8Bit(out));
        EXPECT_TRUE(image.save(QString::fromLocal8Bit(out) + "/save-file-dialog.png"));
    }
    d->hide();
}

} // namespace
