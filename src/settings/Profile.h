#pragma once
// The application's profile operations: integers and strings by section and
// value name, stored in ~/.config/BRELLWICK/KALVO.conf. Nothing is cached:
// every read opens the profile, every write is synced before it returns.
// A section with a backslash ("CD-ROM\010300") is a nested group.
#include <QString>

class CProfile {
public:
    virtual ~CProfile() = default;
    // Absent, unreadable or not a number: def. Stored as an unsigned 32-bit
    // value and returned as int.
    virtual int GetProfileInt(const QString& section, const QString& entry, int def) const;
    virtual bool WriteProfileInt(const QString& section, const QString& entry, int value);
    virtual QString GetProfileString(const QString& section, const QString& entry, const QString& def = QString()) const;
    virtual bool WriteProfileString(const QString& section, const QString& entry, const QString& value);

    static QString ProfilePath(); // the settings file
};

// The process's profile (the application object's, once it exists).
CProfile& AppProfile();
void SetAppProfile(CProfile* profile); // nullptr restores the default
