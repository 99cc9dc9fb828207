/*
 * Checks the installer-error helpers. They parse an identifier out of an error record, fill a text
 * template from the record's numbered fields, answer a request through a text lookup and an alert
 * callback, pass a request through a message parameter, and ask the user about an overdue program.
 * Lambdas stand in for the main window's text table and message box, so nothing is shown on
 * screen.
 */
#include "engine/InstallerError.h"
#include "base/AppMessages.h"

#include <gtest/gtest.h>

// An identifier counts only after a leading "1: ", optionally preceded by "ID ", and the text is
// whatever follows. Without that form, including an empty message, the id is -1 and the text is
// the whole message.
TEST(InstallerErrors, IdentifierAndText)
{
    struct Case
    {
        const wchar_t* message;
        int id;
        const wchar_t* text;
    };
    const Case cases[] = {
        {L"1: 1935 2: {GUID} 3: 0x80070005", 1935, L"2: {GUID} 3: 0x80070005"},
        {L"1: ID 25015 2: x", 25015, L"2: x"},
        {L"1: 2203", 2203, L""},
        {L"Error 1603. A fatal error occurred.", -1, L"Error 1603. A fatal error occurred."},
        {L"1: no digits", -1, L"1: no digits"},
        {L"", -1, L""},
    };
    for (const Case& c : cases)
    {
        int id = 0;
        std::wstring text;
        ParseInstallerError(c.message, id, text);
        EXPECT_EQ(id, c.id) << testing::PrintToString(std::wstring(c.message));
        EXPECT_EQ(text, c.text) << testing::PrintToString(std::wstring(c.message));
    }
}

TEST(InstallerErrors, TemplatesAreFilledFromTheRecordFields)
{
    const std::wstring record = L"2: C:\\Program Files\\App\\app.exe 3: 5 12: part of field 3";
    // A field runs until the next field's marker, so "12: part of field 3" stays inside field 3.
    // [4] has no field and is left as written.
    EXPECT_EQ(FillErrorTemplate(L"Cannot write [2] (error [3]). [2] again, [4] stays.", record),
              L"Cannot write C:\\Program Files\\App\\app.exe (error 5 12: part of field 3). "
              L"C:\\Program Files\\App\\app.exe again, [4] stays.")
        << "a field runs to the next field's number";
    // A record without numbered fields leaves every placeholder unchanged.
    EXPECT_EQ(FillErrorTemplate(L"no fields: [2]", L"free text"), L"no fields: [2]");
    // A field is at most 260 characters; the result at most 5000.
    const std::wstring longField = L"2: " + std::wstring(600, L'x');
    EXPECT_EQ(FillErrorTemplate(L"[2]", longField).size(), 260u);
    // 30 brackets plus 21 fields of 260 characters make 5490 characters, which is cut back to
    // 5000.
    EXPECT_EQ(FillErrorTemplate(std::wstring(30, L'[') + L"[2][2][2][2][2][2][2][2][2][2][2][2][2][2][2][2][2][2][2][2][2]", longField).size(), 5000u);
}

TEST(InstallerErrors, TheMainWindowAnswers)
{
    ErrorRequest request;
    request.messageId = 1309;
    request.text = L"2: C:\\file.cab";
    request.style = MB_RETRYCANCEL | MB_ICONERROR;
    std::wstring shown;
    UINT shownStyle = 0;
    // The lookup supplies a template for 1309, which is filled from field 2. The style reaches the
    // alert unchanged, and its answer is both returned and stored in the request.
    const int answer = AnswerErrorRequest(
        request, [](int id) { return id == 1309 ? std::wstring(L"Error reading from file [2].") : std::wstring(); },
        [&](const std::wstring& text, UINT style) {
            shown = text;
            shownStyle = style;
            return IDRETRY;
        });
    EXPECT_EQ(answer, IDRETRY);
    EXPECT_EQ(request.result, IDRETRY);
    EXPECT_EQ(shown, L"Error reading from file C:\\file.cab.");
    EXPECT_EQ(shownStyle, static_cast<UINT>(MB_RETRYCANCEL | MB_ICONERROR));
    EXPECT_EQ(::WaitForSingleObject(request.completed.Get(), 0), WAIT_OBJECT_0) << "the engine thread is woken";

    ErrorRequest silent;
    silent.messageId = kSilentInstallerError;
    bool alerted = false;
    // The silent identifier answers IDIGNORE without calling the alert.
    EXPECT_EQ(AnswerErrorRequest(silent, nullptr, [&](const std::wstring&, UINT) { alerted = true; return 1; }), IDIGNORE);
    EXPECT_FALSE(alerted);

    // Without a text for the identifier the record is shown as it came; with
    // alerts suppressed the answer is 0.
    ErrorRequest plain;
    plain.messageId = 4242;
    plain.text = L"raw text";
    EXPECT_EQ(AnswerErrorRequest(plain, [](int) { return std::wstring(); },
                                 [&](const std::wstring& text, UINT) { shown = text; return 0; }),
              0);
    EXPECT_EQ(shown, L"raw text");

    // A request handed through a message is taken back exactly once.
    auto shared = std::make_shared<ErrorRequest>();
    // Posting holds a second reference inside the WPARAM until TakeErrorRequest hands it back and
    // releases it.
    const WPARAM posted = PostableErrorRequest(shared);
    EXPECT_EQ(shared.use_count(), 2);
    EXPECT_EQ(TakeErrorRequest(posted), shared);
    EXPECT_EQ(shared.use_count(), 1);
}

TEST(InstallerErrors, AnOverdueProgramAsksWhetherToGoOn)
{
    // Identifier kTextProgramTimedOut gets the "takes longer" text; any other identifier gets the
    // "waiting failed" text.
    const auto texts = [](int id) {
        return id == kTextProgramTimedOut ? std::wstring(L"%s takes longer than expected. Go on?")
                                          : std::wstring(L"Waiting for %ls failed. Go on?");
    };
    std::wstring asked;
    UINT style = 0;
    // Builds an alert that records the prompt and style by reference and always replies `reply`.
    const auto answer = [&](int reply) {
        return [&, reply](const std::wstring& text, UINT s) {
            asked = text;
            style = s;
            return reply;
        };
    };
    // A first argument of 1 selects the timed-out text, and 0 selects the other. IDNO fails the
    // install, while IDYES or a suppressed alert (0) carries on.
    EXPECT_EQ(AnswerProgramOverdue(1, L"Driver Setup", texts, answer(IDNO)), AppMessage::InstallFailed);
    EXPECT_EQ(asked, L"Driver Setup takes longer than expected. Go on?");
    EXPECT_EQ(style, static_cast<UINT>(MB_YESNO));
    EXPECT_EQ(AnswerProgramOverdue(0, L"Tool", texts, answer(IDYES)), AppMessage::ProgramDone);
    EXPECT_EQ(asked, L"Waiting for Tool failed. Go on?");
    EXPECT_EQ(AnswerProgramOverdue(1, L"Tool", texts, answer(0)), AppMessage::ProgramDone) << "alerts suppressed";

    // Only the first %s is replaced; %n, %x and %d are left as written.
    EXPECT_EQ(FormatWithArgument(L"%n%x %s %d", L"name"), L"%n%x name %d") << "nothing but one %s is formatted";
    EXPECT_EQ(FormatWithArgument(L"no placeholder", L"name"), L"no placeholder");
}
