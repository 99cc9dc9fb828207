// The payload of the running program, shared by every extractor object of the
// process: the opened archive (which serves readers on any thread) and the
// lock held while it is opened. It lives while at least one extractor holds
// it.
#pragma once

#include "payload/SevenZipArchive.h"

#include <memory>
#include <mutex>
#include <string>

class CPayloadImage
{
public:
    // The process's one instance, created on first use.
    static std::shared_ptr<CPayloadImage> Acquire();

    // Finds the marker in `programPath` and opens the archive behind it (see
    // PayloadLocator: never from a signature's certificate table).
    // PayloadResult::Success or NoPayload; Success at once when that program
    // is already open. There is one payload per process: asking for another
    // program while one is open gives NoPayload.
    int Open(const std::wstring& programPath);
    bool IsOpen() const { return m_archive != nullptr; }

    std::mutex& Lock() { return m_lock; }
    // Set once, while holding Lock(), by the first Open that succeeds.
    CSevenZipArchive* Archive() { return m_archive.get(); }

private:
    std::mutex m_lock;
    std::wstring m_programPath;
    std::unique_ptr<CSevenZipArchive> m_archive;
};
