/*
 * Reads ProductCode, UpgradeCode, ProductVersion and ProductName from a Windows Installer package
 * opened read-only. CMsiHandle closes each database, view and record handle when it goes out of
 * scope, so every early return releases them. ReadProperty runs one query on the Property table
 * per name, and RecordText reads the returned string field with a size-then-fill pair of calls.
 * ReadMsiFacts stops at the first property it cannot read or the first required one that is empty,
 * and the error names the file.
 */
#include "tools/packer/MsiFacts.h"

#include "base/Platform.h"

#include <msi.h>
#include <msiquery.h>

#include <vector>

namespace
{
// Owns an MSIHANDLE (a database, a view or a record); 0 is "no handle".
class CMsiHandle
{
public:
    CMsiHandle() = default;
    ~CMsiHandle() { Reset(); }
    CMsiHandle(const CMsiHandle&) = delete;
    CMsiHandle& operator=(const CMsiHandle&) = delete;

    MSIHANDLE Get() const { return m_handle; }
    // For the functions that hand out a new handle.
    MSIHANDLE* Receive()
    {
        // Closes any handle already held, so reusing the object for a new handle does not leak the
        // old one.
        Reset();
        return &m_handle;
    }
    void Reset()
    {
        if (m_handle != 0)
            ::MsiCloseHandle(m_handle);
        m_handle = 0;
    }

private:
    MSIHANDLE m_handle = 0;
};

// A string field of a record; "" when empty or unreadable.
std::wstring RecordText(MSIHANDLE record, UINT field)
{
    DWORD length = 0;
    wchar_t none[1] = {};
    // A first call with a zero-size buffer asks for the length: ERROR_MORE_DATA sets `length` to
    // the characters needed without the terminator, while any other result with no length means an
    // empty or unreadable field.
    if (::MsiRecordGetStringW(record, field, none, &length) != ERROR_MORE_DATA && length == 0)
        return std::wstring();
    // One extra element for the terminator; the second call reads `length` as the buffer's size
    // and returns it as the count of characters copied.
    std::vector<wchar_t> buffer(length + 1);
    length = static_cast<DWORD>(buffer.size());
    if (::MsiRecordGetStringW(record, field, buffer.data(), &length) != ERROR_SUCCESS)
        return std::wstring();
    return std::wstring(buffer.data(), length);
}

bool ReadProperty(MSIHANDLE database, const wchar_t* name, std::wstring& value, UINT& status)
{
    CMsiHandle view;
    const std::wstring query = std::wstring(L"SELECT `Value` FROM `Property` WHERE `Property` = '") + name + L"'";
    status = ::MsiDatabaseOpenViewW(database, query.c_str(), view.Receive());
    if (status != ERROR_SUCCESS)
        return false;
    status = ::MsiViewExecute(view.Get(), 0);
    if (status != ERROR_SUCCESS)
        return false;
    CMsiHandle record;
    status = ::MsiViewFetch(view.Get(), record.Receive());
    // No row means the package does not set this property. That counts as success with an empty
    // value, and ReadMsiFacts decides whether empty is allowed.
    if (status == ERROR_NO_MORE_ITEMS)
    {
        value.clear();
        status = ERROR_SUCCESS;
        return true;
    }
    if (status != ERROR_SUCCESS)
        return false;
    value = RecordText(record.Get(), 1);
    return true;
}
} // namespace

bool ReadMsiFacts(const std::filesystem::path& package, MsiFacts& facts, std::string& error)
{
    const std::string shown = package.u8string() + ": ";
    std::error_code code;
    if (!std::filesystem::is_regular_file(package, code))
    {
        error = shown + "no such file";
        return false;
    }
    CMsiHandle database;
    UINT status = ::MsiOpenDatabaseW(package.wstring().c_str(), MSIDBOPEN_READONLY, database.Receive());
    if (status != ERROR_SUCCESS)
    {
        error = shown + "not a Windows Installer package (it cannot be opened as one, error " +
                std::to_string(status) + ")";
        return false;
    }
    struct Wanted
    {
        const wchar_t* name;
        const char* shownName;
        std::wstring* value;
        bool required;
    };
    const Wanted wanted[] = {{L"ProductCode", "ProductCode", &facts.productCode, true},
                             {L"UpgradeCode", "UpgradeCode", &facts.upgradeCode, false},
                             {L"ProductVersion", "ProductVersion", &facts.productVersion, true},
                             {L"ProductName", "ProductName", &facts.productName, false}};
    for (const Wanted& property : wanted)
    {
        if (!ReadProperty(database.Get(), property.name, *property.value, status))
        {
            error = shown + "its Property table cannot be read (error " + std::to_string(status) + ")";
            return false;
        }
        // Optional properties (UpgradeCode, ProductName) may stay empty; required ones that are
        // empty are refused here.
        if (property.required && property.value->empty())
        {
            error = shown + "the package has no " + property.shownName + " property";
            return false;
        }
    }
    return true;
}
