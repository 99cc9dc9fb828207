/*
 * Turns the configured server text and file name into an UpdateAddress. MakeUpdateAddress strips
 * the scheme, splits off and checks the port, rejects bad host and folder characters, checks the
 * name with NameIsUsable, then percent-encodes the joined path with Encoded. The caller's address
 * is written only once every check has passed.
 */
#include "update/UpdateAddress.h"

#include "base/Platform.h"
#include "base/TextEncoding.h"
#include "payload/EntryPath.h"

namespace
{
bool StartsWithIgnoringCase(const std::wstring& text, const std::wstring& prefix)
{
    return text.size() >= prefix.size() &&
           ::CompareStringOrdinal(text.c_str(), static_cast<int>(prefix.size()), prefix.c_str(),
                                  static_cast<int>(prefix.size()), TRUE) == CSTR_EQUAL;
}

// Characters a path may carry as they are; everything else is sent as %XX of
// its UTF-8 bytes.
bool PlainInPath(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~' || c == '/';
}

std::wstring Encoded(const std::wstring& path)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::wstring out;
    // Works on UTF-8 bytes, so a non-ASCII character becomes several escapes and a space becomes
    // %20; '/' stays as it is, so folders remain folders.
    for (unsigned char c : ToUtf8(path))
    {
        if (PlainInPath(c))
            out += static_cast<wchar_t>(c);
        else
        {
            out += L'%';
            out += static_cast<wchar_t>(kHex[c >> 4]);
            out += static_cast<wchar_t>(kHex[c & 15]);
        }
    }
    return out;
}

bool NameIsUsable(const std::wstring& name)
{
    if (name.empty() || name.front() == L'/' || name.back() == L'/')
        return false;
    for (wchar_t c : name)
        if (c < 0x20 || c == 0x7F || c == L'\\' || c == L'?' || c == L'#' || c == L':' || c == L'*' || c == L'"' ||
            c == L'<' || c == L'>' || c == L'|')
            return false;
    // Splits on '/' and refuses empty, "." and ".." parts: "a//Setup.exe" and "../Setup.exe" fail,
    // "dl/Setup.exe" passes. The loop ends after the last part, whose end is name.size().
    size_t start = 0;
    while (start <= name.size())
    {
        size_t end = name.find(L'/', start);
        if (end == std::wstring::npos)
            end = name.size();
        const std::wstring part = name.substr(start, end - start);
        if (part.empty() || part == L"." || part == L"..")
            return false;
        start = end + 1;
    }
    return EntryPath::MatchesSuffix(name, L".exe");
}
} // namespace

std::wstring UpdateAddress::Text() const
{
    std::wstring text = secure ? L"https://" : L"http://";
    text += host;
    // Port 0 means none was given, so no ":port" is written.
    if (port != 0)
        text += L":" + std::to_wstring(port);
    return text + path;
}

bool MakeUpdateAddress(const std::wstring& server, const std::wstring& fileName, UpdateAddress& address)
{
    UpdateAddress made;
    std::wstring rest = server;
    if (StartsWithIgnoringCase(rest, L"https://"))
        rest = rest.substr(8);
    else if (StartsWithIgnoringCase(rest, L"http://"))
    {
        made.secure = false;
        rest = rest.substr(7);
    }
    else if (rest.find(L"://") != std::wstring::npos)
        return false;

    const size_t slash = rest.find(L'/');
    std::wstring authority = rest.substr(0, slash);
    std::wstring folder = slash == std::wstring::npos ? std::wstring() : rest.substr(slash);
    const size_t colon = authority.find(L':');
    if (colon != std::wstring::npos)
    {
        const std::wstring digits = authority.substr(colon + 1);
        // Five digits at most keep the value far from overflowing: "host:8443" gives 8443, while
        // ":0", ":70000" and ":80a" fail.
        if (digits.empty() || digits.size() > 5)
            return false;
        unsigned long port = 0;
        for (wchar_t c : digits)
        {
            if (c < L'0' || c > L'9')
                return false;
            port = port * 10 + static_cast<unsigned long>(c - L'0');
        }
        if (port == 0 || port > 65535)
            return false;
        made.port = static_cast<unsigned short>(port);
        authority = authority.substr(0, colon);
    }
    if (authority.empty() || authority.find_first_of(L"@?#\\ ") != std::wstring::npos)
        return false;
    if (folder.find_first_of(L"?#\\") != std::wstring::npos)
        return false;
    made.host = authority;

    std::wstring name = fileName;
    while (!name.empty() && name.front() == L'/')
        name.erase(0, 1);
    if (!NameIsUsable(name))
        return false;
    // Trailing slashes go, so exactly one "/" joins folder and name: folder "/dl/" with name
    // "a/Setup.exe" gives "/dl/a/Setup.exe", and no folder gives "/Setup.exe".
    while (!folder.empty() && folder.back() == L'/')
        folder.pop_back();
    made.path = Encoded(folder + L"/" + name);
    // The text after the last '/', "Setup.exe" in that example.
    made.localName = name.substr(name.find_last_of(L'/') == std::wstring::npos ? 0 : name.find_last_of(L'/') + 1);
    address = made;
    return true;
}
