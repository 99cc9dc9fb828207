// Whether a protected folder that exists already may be used, decided over
// plain facts read from the file system (FolderFacts gathers them).
//
// A folder that was writable for others may hold what they put there: files
// of theirs, hard links to files elsewhere (which a later write or access list
// would change through the link), links and junctions that lead a later write
// out of the folder. Giving such a folder a new access list leaves all that in
// place, so an existing folder is taken over only when it is empty, or when
// it already has the access list this setup writes and everything below it
// is clean: owned by a trusted account, one link, no reparse point.
#pragma once

#include "payload/ProtectedFolder.h"

#include <cstdint>
#include <string>
#include <vector>

namespace FolderTakeOver
{
// The existing folder itself.
struct FolderFacts
{
    bool reparsePoint = false;
    bool folder = false;
    std::wstring owner;      // as an SID string; empty when unreadable
    std::wstring accessList; // the access list in SDDL ("D:P(A;...)")
    bool empty = false;
};

// One file or folder below it.
struct ItemFacts
{
    std::wstring path;      // below the folder, for the log
    bool examined = false;  // false: it could not be opened or read
    bool folder = false;
    bool reparsePoint = false;
    std::uint32_t links = 1;
    std::wstring owner;     // as an SID string
};

// What the folder must look like to be taken over.
struct Expectation
{
    // The access lists the setup's own descriptor shows as on this system
    // (as written, and as the file system reports a folder made with it).
    std::vector<std::wstring> accessLists;
    // Owners whose files are trusted: the administrators, the system,
    // TrustedInstaller, the descriptor's owner and the owner this system
    // reports for what the setup creates.
    std::vector<std::wstring> trustedOwners;
    std::wstring thisAccount; // may own the folder itself (it is handed on)
};

enum class Owner
{
    Trusted,
    ThisAccount,
    Foreign
};

Owner ClassifyOwner(const std::wstring& owner, const Expectation& expected);

// Ready when the folder may be given the descriptor; what is below it must
// then still pass JudgeContent (read after the folder is closed to others).
ProtectedFolder::Result JudgeFolder(const FolderFacts& folder, const Expectation& expected);

// Examined, owned by a trusted owner, no reparse point, and (a file) one link.
bool IsClean(const ItemFacts& item, const Expectation& expected);

// Ready when every item is clean, otherwise UntrustedContent.
ProtectedFolder::Result JudgeContent(const std::vector<ItemFacts>& items, const Expectation& expected);
} // namespace FolderTakeOver
