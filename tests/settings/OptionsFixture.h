#pragma once
// A started view and the Options sheet run through the dialog hook: the
// test fills the sheet and presses a button; the folder browser and boxes
// are answered from the test.
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QSettings>
#include <functional>

#include "platform/Dialogs.h"
#include "resources/DlgItem.h"
#include "settings/Profile.h"
#include "app/OptionsCommand.h"
#include "settings/Property.h"
#include "view/ViewFixture.h"

// The stored value as the profile file holds it (an invalid QVariant when absent).
inline QVariant Stored(const char* section, const char* value)
{
    QSettings file(CProfile::ProfilePath(), QSettings::IniFormat);
    return file.value(QString("%1/%2").arg(section, value));
}

inline QByteArray ProfileBytes()
{
    QFile f(CProfile::ProfilePath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

template <class T>
T* Ctrl(QWidget* page, int id)
{
    T* w = GetDlgItemAs<T>(page, id);
    EXPECT_NE(w, nullptr) << "control " << id;
    return w;
}

struct OptionsRun {
    // Fills the sheet; returns the button to press: true OK, false Cancel.
    std::function<bool(CProperty&)> fill;
    // Answers the folder browser: the folder to choose, empty to cancel.
    std::function<QString(QFileDialog&)> browse;
    int sheets = 0;
    bool okRefused = false;

    int Run(CKalvoView& view)
    {
        platform::ScopedModalHook hook([this](QDialog& dlg) {
            if (auto* fd = qobject_cast<QFileDialog*>(&dlg)) {
                const QString folder = browse ? browse(*fd) : QString();
                if (folder.isEmpty())
                    return int(QDialog::Rejected);
                fd->selectFile(folder);
                return int(QDialog::Accepted);
            }
            auto* sheet = qobject_cast<CProperty*>(&dlg);
            EXPECT_NE(sheet, nullptr);
            if (!sheet)
                return int(QDialog::Rejected);
            ++sheets;
            if (fill && !fill(*sheet))
                return int(QDialog::Rejected);
            sheet->OnOK();
            okRefused = sheet->result() != QDialog::Accepted;
            return sheet->result();
        });
        return OnOptions(view);
    }
};
