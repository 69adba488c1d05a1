// Two KALVO processes writing the same settings file at once: every key of
// both is there afterwards.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "common/TempProfile.h"
#include "platform/PrivateProfile.h"
#include "platform/Paths.h"
#include "settings/Profile.h"

namespace {

constexpr int kKeys = 200;

// Runs write(process, key) for kKeys keys in each of two processes at once.
void InTwoProcesses(const std::function<bool(int, int)>& write)
{
    pid_t children[2];
    for (int p = 0; p < 2; ++p) {
        children[p] = ::fork();
        ASSERT_GE(children[p], 0);
        if (children[p] == 0) {
            int failed = 0;
            for (int k = 0; k < kKeys; ++k)
                failed += write(p, k) ? 0 : 1;
            ::_exit(failed == 0 ? 0 : 1);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
}

TEST(ConcurrentWriters, NoKeyOfEitherProcessIsLost)
{
    TempProfile profile;
    struct Case {
        const char* name;
        std::function<bool(int, int)> write;
        std::function<QString(int, int)> read;
    };
    const QString ini = platform::CdPlayerIniPath();
    const Case cases[] = {
        {"cdplayer.ini",
         [&](int p, int k) { return platform::WritePrivateProfileString(QString("Disc%1").arg(p), QString("Key%1").arg(k), QString("v%1-%2").arg(p).arg(k), ini); },
         [&](int p, int k) { return platform::GetPrivateProfileString(QString("Disc%1").arg(p), QString("Key%1").arg(k), "", 64, ini); }},
        {"the profile",
         [](int p, int k) { return CProfile().WriteProfileString(QString("Writer%1").arg(p), QString("Key%1").arg(k), QString("v%1-%2").arg(p).arg(k)); },
         [](int p, int k) { return CProfile().GetProfileString(QString("Writer%1").arg(p), QString("Key%1").arg(k)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InTwoProcesses(c.write);
        int missing = 0;
        for (int p = 0; p < 2; ++p)
            for (int k = 0; k < kKeys; ++k)
                missing += c.read(p, k) == QString("v%1-%2").arg(p).arg(k) ? 0 : 1;
        EXPECT_EQ(missing, 0);
    }
}

} // namespace
