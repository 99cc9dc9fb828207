/*
 * Keeps the packed files in a map sorted by a key made of the path with backslashes and ASCII
 * upper case, each key holding the path as first added and its file on disk. Add fills the map.
 * Has, Source, HasFolder and Children look paths up through the same Key, so any case or slash
 * form of a path finds it. Because the keys are sorted, a folder's files form a run of keys that
 * share its prefix.
 */
#include "tools/packer/checks/PayloadFiles.h"

#include "base/TextEncoding.h"
#include "tools/packer/checks/Finding.h"

#include <set>

// Only ASCII a to z change case, so "graphic/a.png" becomes "GRAPHIC\A.PNG" and other letters keep
// theirs. The length never changes, which Children relies on.
std::wstring CPayloadFiles::Key(const std::wstring& path)
{
    std::wstring key = path;
    for (wchar_t& c : key)
    {
        if (c == L'/')
            c = L'\\';
        else if (c >= L'a' && c <= L'z')
            c = static_cast<wchar_t>(c - 32);
    }
    return key;
}

void CPayloadFiles::Add(const std::wstring& relativePath, const std::filesystem::path& source)
{
    std::wstring written = relativePath;
    for (wchar_t& c : written)
        if (c == L'/')
            c = L'\\';
    // emplace leaves a key that is already there alone, so when a path is added twice in any case
    // or slash form, the first add keeps its spelling and source.
    m_files.emplace(Key(relativePath), std::make_pair(written, source));
}

bool CPayloadFiles::Has(const std::wstring& relativePath) const { return m_files.count(Key(relativePath)) > 0; }

bool CPayloadFiles::HasFolder(const std::wstring& folder) const
{
    std::wstring prefix = Key(folder);
    if (!prefix.empty() && prefix.back() != L'\\')
        prefix += L'\\';
    // Every key that begins with the prefix sorts right from the first key not below it, so one
    // lookup decides. An empty folder leaves the prefix empty and matches whenever any file
    // exists.
    const auto it = m_files.lower_bound(prefix);
    return it != m_files.end() && it->first.compare(0, prefix.size(), prefix) == 0;
}

std::filesystem::path CPayloadFiles::Source(const std::wstring& relativePath) const
{
    const auto it = m_files.find(Key(relativePath));
    return it == m_files.end() ? std::filesystem::path() : it->second.second;
}

std::vector<std::wstring> CPayloadFiles::Children(const std::wstring& folder) const
{
    std::wstring prefix = Key(folder);
    if (!prefix.empty() && prefix.back() != L'\\')
        prefix += L'\\';
    std::set<std::wstring> names;
    for (const auto& file : m_files)
    {
        if (file.first.compare(0, prefix.size(), prefix) != 0)
            continue;
        // The spelling has the key's length, so cutting it at the prefix's length leaves the part
        // inside the folder. Up to its first backslash that part names a direct child, and the set
        // drops the repeats a subfolder's files bring.
        const std::wstring rest = file.second.first.substr(prefix.size());
        names.insert(rest.substr(0, rest.find(L'\\')));
    }
    return std::vector<std::wstring>(names.begin(), names.end());
}

std::vector<std::wstring> CPayloadFiles::All() const
{
    std::vector<std::wstring> all;
    for (const auto& file : m_files)
        all.push_back(file.second.first);
    return all;
}

std::string DescribeFolder(const CPayloadFiles& files, const std::wstring& folder)
{
    const std::vector<std::wstring> children = files.Children(folder);
    if (children.empty())
        return ToUtf8(folder) + " holds nothing";
    std::vector<std::string> names;
    for (const std::wstring& child : children)
        names.push_back(ToUtf8(child));
    return ToUtf8(folder) + " holds " + JoinNames(names);
}
