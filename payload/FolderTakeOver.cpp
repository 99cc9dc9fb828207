#include "payload/FolderTakeOver.h"

#include <algorithm>

namespace FolderTakeOver
{
namespace
{
bool Contains(const std::vector<std::wstring>& values, const std::wstring& value)
{
    return !value.empty() && std::find(values.begin(), values.end(), value) != values.end();
}
} // namespace

Owner ClassifyOwner(const std::wstring& owner, const Expectation& expected)
{
    if (Contains(expected.trustedOwners, owner))
        return Owner::Trusted;
    return !owner.empty() && owner == expected.thisAccount ? Owner::ThisAccount : Owner::Foreign;
}

ProtectedFolder::Result JudgeFolder(const FolderFacts& folder, const Expectation& expected)
{
    using ProtectedFolder::Result;
    if (folder.reparsePoint)
        return Result::ReparsePoint;
    if (!folder.folder)
        return Result::NotAFolder;
    if (ClassifyOwner(folder.owner, expected) == Owner::Foreign)
        return Result::ForeignOwner;
    // Content in a folder others could write to cannot be told apart from
    // what they put there.
    if (!folder.empty && !Contains(expected.accessLists, folder.accessList))
        return Result::UntrustedContent;
    return Result::Ready;
}

bool IsClean(const ItemFacts& item, const Expectation& expected)
{
    // A folder's link count says nothing on every file system (some count
    // its subfolders); folders cannot be hard-linked anyway.
    return item.examined && !item.reparsePoint && (item.folder || item.links == 1) &&
           ClassifyOwner(item.owner, expected) == Owner::Trusted;
}

ProtectedFolder::Result JudgeContent(const std::vector<ItemFacts>& items, const Expectation& expected)
{
    const bool clean =
        std::all_of(items.begin(), items.end(), [&expected](const ItemFacts& item) { return IsClean(item, expected); });
    return clean ? ProtectedFolder::Result::Ready : ProtectedFolder::Result::UntrustedContent;
}
} // namespace FolderTakeOver
