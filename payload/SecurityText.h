// Security descriptors and SIDs as SDDL text: parsed into the form Windows
// takes, and what Windows reports turned back into text that compares as a
// plain string.
#pragma once

#include "base/Platform.h"

#include <memory>
#include <string>

namespace SecurityText
{
struct LocalDeleter
{
    void operator()(void* memory) const { ::LocalFree(memory); }
};
using CLocalDescriptor = std::unique_ptr<void, LocalDeleter>;

// Well-known owners, as SID strings.
extern const wchar_t kAdministrators[];
extern const wchar_t kSystem[];
// The service account that owns Windows' own files.
extern const wchar_t kTrustedInstaller[];

// Null when `text` is no valid descriptor.
CLocalDescriptor Parse(const wchar_t* text);
// "S-1-5-..."; empty when `sid` cannot be converted.
std::wstring OfSid(PSID sid);
// The parts of `descriptor` named by `parts` ("O:BAD:P(A;...)"); empty when
// it cannot be converted.
std::wstring OfDescriptor(PSECURITY_DESCRIPTOR descriptor, SECURITY_INFORMATION parts);
} // namespace SecurityText
