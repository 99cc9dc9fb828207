// Folders and files only administrators may change. Later maintenance runs
// start programs from the installation cache with administrator rights, and
// the package logs hold every property value an administrator passed; a
// standard user must be able neither to take such a folder over (by creating
// it first, or by putting a link in its place) nor to read the logs.
#pragma once

#include <string>

namespace ProtectedFolder
{
enum class Result
{
    Ready,            // a real folder, owned by the administrators, with the access list given
    ReparsePoint,     // a link or junction that could not be replaced by a folder
    ForeignOwner,     // another account owns it: its content cannot be trusted
    UntrustedContent, // it holds what others may have put there (see FolderTakeOver)
    NotAFolder,       // a file of that name
    Failed            // creating, opening or securing it failed
};

// Owner Administrators; full control for the system and the administrators,
// read and run for users; not inherited from above; handed on to what the
// folder holds.
extern const wchar_t kCacheDescriptor[];
// The same without users: for files only administrators may read.
extern const wchar_t kPrivateDescriptor[];

// The account running this, as an SID string ("S-1-5-..."); empty when the
// process's token cannot be read.
std::wstring ThisAccountSid();

// Makes `folder` (its parent must exist) a folder with `descriptor`: created
// with it in one step when missing. An existing one is used only when it is a
// real folder owned by the administrators, the system, TrustedInstaller or the
// account running this, and either is empty (it is then made anew with the
// descriptor) or already has the descriptor's access list with nothing below
// it but files and folders of trusted owners, without hard links or reparse
// points (FolderTakeOver decides; one of this account goes to the
// administrators). A link in its place is removed (never what it points to)
// and the folder created.
Result Ensure(const std::wstring& folder, const wchar_t* descriptor);

// Ensure for each folder of `relative` below `base` (which is not checked),
// outermost first. `refused` names the folder that was not ready. Only the
// innermost folder's content is walked: an outer one is judged by itself
// (owner, access list, not a link), as with the descriptor's list nobody else
// could add to it, and what it holds beside the path is not for this run
// (the caches of other products, each walked by its own runs).
Result EnsurePath(const std::wstring& base, const std::wstring& relative, const wchar_t* descriptor,
                  std::wstring& refused);

// Makes the file one only the administrators and the system can read
// (kPrivateDescriptor): with `empty`, a new file in place of any old one;
// without, an existing file keeps its content and gets the access list. A
// link in its place is refused. True when the file is private now.
bool MakePrivateFile(const std::wstring& path, bool empty);
} // namespace ProtectedFolder
