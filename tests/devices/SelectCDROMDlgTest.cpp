// The Select CD-ROM dialog against virtual drives: preselection, read-mode
// choices, what OK hands on, the start-up cases, and a picture of it.
#include <gtest/gtest.h>

#include <QComboBox>
#include <fstream>
#include <QCoreApplication>
#include <QAbstractButton>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include "FakeBus.h"
#include "VirtualBusFixture.h"
#include "app/KalvoDoc.h"
#include "app/MainFrame.h"
#include "aspi/Layer.h"
#include "aspi/virtual/Config.h"
#include "aspi/virtual/DiscImage.h"
#include "aspi/virtual/VirtualHost.h"
#include "common/RecordedBoxes.h"
#include "common/TempProfile.h"
#include "devices/ScanDlg.h"
#include "devices/SelectCDROMDlg.h"
#include "view/SelectCDROMCommand.h"
#include "devices/resource_devices.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/DriveMap.h"
#include "platform/Library.h"
#include "platform/MessageBox.h"
#include "platform/Registry.h"
#include "resources/DlgItem.h"
#include "resources/resource.h"
#include "settings/Profile.h"
#include "settings/SettingsTable.h"
#include "view/KalvoView.h"

namespace {

// The dialog as the program runs it over a document: its binding in, the
// choice of OK into the document, the frame and the view.
class DocSelectCDROMDlg : public CSelectCDROMDlg {
public:
    DocSelectCDROMDlg(CKalvoDoc* doc, QWidget* view, QWidget* parent = nullptr)
        : CSelectCDROMDlg(&doc->m_Aspi, doc->m_FirstSelection == 1,
                          [doc, view](const SelectCDROMChoice& c) { ApplySelectCDROMChoice(c, *doc, view); }, parent)
    {
    }
};

} // namespace

namespace {

// The document binds no layer here; the test routes requests itself.
class NoLibraries : public platform::LibraryLoader {
public:
    platform::HMODULE Load(const std::string&) override { return nullptr; }
    void* GetProc(platform::HMODULE, const std::string&) override { return nullptr; }
    bool Free(platform::HMODULE) override { return true; }
    std::string LastError() override { return "not loaded in tests"; }
};

std::unique_ptr<CKalvoDoc> MakeDoc()
{
    NoLibraries none;
    platform::SetLibraryLoader(&none);
    auto doc = std::make_unique<CKalvoDoc>();
    platform::SetLibraryLoader(nullptr);
    return doc;
}

class RecordingFrame : public CFrameServices {
public:
    void SetPaneText(int pane, const QString& text) override { panes[pane] = text; }
    void SetDeviceMenuEntries(const QStringList& e) override
    {
        entries = e;
        ++menuUpdates;
    }
    void OnUpdateFrameTitle() override {}
    QString panes[4];
    QStringList entries;
    int menuUpdates = 0;
};

class SelectCDROMDlgTest : public CVirtualBusFixture {
protected:
    SelectCDROMDlgTest()
    {
        doc = MakeDoc();
        doc->m_pFrame = &frame;
        readToc = new QPushButton("F2 Read TOC", &view);
        SetCtrlId(readToc, IDC_BUTTON_READ_TOC);
        readToc->setEnabled(false);
    }
    ~SelectCDROMDlgTest() override { UninstallHost(); } // before the document and the view go
    void Install()
    {
        InstallHost();
        doc->m_Aspi.m_SupportInfo = aspi::GetSupportInfo();
        doc->m_Aspi.m_Ready = 1;
    }
    void AddDrives(std::initializer_list<const char*> personalities)
    {
        for (const char* p : personalities)
            host.AddDrive(aspi::MakeDemoDisc(), aspi::PersonalityPreset(p));
        Install();
    }
    static void StoreSelected(const CdRomDevice& d)
    {
        settings::CdRomHAN.Write(d.m_HA);
        settings::CdRomTargetN.Write(d.m_Target);
        settings::CdRomLUN.Write(d.m_LUN);
        settings::CdRomVendorID.Write(d.m_VendorID);
        settings::CdRomProductID.Write(d.m_ProductID);
        settings::CdRomProductVer.Write(d.m_ProductVer);
    }
    template <class T>
    static T* Item(const QWidget& dlg, int id)
    {
        T* w = GetDlgItemAs<T>(&dlg, id);
        EXPECT_NE(w, nullptr) << id;
        return w;
    }

