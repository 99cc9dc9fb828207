#include "update/HttpGet.h"

#include "base/Platform.h"

#include <winhttp.h>

#include <vector>

namespace
{
class CInternetHandle
{
public:
    explicit CInternetHandle(HINTERNET handle = nullptr) : m_handle(handle) {}
    ~CInternetHandle()
    {
        if (m_handle)
            ::WinHttpCloseHandle(m_handle);
    }
    CInternetHandle(const CInternetHandle&) = delete;
    CInternetHandle& operator=(const CInternetHandle&) = delete;
    HINTERNET Get() const { return m_handle; }
    explicit operator bool() const { return m_handle != nullptr; }

private:
    HINTERNET m_handle;
};

HttpOutcome Failure(DWORD error)
{
    HttpOutcome outcome;
    outcome.detail = error;
    switch (error)
    {
    case ERROR_WINHTTP_TIMEOUT:
    case WSAETIMEDOUT: // some implementations pass on the socket's own code
        outcome.result = HttpResult::TimedOut;
        break;
    case ERROR_WINHTTP_OPERATION_CANCELLED:
        outcome.result = HttpResult::Cancelled;
        break;
    case ERROR_WINHTTP_REDIRECT_FAILED:
        outcome.result = HttpResult::Redirects;
        break;
    case ERROR_WINHTTP_CONNECTION_ERROR:
    case ERROR_WINHTTP_INVALID_SERVER_RESPONSE:
        outcome.result = HttpResult::Broken;
        break;
    default:
        outcome.result = HttpResult::Unreachable;
        break;
    }
    return outcome;
}

// The system's proxy settings: the automatic ones where the system has them
// (Windows 8.1 and later), else the configured default.
HINTERNET OpenSession()
{
    constexpr DWORD kAutomaticProxy = 4; // WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY
    HINTERNET session =
        ::WinHttpOpen(L"Installer web update", kAutomaticProxy, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
    if (!session)
        session = ::WinHttpOpen(L"Installer web update", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                                WINHTTP_NO_PROXY_BYPASS, 0);
    return session;
}

unsigned long StatusCode(HINTERNET request)
{
    DWORD status = 0;
    DWORD size = sizeof status;
    if (!::WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                               WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX))
        return 0;
    return status;
}

// The announced length; false when the answer announces none. A length too
// large to count is the largest one.
bool ContentLength(HINTERNET request, std::uint64_t& length)
{
    wchar_t text[32] = {};
    DWORD size = sizeof text;
    if (!::WinHttpQueryHeaders(request, WINHTTP_QUERY_CONTENT_LENGTH, WINHTTP_HEADER_NAME_BY_INDEX, text, &size,
                               WINHTTP_NO_HEADER_INDEX))
        return false;
    length = 0;
    for (const wchar_t* c = text; *c; ++c)
    {
        if (*c < L'0' || *c > L'9')
            return false;
        if (length > (UINT64_MAX - 9) / 10)
        {
            length = UINT64_MAX;
            return true;
        }
        length = length * 10 + static_cast<std::uint64_t>(*c - L'0');
    }
    return true;
}
// The wait allowed now: the time-out, or what is left before the deadline
// when that is less; 0 when the deadline has passed.
DWORD WaitNow(unsigned timeoutMs, std::uint64_t deadline)
{
    const std::uint64_t now = ::GetTickCount64();
    if (now >= deadline)
        return 0;
    const std::uint64_t left = deadline - now;
    return static_cast<DWORD>(left < timeoutMs ? left : timeoutMs);
}

HttpOutcome Ended(HttpResult result, std::uint64_t bytes = 0)
{
    HttpOutcome outcome;
    outcome.result = result;
    outcome.bytes = bytes;
    return outcome;
}

// A failed wait that ran into the deadline is reported as such.
HttpOutcome FailureBy(DWORD error, std::uint64_t deadline)
{
    HttpOutcome outcome = Failure(error);
    if (outcome.result == HttpResult::TimedOut && ::GetTickCount64() >= deadline)
        outcome.result = HttpResult::Deadline;
    return outcome;
}

void SetWait(HINTERNET handle, DWORD option, DWORD milliseconds)
{
    ::WinHttpSetOption(handle, option, &milliseconds, sizeof milliseconds);
}
} // namespace

