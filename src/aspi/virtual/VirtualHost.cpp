#include "aspi/virtual/VirtualHost.h"

#include "aspi/linux/SgAdapter.h"
#include "aspi/virtual/VirtualAdapter.h"

namespace aspi {

struct CVirtualHost::Impl {
    std::vector<AdapterPtr> m_Real;
    std::vector<std::shared_ptr<CVirtualAdapter>> m_Virtual;
};

CVirtualHost::CVirtualHost() : m_impl(std::make_unique<Impl>())
{
    m_impl->m_Virtual.push_back(std::make_shared<CVirtualAdapter>("VIRTUAL"));
}

CVirtualHost::~CVirtualHost() = default;

int CVirtualHost::AddAdapter(const std::string& identifier, uint8_t maxTargets, uint16_t alignmentMask,
                             uint32_t maxTransfer)
{
    m_impl->m_Virtual.push_back(std::make_shared<CVirtualAdapter>(identifier));
    m_impl->m_Virtual.back()->SetLimits(maxTargets, alignmentMask, maxTransfer);
    return static_cast<int>(m_impl->m_Virtual.size() - 1);
}

void CVirtualHost::AddLinuxAdapters(std::shared_ptr<ILinuxSystem> sys)
{
    for (AdapterPtr& a : ScanLinuxAdapters(std::move(sys)))
        m_impl->m_Real.push_back(std::move(a));
}

DrivePtr CVirtualHost::AddDrive(DiscPtr disc, const CPersonality& personality, const CFaults& faults, int ha,
                                int target, int lun)
{
    if (ha < 0 || ha >= static_cast<int>(m_impl->m_Virtual.size()))
        return nullptr;
    CVirtualAdapter& adapter = *m_impl->m_Virtual[static_cast<size_t>(ha)];
    if (target < 0)
        target = adapter.NextFreeTarget();
    if (target < 0 || target > 7 || lun < 0 || lun > 7)
        return nullptr;
    auto drive = std::make_shared<CVirtualDrive>(std::move(disc), personality, faults);
    adapter.Attach(static_cast<uint8_t>(target), static_cast<uint8_t>(lun), drive);
    return drive;
}

std::vector<std::shared_ptr<CHostAdapter>> CVirtualHost::Adapters() const
{
    std::vector<AdapterPtr> all = m_impl->m_Real;
    all.insert(all.end(), m_impl->m_Virtual.begin(), m_impl->m_Virtual.end());
    return all;
}

CScopedConfiguration::CScopedConfiguration(const CVirtualHost& host) { InstallAdapters(host.Adapters()); }

CScopedConfiguration::~CScopedConfiguration() { ResetConfiguration(); }

} // namespace aspi