    RecordingFrame frame;
    std::unique_ptr<CKalvoDoc> doc;
    QWidget view;
    QPushButton* readToc;
};

} // namespace

TEST_F(SelectCDROMDlgTest, StoredDriveIsPreselected)
{
    AddDrives({"MMC", "TOSHIBA", "SONY"});
    {
        DocSelectCDROMDlg probe(doc.get(), &view);
        ASSERT_TRUE(probe.OnInitDialog());
        ASSERT_EQ(probe.m_CdRomCount, 3);
        EXPECT_EQ(probe.m_SelectedCDROM, 0); // nothing stored yet
        StoreSelected(probe.m_CdRoms[1]);
    }
    DocSelectCDROMDlg dlg(doc.get(), &view);
    ASSERT_TRUE(dlg.OnInitDialog());
    EXPECT_EQ(dlg.m_SelectedCDROM, 1);
    EXPECT_EQ(Item<QListWidget>(dlg, IDC_CDROM_LIST)->currentRow(), 1);
    EXPECT_EQ(dlg.m_bDeviceChanged, 0);
    EXPECT_EQ(Item<QComboBox>(dlg, IDC_READMODE_LIST)->currentText(), "ReadMode TOSHIBA");
    EXPECT_TRUE(Item<QRadioButton>(dlg, IDC_READMODE_AUTO)->isChecked());
    EXPECT_FALSE(Item<QComboBox>(dlg, IDC_READMODE_LIST)->isEnabled());

    // A stored drive whose identification differs is not preselected.
    settings::CdRomProductVer.Write("9.99");
    DocSelectCDROMDlg other(doc.get(), &view);
    ASSERT_TRUE(other.OnInitDialog());
    EXPECT_EQ(other.m_SelectedCDROM, 0);
}

TEST_F(SelectCDROMDlgTest, ReadModeListShowsTheTableInOrder)
{
    AddDrives({"MMC"});
    DocSelectCDROMDlg dlg(doc.get(), &view);
    ASSERT_TRUE(dlg.OnInitDialog());
    QComboBox* modes = Item<QComboBox>(dlg, IDC_READMODE_LIST);
    QStringList names;
    for (int i = 0; i < modes->count(); ++i)
        names << modes->itemText(i);
    EXPECT_EQ(names, (QStringList{"ReadMode NEC", "ReadMode SONY", "ReadMode TOSHIBA", "ReadMode PHILIPS",
                                  "ReadMode PHILIPS2", "ReadMode YAMAHA", "ReadMode ATAPI", "ReadMode MMC"}));
    EXPECT_EQ(modes->currentText(), "ReadMode MMC");
    EXPECT_EQ(dlg.windowTitle(), "KALVO: Select CD-ROM device");
}

TEST_F(SelectCDROMDlgTest, AutomaticSonyStoresTheEntryValuesOnlyForTheSelectedDrive)
{
    AddDrives({"SONY", "SONY"});
    DocSelectCDROMDlg dlg(doc.get(), &view);
    ASSERT_TRUE(dlg.OnInitDialog());
    ASSERT_EQ(dlg.m_CdRomCount, 2);
    EXPECT_EQ(dlg.m_CdRoms[0].m_ModeType, 1); // detection: SONY with the 10-byte mode commands
    dlg.OnOK();
    EXPECT_EQ(dlg.EndCode(), platform::IDOK);

    const QString selected = dlg.m_CdRoms[0].m_Section;
    const QString other = dlg.m_CdRoms[1].m_Section;
    EXPECT_EQ(settings::DriveModeType.Read(selected), 0); // the SONY entry's value
    EXPECT_EQ(settings::DriveModeType.Read(other), 1);
    for (const QString& s : {selected, other}) {
        EXPECT_EQ(settings::DriveCDRType.Read(s), 2);
        EXPECT_EQ(settings::DriveCDRTypeAutoDetect.Read(s), 1);
        EXPECT_EQ(settings::DriveChangeSS.Read(s), 0);
    }
    EXPECT_EQ(settings::DriveVendorID.ReadText(other), "SONY    ");
    EXPECT_EQ(doc->m_DeviceTable[1].m_ReadModeName, "ReadMode SONY");
    EXPECT_EQ(doc->m_SelectedDevice.m_ModeType, 0);
}

