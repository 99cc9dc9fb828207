/*
 * Turns Windows Installer error records into an identifier and text, fills templates from the
 * language table with the record's numbered fields, and moves an error request from the engine
 * thread to the main window. The engine wraps a shared_ptr to the request in a heap holder with
 * PostableErrorRequest. The main window unwraps it once with TakeErrorRequest and then calls
 * AnswerErrorRequest, which stores the result and signals the request's completed event that the
 * engine thread is waiting on. AnswerProgramOverdue turns a Yes/No answer into the next message to
 * post.
 */
#include "engine/InstallerError.h"

#include "base/AppMessages.h"

#include <cwchar>
#include <cwctype>

namespace
{
// Only the first nine of these digits are converted, so the value always fits in an int.
constexpr size_t kMaxIdDigits = 260;
constexpr size_t kMaxFieldLength = 260;
// Bounds the filled text even when a template repeats a placeholder many times.
constexpr size_t kMaxFilledLength = 5000;

bool StartsWith(const std::wstring& text, size_t at, const std::wstring& prefix)
{
    // `at` must not exceed text.size(); callers pass 0, or 3 once "1: " has matched.
    return text.compare(at, prefix.size(), prefix) == 0;
}

// Where "n: " starts as a field of the record (at its start or after a blank).
size_t FindField(const std::wstring& record, int n, size_t from = 0)
{
    const std::wstring label = std::to_wstring(n) + L": ";
    // A match must start the record or follow a blank, so "12: " is never taken for field 2: in
    // "1: 5 12: x 2: y" the search skips the hit inside "12: " and returns the later one.
    for (size_t at = record.find(label, from); at != std::wstring::npos; at = record.find(label, at + 1))
        if (at == 0 || record[at - 1] == L' ')
            return at;
    return std::wstring::npos;
}

bool FieldOf(const std::wstring& record, int n, std::wstring& value)
{
    const size_t at = FindField(record, n);
    if (at == std::wstring::npos)
        return false;
    // Skips the number and the ": " after it.
    const size_t start = at + std::to_wstring(n).size() + 2;
    // The value runs up to field n+1's label. For n = 2 in "2: C:\file 3: 0x5" it is "C:\file "
    // before trimming, and "C:\file" after.
    const size_t next = FindField(record, n + 1, start);
    value = record.substr(start, next == std::wstring::npos ? std::wstring::npos : next - start);
    // The value is cut to length before trimming, so only one trailing blank is dropped.
    if (value.size() > kMaxFieldLength)
        value.resize(kMaxFieldLength);
    if (!value.empty() && value.back() == L' ')
        value.pop_back();
    return true;
}

bool ReplaceIgnoringCase(std::wstring& text, const std::wstring& placeholder, const std::wstring& value)
{
    bool replaced = false;
    // Scanning resumes after the inserted value, so a value that itself contains the placeholder
    // is not expanded again.
    for (size_t at = 0; at + placeholder.size() <= text.size();)
    {
        // TRUE makes the ordinal comparison ignore case, so "[2]" written in other letter cases
        // still matches.
        if (::CompareStringOrdinal(text.c_str() + at, static_cast<int>(placeholder.size()), placeholder.c_str(),
                                   static_cast<int>(placeholder.size()), TRUE) == CSTR_EQUAL)
        {
            text.replace(at, placeholder.size(), value);
            at += value.size();
            replaced = true;
        }
        else
            ++at;
    }
    return replaced;
}
} // namespace

void ParseInstallerError(const std::wstring& message, int& messageId, std::wstring& text)
{
    // Defaults for a record with no leading identifier.
    messageId = -1;
    text = message;
    if (!StartsWith(message, 0, L"1: "))
        return;
    size_t at = 3;
    // Both "1: ID 1935 ..." and "1: 1935 ..." yield 1935.
    if (StartsWith(message, at, L"ID"))
    {
        at += 2;
        while (at < message.size() && message[at] == L' ')
            ++at;
    }
    size_t end = at;
    while (end < message.size() && end - at < kMaxIdDigits && std::iswdigit(message[end]))
        ++end;
    if (end == at)
        return;
    messageId = static_cast<int>(std::min<long long>(std::stoll(message.substr(at, std::min<size_t>(end - at, 9))), INT32_MAX));
    // end + 1 skips the single character after the digits, so "1: 1935 2: C:\file" leaves "2:
    // C:\file".
    text = end + 1 < message.size() ? message.substr(end + 1) : std::wstring();
}

