// The folder a downloaded setup waits in until it has been checked and has
// run: new for each download, with a name nobody can guess, below the
// product's installation cache (which only the administrators may change),
// readable by the administrators and the system alone. Removed with all it
// holds when the object goes.
#pragma once

#include "base/UniqueHandle.h"

#include <string>

class CDownloadFolder
{
public:
    static constexpr wchar_t kPrefix[] = L"Update-";

    CDownloadFolder() = default;
    ~CDownloadFolder();
    CDownloadFolder(const CDownloadFolder&) = delete;
    CDownloadFolder& operator=(const CDownloadFolder&) = delete;

    // Makes "<parent>Update-<random>\"; never takes over a folder that is
    // there already. False when it cannot be made.
    bool Create(const std::wstring& parent);
    // With a trailing backslash; empty before Create.
    const std::wstring& Path() const { return m_path; }
    // Deletes what the folder holds and the folder. A file still in use (a
    // setup that has only just ended) is given a moment.
    void Remove();

private:
    std::wstring m_path;
    // Held open without delete sharing: the folder cannot be renamed or
    // replaced while it is used.
    CUniqueFile m_handle;
};

// Removes "Update-*" folders an earlier run left below `parent` (one that
// ended before it could clean up).
void RemoveLeftDownloadFolders(const std::wstring& parent);
