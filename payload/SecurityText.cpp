/*
 * Converts between SDDL text and Windows security objects. Parse turns a descriptor string into a
 * descriptor owned by CLocalDescriptor, which frees it with LocalFree. OfSid and OfDescriptor turn
 * a SID, or the chosen parts of a descriptor, back into strings. Any of them gives an empty result
 * on null input or a failed conversion.
 */
#include "payload/SecurityText.h"

#include <sddl.h>

namespace SecurityText
{
const wchar_t kAdministrators[] = L"S-1-5-32-544";
const wchar_t kSystem[] = L"S-1-5-18";
const wchar_t kTrustedInstaller[] = L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";

CLocalDescriptor Parse(const wchar_t* text)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(text, SDDL_REVISION_1, &descriptor, nullptr))
        return nullptr;
    return CLocalDescriptor(descriptor);
}

std::wstring OfSid(PSID sid)
{
    wchar_t* text = nullptr;
    if (!sid || !::ConvertSidToStringSidW(sid, &text))
        return std::wstring();
    // Windows allocates the text with LocalAlloc; the wrapper frees it only after the return
    // statement has copied it into the wstring.
    const CLocalDescriptor owned(text);
    return text;
}

std::wstring OfDescriptor(PSECURITY_DESCRIPTOR descriptor, SECURITY_INFORMATION parts)
{
    wchar_t* text = nullptr;
    if (!descriptor ||
        !::ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1, parts, &text, nullptr))
        return std::wstring();
    const CLocalDescriptor owned(text);
    return text;
}
} // namespace SecurityText