TEST_F(SelectCDROMDlgTest, OkHandsTheChoiceToDocumentProfileMenuAndStatusBar)
{
    AddDrives({"MMC", "TOSHIBA"});
    DocSelectCDROMDlg dlg(doc.get(), &view);
    ASSERT_TRUE(dlg.OnInitDialog());
    QListWidget* list = Item<QListWidget>(dlg, IDC_CDROM_LIST);
    list->setCurrentRow(1); // the user picks the TOSHIBA drive
    EXPECT_EQ(dlg.m_bDeviceChanged, 1);
    dlg.OnOK();

    EXPECT_EQ(frame.entries, (QStringList{"&1: (0, 0, 0) KALVO    VIRTUAL CD-ROM  ",
                                          "&2: (0, 1, 0) TOSHIBA  CD-ROM XM-6201TA"}));
    EXPECT_EQ(frame.panes[1], "TOSHIBA  CD-ROM XM-6201TA (0, 1, 0, ReadMode TOSHIBA)");
    EXPECT_TRUE(readToc->isEnabled());
    EXPECT_EQ(doc->m_FirstSelection, 0);
    EXPECT_EQ(doc->m_CDROMPresent, 1);
    EXPECT_EQ(doc->m_SelectedIndex, 1);
    EXPECT_EQ(doc->m_SelectedDevice.m_ProductID, "CD-ROM XM-6201TA");
    EXPECT_EQ(doc->m_SelectedDevice.m_DriveLetter, 'E');
    EXPECT_EQ(doc->m_DeviceTable[0].m_ReadModeName, "ReadMode MMC");
    EXPECT_EQ(doc->m_DeviceTable[1].m_CDRType, 3);
    EXPECT_EQ(settings::CdRomHAN.Read(), 0);
    EXPECT_EQ(settings::CdRomTargetN.Read(), 1);
    EXPECT_EQ(settings::CdRomLUN.Read(), 0);
    EXPECT_EQ(settings::CdRomVendorID.Read(), "TOSHIBA ");
    EXPECT_EQ(settings::CdRomProductVer.Read(), "1037");
}

TEST_F(SelectCDROMDlgTest, OkFillsTheDeviceMenuOfTheMainFrame)
{
    AddDrives({"MMC", "NEC"});
    CMainFrame mainFrame(*doc);
    ASSERT_EQ(mainFrame.OnCreate(), 0);
    doc->m_pFrame = &mainFrame;
    DocSelectCDROMDlg dlg(doc.get(), &view, &mainFrame);
    ASSERT_TRUE(dlg.OnInitDialog());
    dlg.OnOK();

    const QList<QAction*> items = mainFrame.Menu("&Device")->actions();
    ASSERT_EQ(items.size(), 6); // Reset, separator, Select, separator, the two drives
    EXPECT_EQ(items[2]->text(), "&Select CD-ROM");
    EXPECT_TRUE(items[3]->isSeparator());
    const QAction* first = items[4];
    const QAction* second = items[5];
    EXPECT_TRUE(first->isChecked());
    EXPECT_FALSE(second->isChecked());
    EXPECT_EQ(first->text(), "&1: (0, 0, 0) KALVO    VIRTUAL CD-ROM  ");
    EXPECT_EQ(first->data().toInt(), 32782);
    EXPECT_EQ(second->text(), "&2: (0, 1, 0) NEC      CD-ROM DRIVE:502");
    EXPECT_EQ(second->data().toInt(), 32783);
    EXPECT_EQ(mainFrame.PaneText(1), "KALVO    VIRTUAL CD-ROM   (0, 0, 0, ReadMode MMC)");

    // Opening it again replaces the entries instead of adding to them.
    DocSelectCDROMDlg again(doc.get(), &view, &mainFrame);
    ASSERT_TRUE(again.OnInitDialog());
    again.OnOK();
    EXPECT_EQ(mainFrame.Menu("&Device")->actions().size(), items.size());
    doc->m_pFrame = nullptr;
}

