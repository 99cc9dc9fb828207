#include "payload/PayloadImage.h"

#include "payload/PayloadMarker.h"
#include "payload/PayloadResult.h"

#include <vector>

std::shared_ptr<CPayloadImage> CPayloadImage::Acquire()
{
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

std::int64_t FindPayloadMarkerInFile(HANDLE file)
{
    const PayloadMarker marker = GetPayloadMarker();
    constexpr size_t kChunk = 1u << 20;
    const size_t overlap = marker.size() - 1;
    std::vector<std::uint8_t> buffer(kChunk + overlap);
    size_t carried = 0;         // bytes kept from the previous chunk
    std::int64_t bufferStart = 0; // file offset of buffer[0]

    LARGE_INTEGER zero{};
    if (!::SetFilePointerEx(file, zero, nullptr, FILE_BEGIN))
        return -1;
    for (;;)
    {
        DWORD got = 0;
        if (!::ReadFile(file, buffer.data() + carried, static_cast<DWORD>(kChunk), &got, nullptr))
            return -1;
        if (got == 0)
            return -1;
        const size_t filled = carried + got;
        const std::int64_t found = FindPayloadMarker(buffer.data(), filled, marker);
        if (found >= 0)
            return bufferStart + found;
        carried = std::min(overlap, filled);
        std::copy(buffer.begin() + (filled - carried), buffer.begin() + filled, buffer.begin());
        bufferStart += static_cast<std::int64_t>(filled - carried);
    }
}

int CPayloadImage::Open(const std::wstring& programPath)
{
    if (m_archive)
    {
        const bool same = ::CompareStringOrdinal(m_programPath.c_str(), -1, programPath.c_str(), -1, TRUE) == CSTR_EQUAL;
        return same ? PayloadResult::Success : PayloadResult::NoPayload;
    }
    CUniqueFile file(::CreateFileW(programPath.c_str(), GENERIC_READ, FILE_SHARE_READ,
                                   nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return PayloadResult::NoPayload;
    const std::int64_t marker = FindPayloadMarkerInFile(file.Get());
    if (marker < 0)
        return PayloadResult::NoPayload;
    m_archive = CSevenZipArchive::Open(std::move(file),
                                       static_cast<std::uint64_t>(marker) + GetPayloadMarker().size());
    if (m_archive)
        m_programPath = programPath;
    return m_archive ? PayloadResult::Success : PayloadResult::NoPayload;
}
