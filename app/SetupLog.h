// The setup's own log: one time-stamped line per decision and event of a run
// (options read, language, detection, rules, pages, plan, cache writes,
// packages, programs, restarts, exit code), UTF-8, in the temporary folder.
// Lines written before the log knows its file name (the product's name comes
// from the configuration) wait in memory. A log that cannot be written is
// given up without a word: it never stops or changes a run. Any thread may
// write.
#pragma once

#include "base/Platform.h"
#include "base/UniqueHandle.h"

#include <mutex>
#include <string>

class CSetupLog
{
public:
    // `started` names the file; the lines carry the time they are written.
    explicit CSetupLog(const SYSTEMTIME& started);
    CSetupLog();

    CSetupLog(const CSetupLog&) = delete;
    CSetupLog& operator=(const CSetupLog&) = delete;

    void Write(const std::wstring& text);
    // Creates "<folder><product>_<yyyymmdd_hhmmss>_<random>.log", new and
    // readable only by this account, the administrators and the system, and
    // writes what waited. Once only.
    bool Open(const std::wstring& folder, const std::wstring& productName);
    // From now on nothing is kept or written (/LOG="OFF").
    void Disable();
    bool IsOpen() const;
    bool IsDisabled() const;
    std::wstring Path() const;
    // A copy of what is written so far as `folder` + the log's file name,
    // readable only by the administrators and the system.
    bool CopyPrivately(const std::wstring& folder) const;
    // A copy of the file `source` beside the log, as "<log name without
    // .log>_<name>", new and readable as the log is; its path, or "" when
    // there is no log or the copy failed (a partial copy is deleted).
    std::wstring KeepBeside(const std::wstring& source, const std::wstring& name) const;
    // Everything written so far, and every line from now on, also into
    // `path` (made anew, as PrivateLogFile::Create makes it). False, with
    // `problem` ("it ..."), when that cannot be done; the log goes on.
    bool AlsoWriteTo(const std::wstring& path, std::wstring& problem);
    // That file's path, or "" when there is none (or writing it failed).
    std::wstring CallerPath() const;

private:
    void WriteBytes(const std::string& bytes);

    mutable std::mutex m_lock;
    SYSTEMTIME m_started{};
    CUniqueFile m_file;
    std::wstring m_path;
    CUniqueFile m_callerFile;
    std::wstring m_callerPath;
    std::string m_pending;
    bool m_opened = false;
    bool m_disabled = false;
};

// "<product>_<yyyymmdd_hhmmss>_<unique>.log", characters no file name may
// hold replaced by "_"; "Setup" for a product without a usable name.
std::wstring SetupLogFileName(const std::wstring& productName, const SYSTEMTIME& started, const std::wstring& unique);
// "2026-12-15 21:30:47.123"
std::wstring LogTimeStamp(const SYSTEMTIME& time);
