// The files that will be packed, as the setup will find them: paths relative
// to the product folder with backslashes, compared without regard to case,
// each with the file on disk that holds it (the default skin's files among
// them).
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

class CPayloadFiles
{
public:
    void Add(const std::wstring& relativePath, const std::filesystem::path& source);

    bool Has(const std::wstring& relativePath) const;
    bool HasFolder(const std::wstring& folder) const;
    // The file on disk; empty when the payload has no such file.
    std::filesystem::path Source(const std::wstring& relativePath) const;
    // The names of the files and folders directly in `folder` ("" for the
    // top), as written, sorted.
    std::vector<std::wstring> Children(const std::wstring& folder) const;
    // The relative paths of every file, as written.
    std::vector<std::wstring> All() const;

private:
    static std::wstring Key(const std::wstring& path);

    std::map<std::wstring, std::pair<std::wstring, std::filesystem::path>> m_files; // key -> (spelling, source)
};

// "Packages\Orbilink\Setup\" holds "a.msi and b.msi" / "nothing".
std::string DescribeFolder(const CPayloadFiles& files, const std::wstring& folder);
