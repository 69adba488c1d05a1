#pragma once
// A stand-in pass-through layer for start-up tests: the loader hands out a
// fake module whose entry points are present or missing as the test says,
// and GetASPI32SupportInfo answers the status and adapter count given.
#include <cstdint>
#include <string>

#include "platform/Library.h"

class FakeAspiLayer : public platform::LibraryLoader {
public:
    bool layerPresent = true;
    bool hasSupportInfo = true;
    bool hasSendCommand = true;
    uint8_t status = 0x01;
    uint8_t adapters = 1;
    int loads = 0;
    int frees = 0;

    FakeAspiLayer() { s_current = this; }
    ~FakeAspiLayer() override { s_current = nullptr; }

    static platform::HMODULE Module() { return reinterpret_cast<platform::HMODULE>(uintptr_t{0x5A5A0000}); }

    platform::HMODULE Load(const std::string&) override
    {
        ++loads;
        return layerPresent ? Module() : nullptr;
    }
    void* GetProc(platform::HMODULE, const std::string& symbol) override
    {
        if (symbol == "GetASPI32SupportInfo" && hasSupportInfo)
            return reinterpret_cast<void*>(&SupportInfo);
        if (symbol == "SendASPI32Command" && hasSendCommand)
            return reinterpret_cast<void*>(&SendCommand);
        return nullptr;
    }
    bool Free(platform::HMODULE) override
    {
        ++frees;
        return true;
    }
    std::string LastError() override { return "not found"; }

    static uint32_t SupportInfo() { return s_current ? (uint32_t(s_current->status) << 8) | s_current->adapters : 0; }
    static uint32_t SendCommand(void*) { return 0x80; }

private:
    static inline FakeAspiLayer* s_current = nullptr;
};
