// A move-only owner of an open registry key.
#pragma once

#include "base/Platform.h"

#include <string>
#include <utility>

class CRegistryKey
{
public:
    CRegistryKey() = default;
    ~CRegistryKey() { Reset(); }
    CRegistryKey(CRegistryKey&& other) noexcept : m_key(std::exchange(other.m_key, nullptr)) {}
    CRegistryKey& operator=(CRegistryKey&& other) noexcept
    {
        if (this != &other)
        {
            Reset();
            m_key = std::exchange(other.m_key, nullptr);
        }
        return *this;
    }
    CRegistryKey(const CRegistryKey&) = delete;
    CRegistryKey& operator=(const CRegistryKey&) = delete;

    // Opens an existing key; false when it is missing or access is denied.
    bool Open(HKEY parent, const std::wstring& path, REGSAM access)
    {
        Reset();
        return ::RegOpenKeyExW(parent, path.c_str(), 0, access, &m_key) == ERROR_SUCCESS;
    }

    // Opens the key, creating it and any missing parents.
    bool Create(HKEY parent, const std::wstring& path, REGSAM access)
    {
        Reset();
        return ::RegCreateKeyExW(parent, path.c_str(), 0, nullptr, 0, access, nullptr, &m_key, nullptr) ==
               ERROR_SUCCESS;
    }

    HKEY Get() const { return m_key; }
    explicit operator bool() const { return m_key != nullptr; }

    void Reset()
    {
        if (m_key)
            ::RegCloseKey(m_key);
        m_key = nullptr;
    }

private:
    HKEY m_key = nullptr;
};