HttpOutcome HttpGet(const UpdateAddress& address, unsigned timeoutMs, std::uint64_t deadline, std::uint64_t maxBytes,
                    const HttpSink& sink, const std::atomic<bool>& cancel)
{
    DWORD wait = WaitNow(timeoutMs, deadline);
    if (wait == 0)
        return Ended(HttpResult::Deadline);
    CInternetHandle session(OpenSession());
    if (!session)
        return Failure(::GetLastError());
    const int timeout = static_cast<int>(wait);
    ::WinHttpSetTimeouts(session.Get(), timeout, timeout, timeout, timeout);
    const INTERNET_PORT port =
        address.port ? address.port : (address.secure ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT);
    CInternetHandle connection(::WinHttpConnect(session.Get(), address.host.c_str(), port, 0));
    if (!connection)
        return Failure(::GetLastError());
    CInternetHandle request(::WinHttpOpenRequest(connection.Get(), L"GET", address.path.c_str(), nullptr,
                                                 WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                                 address.secure ? WINHTTP_FLAG_SECURE : 0));
    if (!request)
        return Failure(::GetLastError());
    // A redirect may not leave HTTPS for plain HTTP.
    DWORD redirects = WINHTTP_OPTION_REDIRECT_POLICY_DISALLOW_HTTPS_TO_HTTP;
    ::WinHttpSetOption(request.Get(), WINHTTP_OPTION_REDIRECT_POLICY, &redirects, sizeof redirects);
    // The wait for the answer's headers has a time-out of its own, which
    // must be set before the request is sent.
    SetWait(request.Get(), WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, wait);
    if (!::WinHttpSendRequest(request.Get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
        !::WinHttpReceiveResponse(request.Get(), nullptr))
        return FailureBy(::GetLastError(), deadline);

    HttpOutcome outcome;
    const unsigned long status = StatusCode(request.Get());
    if (status != 200)
    {
        outcome.result = HttpResult::Status;
        outcome.detail = status;
        return outcome;
    }
    std::uint64_t announced = 0;
    const bool hasLength = ContentLength(request.Get(), announced);
    if (hasLength && announced > maxBytes)
        return Ended(HttpResult::TooLarge, announced);

    std::vector<std::uint8_t> buffer(64 * 1024);
    for (;;)
    {
        if (cancel)
            return Ended(HttpResult::Cancelled, outcome.bytes);
        if ((wait = WaitNow(timeoutMs, deadline)) == 0)
            return Ended(HttpResult::Deadline, outcome.bytes);
        SetWait(request.Get(), WINHTTP_OPTION_RECEIVE_TIMEOUT, wait);
        // Only what has arrived is read: a read for more than that would
        // wait for the rest, one slow byte after another, past the deadline.
        DWORD available = 0;
        DWORD read = 0;
        if (!::WinHttpQueryDataAvailable(request.Get(), &available) ||
            (available > 0 &&
             !::WinHttpReadData(request.Get(), buffer.data(),
                                available < buffer.size() ? available : static_cast<DWORD>(buffer.size()), &read)))
        {
            const HttpOutcome failed = FailureBy(::GetLastError(), deadline);
            outcome.result = failed.result == HttpResult::Unreachable ? HttpResult::Broken : failed.result;
            outcome.detail = failed.detail;
            return outcome;
        }
        if (read == 0)
            break;
        if (outcome.bytes + read > maxBytes)
            return Ended(HttpResult::TooLarge, outcome.bytes + read);
        outcome.bytes += read;
        if (!sink(buffer.data(), read))
            return Ended(HttpResult::Refused, outcome.bytes);
    }
    // Fewer bytes than announced: the connection closed early.
    outcome.result = hasLength && outcome.bytes != announced ? HttpResult::Broken : HttpResult::Done;
    return outcome;
}
