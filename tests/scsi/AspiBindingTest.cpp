// Binding the pass-through layer through the library loader.
#include <gtest/gtest.h>

#include <map>

#include "platform/Library.h"
#include "scsi/AspiBinding.h"

namespace {

uint32_t SupportInfo() { return (SS_COMP << 8) | 2; }
uint32_t Send(void*) { return SS_COMP; }

class FakeLoader : public platform::LibraryLoader {
public:
    platform::HMODULE Load(const std::string& name) override
    {
        loaded = name;
        return present ? &module : nullptr;
    }
    void* GetProc(platform::HMODULE, const std::string& symbol) override
    {
        looked.push_back(symbol);
        auto it = symbols.find(symbol);
        return it == symbols.end() ? nullptr : it->second;
    }
    bool Free(platform::HMODULE) override
    {
        ++freed;
        return true;
    }
    std::string LastError() override { return {}; }

    bool present = true;
    int module = 0;
    std::string loaded;
    std::vector<std::string> looked;
    std::map<std::string, void*> symbols = {
        {"GetASPI32SupportInfo", reinterpret_cast<void*>(&SupportInfo)},
        {"SendASPI32Command", reinterpret_cast<void*>(&Send)},
    };
    int freed = 0;
};

TEST(AspiBinding, BindsBothEntryPoints)
{
    FakeLoader loader;
    platform::ScopedLibraryLoader scoped(loader);
    {
        AspiBinding binding;
        binding.Bind();
        EXPECT_EQ(loader.loaded, "wnaspi32.dll");
        EXPECT_EQ(binding.m_Ready, 1);
        EXPECT_EQ(binding.SupportStatus(), SS_COMP);
        EXPECT_EQ(binding.AdapterCount(), 2);
        EXPECT_EQ(g_SendASPI32Command, &Send);
    }
    EXPECT_EQ(loader.freed, 1);
    EXPECT_EQ(g_SendASPI32Command, nullptr);
}

TEST(AspiBinding, MissingPieces)
{
    {
        FakeLoader loader;
        loader.present = false;
        platform::ScopedLibraryLoader scoped(loader);
        AspiBinding binding;
        binding.Bind();
        EXPECT_EQ(binding.m_hModule, nullptr);
        EXPECT_TRUE(loader.looked.empty());
        EXPECT_EQ(binding.m_Ready, 0);
    }
    {
        FakeLoader loader;
        loader.symbols.erase("GetASPI32SupportInfo");
        platform::ScopedLibraryLoader scoped(loader);
        {
            AspiBinding binding;
            binding.Bind();
            EXPECT_EQ(binding.m_SupportInfo, 0u);
            EXPECT_EQ(loader.looked, std::vector<std::string>{"GetASPI32SupportInfo"});
            EXPECT_EQ(binding.m_Ready, 0);
            EXPECT_EQ(g_SendASPI32Command, nullptr);
        }
        EXPECT_EQ(loader.freed, 1);
    }
    {
        FakeLoader loader;
        loader.symbols.erase("SendASPI32Command");
        platform::ScopedLibraryLoader scoped(loader);
        AspiBinding binding;
        binding.Bind();
        EXPECT_EQ(binding.AdapterCount(), 2);
        EXPECT_EQ(binding.m_Ready, 0);
        EXPECT_EQ(g_SendASPI32Command, nullptr);
    }
}

TEST(AspiBinding, UnboundRequestsFail)
{
    ASSERT_EQ(g_SendASPI32Command, nullptr);
    SRB_ExecSCSICmd srb{};
    EXPECT_EQ(SendASPI32Command(&srb), uint32_t(SS_INVALID_SRB));
    EXPECT_EQ(srb.SRB_Status, SS_INVALID_SRB);
}

} // namespace