std::wstring FillErrorTemplate(const std::wstring& textTemplate, const std::wstring& record)
{
    std::wstring filled = textTemplate;
    std::wstring value;
    // Numbering starts at 2 and stops at the first field number the record lacks, so with no "3: "
    // field, "[4]" is never filled.
    for (int n = 2; FieldOf(record, n, value); ++n)
    {
        ReplaceIgnoringCase(filled, L"[" + std::to_wstring(n) + L"]", value);
        if (filled.size() > kMaxFilledLength)
            filled.resize(kMaxFilledLength);
    }
    return filled;
}

WPARAM PostableErrorRequest(const std::shared_ptr<ErrorRequest>& request)
{
    // The heap copy keeps the request alive while the message is queued; ownership passes to the
    // one TakeErrorRequest call.
    return reinterpret_cast<WPARAM>(new std::shared_ptr<ErrorRequest>(request));
}

std::shared_ptr<ErrorRequest> TakeErrorRequest(WPARAM wParam)
{
    // The holder is deleted when this returns; a zero wParam yields nullptr.
    std::unique_ptr<std::shared_ptr<ErrorRequest>> holder(reinterpret_cast<std::shared_ptr<ErrorRequest>*>(wParam));
    return holder ? *holder : nullptr;
}

int AnswerErrorRequest(ErrorRequest& request, const std::function<std::wstring(int messageId)>& lookupText,
                       const std::function<int(const std::wstring& text, UINT style)>& showAlert)
{
    // This identifier gets IDIGNORE without showAlert being called.
    if (request.messageId == kSilentInstallerError)
        request.result = IDIGNORE;
    else
    {
        std::wstring text = request.text;
        // -1 means no identifier was parsed. An empty template keeps the raw record text.
        if (request.messageId != -1 && lookupText)
        {
            const std::wstring textTemplate = lookupText(request.messageId);
            if (!textTemplate.empty())
                text = FillErrorTemplate(textTemplate, request.text);
        }
        // Without showAlert the result is 0.
        request.result = showAlert ? showAlert(text, request.style) : 0;
    }
    ::SetEvent(request.completed.Get());
    return request.result;
}

std::wstring FormatWithArgument(const std::wstring& format, const std::wstring& argument)
{
    // "%ls" is tried before "%s", and only the first match is replaced: "Wait for %s?" with
    // "Setup" gives "Wait for Setup?".
    for (const wchar_t* placeholder : {L"%ls", L"%s"})
    {
        const size_t at = format.find(placeholder);
        if (at != std::wstring::npos)
            return format.substr(0, at) + argument + format.substr(at + std::wcslen(placeholder));
    }
    return format;
}

UINT AnswerProgramOverdue(WPARAM timedOut, const std::wstring& displayName,
                          const std::function<std::wstring(int textId)>& lookupText,
                          const std::function<int(const std::wstring& text, UINT style)>& showAlert)
{
    // A timedOut of 1 picks the timed-out text; any other value picks the wait-failed text.
    const std::wstring format = lookupText ? lookupText(timedOut == 1 ? kTextProgramTimedOut : kTextProgramWaitFailed)
                                           : std::wstring();
    const int answer = showAlert ? showAlert(FormatWithArgument(format, displayName), MB_YESNO) : 0;
    // Only IDNO gives InstallFailed, so a 0 from a missing showAlert gives ProgramDone.
    return answer == IDNO ? AppMessage::InstallFailed : AppMessage::ProgramDone;
}
