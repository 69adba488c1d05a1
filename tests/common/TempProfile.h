#pragma once
// Gives one test its own empty configuration folder (settings profile,
// cdplayer.ini, virtual-drives.ini) and cache folder, removed when the test
// ends.
#include <QString>
#include <QTemporaryDir>

class TempProfile {
public:
    TempProfile();
    ~TempProfile();
    QString ConfigDir() const;   // with a trailing '/'
    QString Path() const { return m_dir.path(); }
private:
    QTemporaryDir m_dir;
    QByteArray m_oldConfigHome;
    QByteArray m_oldCacheHome;
};