TEST_F(SelectCDROMDlgTest, ManualChoiceIsStoredAndComesBack)
{
    AddDrives({"MMC", "PHILIPS"});
    {
        DocSelectCDROMDlg dlg(doc.get(), &view);
        ASSERT_TRUE(dlg.OnInitDialog());
        Item<QListWidget>(dlg, IDC_CDROM_LIST)->setCurrentRow(1);
        EXPECT_EQ(Item<QComboBox>(dlg, IDC_READMODE_LIST)->currentText(), "ReadMode PHILIPS");
        Item<QRadioButton>(dlg, IDC_READMODE_MANUAL)->click();
        QComboBox* modes = Item<QComboBox>(dlg, IDC_READMODE_LIST);
        EXPECT_TRUE(modes->isEnabled());
        EXPECT_EQ(dlg.m_CdRoms[1].m_CDRTypeAutoDetect, 0);
        modes->setCurrentIndex(4); // PHILIPS2, as the user picks it
        dlg.OnSelchangeComboReadMode();
        EXPECT_EQ(dlg.m_CdRoms[1].m_CDRType, 6);
        EXPECT_EQ(dlg.m_CdRoms[1].m_ModeType, 1);
        dlg.OnOK();
        EXPECT_EQ(frame.panes[1], "PHILIPS  CDD2600          (0, 1, 0, ReadMode PHILIPS2)");
    }
    const QString section = DriveSection(0, 1, 0);
    EXPECT_EQ(settings::DriveCDRTypeAutoDetect.Read(section), 0);
    EXPECT_EQ(settings::DriveCDRType.Read(section), 6);

    DocSelectCDROMDlg again(doc.get(), &view);
    doc->m_FirstSelection = 1;
    ASSERT_TRUE(again.OnInitDialog());
    EXPECT_EQ(again.m_SelectedCDROM, 1);
    EXPECT_TRUE(Item<QRadioButton>(again, IDC_READMODE_MANUAL)->isChecked());
    EXPECT_TRUE(Item<QComboBox>(again, IDC_READMODE_LIST)->isEnabled());
    EXPECT_EQ(Item<QComboBox>(again, IDC_READMODE_LIST)->currentText(), "ReadMode PHILIPS2");

    // Back to automatic: detection runs again and the list follows it.
    Item<QRadioButton>(again, IDC_READMODE_AUTO)->click();
    EXPECT_FALSE(Item<QComboBox>(again, IDC_READMODE_LIST)->isEnabled());
    EXPECT_EQ(again.m_CdRoms[1].m_CDRType, 4);
    EXPECT_EQ(Item<QComboBox>(again, IDC_READMODE_LIST)->currentText(), "ReadMode PHILIPS");
}

TEST_F(SelectCDROMDlgTest, TestRecordButtonTriesTheChosenMode)
{
    AddDrives({"SONY"});
    DocSelectCDROMDlg dlg(doc.get(), &view);
    ASSERT_TRUE(dlg.OnInitDialog());
    Item<QPushButton>(dlg, IDC_TEST_RECORD)->click();
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Please insert a CD with an audio track as first track for device:\n"
                                     "SONY     CD-ROM CDU-76S   (0, 0, 0, ReadMode SONY)");
    EXPECT_EQ(boxes.Boxes()[1].caption, "KALVO: Test ReadCD successful");

    Item<QRadioButton>(dlg, IDC_READMODE_MANUAL)->click();
    Item<QComboBox>(dlg, IDC_READMODE_LIST)->setCurrentIndex(0); // NEC: D4h, which this drive refuses
    dlg.OnSelchangeComboReadMode();
    boxes.Clear();
    Item<QPushButton>(dlg, IDC_TEST_RECORD)->click();
    ASSERT_EQ(boxes.Boxes().size(), 3u);
    EXPECT_EQ(boxes.Boxes()[2].caption, "KALVO: Test ReadCD NOT successful");
    EXPECT_EQ(boxes.Boxes()[2].text, "Record not successful.\nPlease try another ReadMode.");
}

TEST_F(SelectCDROMDlgTest, NoCdRomLeavesOnlyOkAndCancel)
{
    Install();
    DocSelectCDROMDlg dlg(doc.get(), &view);
    ASSERT_TRUE(dlg.OnInitDialog());
    EXPECT_EQ(dlg.m_CDROMFound, 0);
    for (int id : {IDC_READMODE_AUTO, IDC_READMODE_MANUAL, IDC_CDROM_LIST, IDC_READMODE_LIST})
        EXPECT_FALSE(GetDlgItem(&dlg, id)->isEnabled()) << id;
    const QTreeWidget* tree = Item<QTreeWidget>(dlg, IDC_DEVICE_TREE);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "Host-Adapter: 1");
    EXPECT_EQ(tree->topLevelItem(1)->text(0), "Device: 0");
    dlg.OnOK();
    EXPECT_EQ(dlg.EndCode(), platform::IDOK);
    EXPECT_EQ(frame.menuUpdates, 1);
    EXPECT_TRUE(frame.entries.isEmpty());
    EXPECT_EQ(doc->m_FirstSelection, 1);
    EXPECT_EQ(doc->m_CDROMPresent, 0);
    EXPECT_FALSE(readToc->isEnabled());
}

