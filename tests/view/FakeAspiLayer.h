#pragma once
// A stand-in pass-through layer for start-up tests: the loader hands out a
// fake module whose entry points are present or missing as the test says,
// and GetASPI32SupportInfo answers the status and adapter count given.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "aspi/aspi.h"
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
    std::vector<std::string> messages;   // any: the optional GetASPI32Message is there
    // The optional entry points of the virtual drives' images, when set.
    PFN_GetASPI32DeviceImage deviceImage = nullptr;
    PFN_LoadASPI32DiscImage loadDiscImage = nullptr;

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
        if (symbol == "GetASPI32Message" && !messages.empty())
            return reinterpret_cast<void*>(&Message);
        if (symbol == "GetASPI32DeviceImage" && deviceImage)
            return reinterpret_cast<void*>(deviceImage);
        if (symbol == "LoadASPI32DiscImage" && loadDiscImage)
            return reinterpret_cast<void*>(loadDiscImage);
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
    static uint32_t Message(uint32_t index, uint8_t* ha, uint8_t* target, uint8_t* lun, char* buf, uint32_t size)
    {
        const std::string text = s_current && index < s_current->messages.size() ? s_current->messages[index] : "";
        for (uint8_t* p : {ha, target, lun})
            if (p)
                *p = 0xFF;
        if (buf && size)
            std::snprintf(buf, size, "%s", text.c_str());
        return static_cast<uint32_t>(text.size());
    }

private:
    static inline FakeAspiLayer* s_current = nullptr;
};
