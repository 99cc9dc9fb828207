// Move-only owners for kernel handles. Kernel APIs disagree on the "no handle"
// value (CreateFile gives INVALID_HANDLE_VALUE, CreateEvent gives NULL), so each
// owner knows which one its handles use and never mixes them up.
#pragma once

#include "base/Platform.h"

#include <utility>

template <HANDLE (*Invalid)()>
class CUniqueHandleT
{
public:
    CUniqueHandleT() = default;
    explicit CUniqueHandleT(HANDLE handle) : m_handle(handle) {}
    ~CUniqueHandleT() { Reset(); }

    CUniqueHandleT(CUniqueHandleT&& other) noexcept : m_handle(other.Release()) {}
    CUniqueHandleT& operator=(CUniqueHandleT&& other) noexcept
    {
        if (this != &other)
            Reset(other.Release());
        return *this;
    }
    CUniqueHandleT(const CUniqueHandleT&) = delete;
    CUniqueHandleT& operator=(const CUniqueHandleT&) = delete;

    HANDLE Get() const { return m_handle; }
    bool IsValid() const { return m_handle != Invalid() && m_handle != nullptr; }
    explicit operator bool() const { return IsValid(); }

    HANDLE Release()
    {
        HANDLE handle = m_handle;
        m_handle = Invalid();
        return handle;
    }

    void Reset(HANDLE handle = Invalid())
    {
        if (IsValid())
            ::CloseHandle(m_handle);
        m_handle = handle;
    }

private:
    HANDLE m_handle = Invalid();
};

inline HANDLE NullHandleValue() { return nullptr; }
inline HANDLE InvalidHandleValue() { return INVALID_HANDLE_VALUE; }

// Events, threads, mutexes, processes: "no handle" is NULL.
using CUniqueHandle = CUniqueHandleT<NullHandleValue>;
// Files opened with CreateFileW: "no handle" is INVALID_HANDLE_VALUE.
using CUniqueFile = CUniqueHandleT<InvalidHandleValue>;