TEST_F(SelectCDROMDlgTest, BodyShowsTheProgramIcon)
{
    Install();
    DocSelectCDROMDlg dlg(doc.get(), &view);
    ASSERT_TRUE(dlg.OnInitDialog());
    const QLabel* icon = Item<QLabel>(dlg, 120);
    ASSERT_NE(icon, nullptr);
    EXPECT_TRUE(icon->isVisibleTo(&dlg));
    QImage expected(":/icons/kalvo-48.png");
    ASSERT_FALSE(expected.isNull());
    expected = expected.scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                   .convertToFormat(QImage::Format_ARGB32);
    const QImage shown = icon->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(shown.size(), expected.size());
    // The program's picture, whatever the scaler's rounding.
    long difference = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb a = shown.pixel(x, y), b = expected.pixel(x, y);
            difference += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                          std::abs(qBlue(a) - qBlue(b)) + std::abs(qAlpha(a) - qAlpha(b));
        }
    EXPECT_LT(difference / (32 * 32 * 4), 8) << "mean difference per channel";
}

TEST_F(SelectCDROMDlgTest, LayerNotReadyEndsAtOnce)
{
    AddDrives({"MMC"});
    doc->m_Aspi.m_Ready = 0;
    int shown = 0;
    platform::ScopedModalHook hook([&](QDialog&) { return ++shown; });
    EXPECT_EQ(RunSelectCDROMDialog(*doc, &view, nullptr), -1);
    EXPECT_EQ(shown, 0);
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_EQ(frame.menuUpdates, 0);
    EXPECT_EQ(doc->m_FirstSelection, 1);
}

