/*
 * Keeps one payload image per process and binds it to a single program's archive. Acquire hands
 * every caller the same instance while any holder keeps it alive, and builds a fresh one once the
 * last holder lets go. Open then ties that instance to one program's archive for as long as it
 * lives.
 */
#include "payload/PayloadImage.h"

#include "payload/PayloadLocator.h"
#include "payload/PayloadResult.h"

std::shared_ptr<CPayloadImage> CPayloadImage::Acquire()
{
    // The mutex makes check-and-create atomic, so two threads calling at once share one instance
    // rather than each making their own.
    static std::mutex creation;
    static std::weak_ptr<CPayloadImage> current;
    std::lock_guard<std::mutex> guard(creation);
    std::shared_ptr<CPayloadImage> image = current.lock();
    if (!image)
    {
        image = std::make_shared<CPayloadImage>();
        current = image;
    }
    return image;
}

int CPayloadImage::Open(const std::wstring& programPath)
{
    if (m_archive)
    {
        // Already bound: the paths are compared ordinally without case, so the same program under
        // other capitals still gives Success, while any other program gives NoPayload.
        const bool same = ::CompareStringOrdinal(m_programPath.c_str(), -1, programPath.c_str(), -1, TRUE) == CSTR_EQUAL;
        return same ? PayloadResult::Success : PayloadResult::NoPayload;
    }
    // A failed open yields an empty handle; OpenPayloadArchive returns null for it, so the image
    // stays unopened and a later Open may try again.
    CUniqueFile file(::CreateFileW(programPath.c_str(), GENERIC_READ, FILE_SHARE_READ,
                                   nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    m_archive = OpenPayloadArchive(std::move(file));
    if (m_archive)
        m_programPath = programPath;
    return m_archive ? PayloadResult::Success : PayloadResult::NoPayload;
}
