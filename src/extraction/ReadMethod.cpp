#include "extraction/ReadMethod.h"

#include "extraction/ReadOffset.h"
#include "settings/SettingsTable.h"

#include <cstring>

namespace extraction {

namespace {

struct MethodName {
    ReadMethod method;
    const char* name;
    const char* title;
};
constexpr MethodName kMethods[] = {
    {ReadMethod::Burst, "burst", "Burst"},
    {ReadMethod::Secure, "secure", "Secure"},
    {ReadMethod::TestAndCopy, "test-and-copy", "Test and copy"},
};

} // namespace

const char* ReadMethodName(ReadMethod method) { return kMethods[size_t(method)].name; }
const char* ReadMethodTitle(ReadMethod method) { return kMethods[size_t(method)].title; }

bool ParseReadMethod(const char* name, ReadMethod* method)
{
    for (const MethodName& m : kMethods)
        if (std::strcmp(name, m.name) == 0)
            return *method = m.method, true;
    return false;
}

ReadOptions ReadOptions::FromProfile(const CdRomDevice& dev)
{
    ReadOptions o;
    const int stored = settings::ReadMethod.Read();
    o.Method = stored >= 0 && stored <= 2 ? static_cast<ReadMethod>(stored) : ReadMethod::Burst;
    bool valid = true;
    o.Offset = DriveReadOffset(dev, &valid);
    o.StoredOffsetBad = !valid;
    return o;
}

} // namespace extraction