TEST_F(SelectCDROMDlgTest, StartupAcceptsTheStoredDriveSilently)
{
    AddDrives({"MMC", "YAMAHA"});
    CdRomDevice stored;
    {
        DocSelectCDROMDlg probe(doc.get(), &view);
        ASSERT_TRUE(probe.OnInitDialog());
        stored = probe.m_CdRoms[1];
    }
    const struct {
        const char* name;
        int showOnStartup;
        int firstSelection;
        bool storedPresent;
        bool silent;
    } cases[] = {
        {"silent", 0, 1, true, true},
        {"asked to show", 1, 1, true, false},
        {"not at start-up", 0, 0, true, false},
        {"stored drive gone", 0, 1, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        settings::ShowSelectCDROMOnStartup.Write(c.showOnStartup);
        CdRomDevice d = stored;
        if (!c.storedPresent)
            d.m_Target = 5;
        StoreSelected(d);
        doc->m_FirstSelection = c.firstSelection;
        int shown = 0;
        platform::ScopedModalHook hook([&](QDialog& dlg) {
            ++shown;
            static_cast<CSelectCDROMDlg&>(dlg).OnCancel();
            return dlg.result();
        });
        const int result = RunSelectCDROMDialog(*doc, &view, nullptr);
        EXPECT_EQ(shown, c.silent ? 0 : 1);
        EXPECT_EQ(result, c.silent ? platform::IDOK : platform::IDCANCEL);
        if (c.silent) {
            EXPECT_EQ(doc->m_SelectedIndex, 1);
            EXPECT_EQ(doc->m_FirstSelection, 0);
            EXPECT_EQ(frame.panes[1], "YAMAHA   CRW4416S         (0, 1, 0, ReadMode YAMAHA)");
        }
    }
}

TEST_F(SelectCDROMDlgTest, CancelAtStartupClosesTheProgramAndSavesThePlacement)
{
    AddDrives({"MMC"});
    CMainFrame mainFrame(*doc);
    ASSERT_EQ(mainFrame.OnCreate(), 0);
    doc->m_pFrame = &mainFrame;
    mainFrame.SetView(new CKalvoView);
    CMainFrame::SetSelectCDROMRunner([](CMainFrame& f, CKalvoDoc& d) {
        return RunSelectCDROMDialog(d, f.GetActiveView(), &f);
    });
    int shown = 0;
    platform::ScopedModalHook hook([&](QDialog& dlg) {
        ++shown;
        static_cast<CSelectCDROMDlg&>(dlg).OnCancel();
        return dlg.result();
    });
    mainFrame.ActivateFrame();
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(mainFrame.isVisible());
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(mainFrame.isVisible());
    EXPECT_EQ(settings::WindowWidth.Read(), mainFrame.width());
    EXPECT_NE(AppProfile().GetProfileInt("Window", "top", -12345), -12345);
    EXPECT_EQ(doc->m_FirstSelection, 1);
    CMainFrame::SetSelectCDROMRunner({});
    doc->m_pFrame = nullptr;
}

TEST_F(SelectCDROMDlgTest, DeviceMenuSelectCdRomOpensTheDialog)
{
    AddDrives({"MMC"});
    CMainFrame mainFrame(*doc);
    ASSERT_EQ(mainFrame.OnCreate(), 0);
    doc->m_pFrame = &mainFrame;
    CMainFrame::SetSelectCDROMRunner([](CMainFrame& f, CKalvoDoc& d) {
        return RunSelectCDROMDialog(d, f.GetActiveView(), &f);
    });
    platform::ScopedModalHook hook([&](QDialog& dlg) {
        static_cast<CSelectCDROMDlg&>(dlg).OnOK();
        return dlg.result();
    });
    EXPECT_TRUE(mainFrame.OnCommand(ID_DEVICE_SELECT_CDROM));
    EXPECT_EQ(doc->m_CDROMPresent, 1);
    EXPECT_EQ(mainFrame.PaneText(1), "KALVO    VIRTUAL CD-ROM   (0, 0, 0, ReadMode MMC)");
    CMainFrame::SetSelectCDROMRunner({});
    doc->m_pFrame = nullptr;
}

// A configuration with faults: each message of the layer stands under the
// drive or adapter it is about, the rest in an item of its own.
TEST_F(SelectCDROMDlgTest, LayerMessagesStandUnderTheirDrive)
{
    const std::string ini = aspi::VirtualDrivesIniPath();
    {
        std::ofstream out(ini, std::ios::binary);
        out << "Image=demo\n[Drive1]\nImage=demo\n[Drive2]\nImage=missing.cue\nColour=blue\n[Drive9]\ngarbage\n";
    }
    aspi::ClearMessages();
    aspi::InstallAdapters(aspi::BuildAdapters(nullptr, ini));
    g_SendASPI32Command = aspi::SendCommand;
    doc->m_Aspi.m_SupportInfo = aspi::GetSupportInfo();
    doc->m_Aspi.m_GetMessage = aspi::GetMessage;
    doc->m_Aspi.m_Ready = 1;
    {
        DocSelectCDROMDlg dlg(doc.get(), &view);
        ASSERT_TRUE(dlg.OnInitDialog());
        ASSERT_EQ(dlg.m_CdRomCount, 2);
        QTreeWidget* tree = Item<QTreeWidget>(dlg, IDC_DEVICE_TREE);
        auto lines = [](const QTreeWidgetItem* item) {
            QStringList texts;
            for (int i = 0; i < item->childCount(); ++i)
                if (item->child(i)->text(0).startsWith("Message: ") || !item->parent())
                    texts << item->child(i)->text(0);
            return texts;
        };
        const QString file = QString::fromStdString(ini);
        ASSERT_EQ(tree->topLevelItemCount(), 3);
        const QStringList second = lines(tree->topLevelItem(1)->child(1));
        ASSERT_EQ(second.size(), 2) << second.join('|').toStdString();
        EXPECT_EQ(second[0], "Message: " + file + ", [Drive2] Colour=blue: is not a known setting; ignored");
        EXPECT_TRUE(second[1].startsWith("Message: " + file + ", [Drive2] Image=missing.cue: cannot open "))
            << second[1].toStdString();
        EXPECT_TRUE(second[1].endsWith("missing.cue; the tray stays empty")) << second[1].toStdString();
        EXPECT_TRUE(lines(tree->topLevelItem(1)->child(0)).isEmpty()) << "nothing about the first drive";
        EXPECT_EQ(lines(tree->topLevelItem(0)->child(0)),
                  QStringList({"Message: " + file + ", line 7, [Drive9]: drives are [Drive1] to [Drive8]; ignored"}));
        EXPECT_EQ(tree->topLevelItem(2)->text(0), "Messages: 2");
        EXPECT_EQ(lines(tree->topLevelItem(2)),
                  QStringList({file + ", line 1: \"Image=demo\" comes before any [section]; ignored",
                               file + ", line 8: \"garbage\" is not KEY=VALUE; ignored"}));

        const QByteArray dir = qgetenv("KALVO_SCREENSHOT_DIR");
        const QString folder = dir.isEmpty() ? profile.Path() : QString::fromLocal8Bit(dir);
        QDir().mkpath(folder);
        dlg.resize(1100, 520);
        dlg.show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(dlg.grab().toImage().save(folder + "/select-cdrom-dialog-messages.png"));
        dlg.hide();
    }
    aspi::ResetConfiguration();
    aspi::ClearMessages();
}

// Pictures of both windows; KALVO_SCREENSHOT_DIR keeps them (else a
// temporary folder). Every control must lie inside its window.
TEST_F(SelectCDROMDlgTest, PicturesOfTheDialogAndTheScanWindow)
{
    AddDrives({"MMC", "TOSHIBA", "PHILIPS2"});
    const QByteArray dir = qgetenv("KALVO_SCREENSHOT_DIR");
    const QString folder = dir.isEmpty() ? profile.Path() : QString::fromLocal8Bit(dir);
    QDir().mkpath(folder);

    auto inside = [](const QWidget& window) {
        for (const QWidget* w : window.findChildren<QWidget*>()) {
            if (!w->isVisibleTo(&window) || w->isWindow())
                continue;
            const QRect r(w->mapTo(&window, QPoint(0, 0)), w->size());
            EXPECT_TRUE(window.rect().contains(r)) << w->metaObject()->className();
            if (auto* button = qobject_cast<const QAbstractButton*>(w)) {
                EXPECT_GE(w->width(), w->fontMetrics().horizontalAdvance(button->text().remove('&')))
                    << button->text().toStdString();
            }
        }
    };

    DocSelectCDROMDlg dlg(doc.get(), &view);
    ASSERT_TRUE(dlg.OnInitDialog());
    Item<QTreeWidget>(dlg, IDC_DEVICE_TREE)->topLevelItem(1)->child(1)->setExpanded(true);
    dlg.adjustSize();
    dlg.show();
    QCoreApplication::processEvents();
    inside(dlg);
    const QImage picture = dlg.grab().toImage();
    EXPECT_GT(picture.width(), 600);
    EXPECT_TRUE(picture.save(folder + "/select-cdrom-dialog.png"));
    dlg.hide();

    CScanDlg scan(nullptr);
    scan.SetStatusText("(HAN %i, SCSI-ID %i, LUN %i)", 0, 15, 7);
    EXPECT_EQ(scan.StatusText(), "(HAN 0, SCSI-ID 15, LUN 7)");
    EXPECT_EQ(scan.windowTitle(), "KALVO: Get SCSI information");
    inside(scan);
    EXPECT_TRUE(scan.grab().toImage().save(folder + "/scan-window.png"));
}

// The program as a new user starts it: the layer loaded by name, no
// configuration, so the embedded virtual drive with the demo disc.
TEST(SelectCDROMEmbeddedDefault, VirtualDriveIsFoundSelectedAndConfirmed)
{
    TempProfile profile;
    RecordedBoxes boxes;
    CKalvoDoc doc;
    ASSERT_EQ(doc.m_Aspi.m_Ready, 1) << "libwnaspi32.so beside the test";
    RecordingFrame frame;
    doc.m_pFrame = &frame;
    QWidget view;
    QStringList listed;
    platform::ScopedModalHook hook([&](QDialog& d) {
        auto& dlg = static_cast<CSelectCDROMDlg&>(d);
        QListWidget* list = GetDlgItemAs<QListWidget>(&dlg, IDC_CDROM_LIST);
        for (int i = 0; i < list->count(); ++i)
            listed << list->item(i)->text();
        EXPECT_EQ(list->currentRow(), 0); // nothing stored: the first drive
        dlg.OnOK();
        return dlg.result();
    });
    EXPECT_EQ(RunSelectCDROMDialog(doc, &view, nullptr), platform::IDOK);
    ASSERT_FALSE(listed.isEmpty());
    // The virtual drive names its image.
    EXPECT_TRUE(listed.back().endsWith("): KALVO    VIRTUAL CD-ROM   1.0  - built-in demo disc"))
        << listed.back().toStdString();
    EXPECT_EQ(doc.m_CDROMPresent, 1);
    EXPECT_EQ(doc.m_DeviceTable[listed.size() - 1].m_DriveLetter, char('D' + listed.size() - 1));
    if (listed.size() == 1) { // no real drive on this machine: the virtual one is the choice
        EXPECT_EQ(doc.m_SelectedDevice.m_VendorID, "KALVO   ");
        EXPECT_EQ(doc.m_SelectedDevice.m_ReadModeName, "ReadMode MMC");
        EXPECT_EQ(doc.m_SelectedDevice.m_DriveLetter, 'D');
    }
    EXPECT_TRUE(boxes.Boxes().empty());
    doc.m_pFrame = nullptr;
    platform::GetDriveMap().Clear();
    platform::SetRegistry(nullptr);
}

// Virtual drives look alike: each line ends with what the drive holds, its
// tip and the device tree give a sheet's whole path.
TEST(SelectCDROMEmbeddedDefault, EachVirtualDriveNamesItsImage)
{
    TempProfile profile;
    RecordedBoxes boxes;
    QTemporaryDir dir;
    const QString cue = dir.filePath("concert.cue");
    std::string error;
    ASSERT_EQ(aspi::WriteCueSheet(*aspi::MakeGeneratedDisc(2, 75), cue.toStdString(), &error), 0) << error;
    {
        std::ofstream out(aspi::VirtualDrivesIniPath(), std::ios::binary);
        out << "[Drive1]\nImage=" << cue.toStdString() << "\n[Drive2]\nImage=generated:12:60\n";
    }
    CKalvoDoc doc;
    ASSERT_EQ(doc.m_Aspi.m_Ready, 1) << "libwnaspi32.so beside the test";
    RecordingFrame frame;
    doc.m_pFrame = &frame;
    QWidget view;
    QStringList lines, tips, treeImages;
    platform::ScopedModalHook hook([&](QDialog& d) {
        auto& dlg = static_cast<CSelectCDROMDlg&>(d);
        QListWidget* list = GetDlgItemAs<QListWidget>(&dlg, IDC_CDROM_LIST);
        for (int i = 0; i < list->count(); ++i) {
            lines << list->item(i)->text();
            tips << list->item(i)->toolTip();
        }
        QTreeWidget* tree = GetDlgItemAs<QTreeWidget>(&dlg, IDC_DEVICE_TREE);
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if ((*it)->text(0).startsWith("Disc image: "))
                treeImages << (*it)->text(0);
        dlg.OnCancel();
        return dlg.result();
    });
    RunSelectCDROMDialog(doc, &view, nullptr);
    const int n = static_cast<int>(lines.size());
    ASSERT_GE(n, 2);
    EXPECT_TRUE(lines[n - 2].endsWith("1.0  - concert.cue")) << lines[n - 2].toStdString();
    EXPECT_EQ(tips[n - 2], lines[n - 2] + "\n" + cue);
    EXPECT_TRUE(lines[n - 1].endsWith("1.0  - generated:12:60")) << lines[n - 1].toStdString();
    EXPECT_EQ(tips[n - 1], lines[n - 1]);
    EXPECT_EQ(treeImages.mid(treeImages.size() - 2), QStringList({"Disc image: " + cue, "Disc image: generated:12:60"}));
    doc.m_pFrame = nullptr;
    platform::GetDriveMap().Clear();
}

// With no CD-ROM on the bus, Test Record must not send mode or read commands
// to whatever sits at the empty record's address (here a disk).
TEST_F(SelectCDROMDlgTest, TestRecordWithoutCdRomSendsNothing)
{
    FakeBus bus;
    bus.adapters.push_back({});
    bus.devices.push_back(Disk(0, 0, 0));
    doc->m_Aspi.m_SupportInfo = (SS_COMP << 8) | 1;
    doc->m_Aspi.m_Ready = 1;
    DocSelectCDROMDlg dlg(doc.get(), &view);
    ASSERT_TRUE(dlg.OnInitDialog());
    EXPECT_EQ(dlg.m_DeviceCount, 1);
    const size_t requests = bus.log.size();
    Item<QPushButton>(dlg, IDC_TEST_RECORD)->click();
    EXPECT_EQ(bus.log.size(), requests);
    EXPECT_TRUE(boxes.Boxes().empty());
}
