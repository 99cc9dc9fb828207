// The licence page (accepting, the accept sentence with its link, the rules
// checked by Next) and the licence dialog the link opens.
#include "ui/LicencePage.h"

#include "controls/BigButton.h"
#include "controls/LinkButton.h"
#include "controls/RadioButton.h"
#include "controls/StaticText.h"
#include "engine/PackageEngine.h"
#include "resources/Fonts.h"
#include "ui/AlertDialog.h"
#include "ui/LicenceDialog.h"
#include "ui/Wizard.h"

#include "tests/config/ConfigFixtures.h"
#include "tests/controls/TestSkin.h"
#include "tests/support/TestFiles.h"
#include "tests/ui/ModalDriver.h"
#include "tests/ui/RecordingWizard.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
constexpr int kInstall = 2;
constexpr COLORREF kPageColour = RGB(255, 255, 255);
// The 60 by 30 entry. The logo test expects it at the page's horizontal centre, 15 pixels below
// height - 108.
constexpr COLORREF kLogoColour = RGB(200, 30, 30);
constexpr wchar_t kAcceptSentence[] = L"I accept the terms. Click %here% to read them.";

std::vector<SolidImage> PageImages()
{
    std::vector<SolidImage> images = {{729, 611, 550, kPageColour},
                                      {701, 24, 24, RGB(0, 120, 0)},
                                      {950, 50, 50, RGB(10, 10, 10)},
                                      {956, 50, 50, RGB(40, 40, 40)},
                                      {724, 10, 10, RGB(0, 200, 0)},
                                      {792, 10, 10, RGB(0, 100, 0)},
                                      {713, 10, 10, RGB(200, 0, 0)},
                                      {789, 10, 10, RGB(100, 0, 0)},
                                      {722, 10, 10, RGB(0, 200, 100)},
                                      {728, 40, 40, RGB(240, 160, 0)},
                                      {745, 18, 14, RGB(200, 0, 0)},
                                      {50000, 18, 14, RGB(0, 0, 200)},
                                      {50010, 20, 16, RGB(120, 0, 0)},
                                      {752, 350, 40, RGB(30, 30, 90)},
                                      {751, 350, 4, RGB(250, 250, 250)},
                                      {750, 350, 60, RGB(200, 200, 200)},
                                      {718, 20, 20, RGB(0, 0, 150)},
                                      {721, 20, 20, RGB(0, 0, 160)},
                                      {900, 60, 30, kLogoColour}};
    // Ten more 24 by 20 images, each with its id minus 800 in the blue channel. For example, 930
    // gives RGB(0, 0, 130), so every one is distinct.
    for (long id : {930, 932, 934, 936, 937, 938, 940, 942, 944, 945})
        images.push_back({id, 24, 20, RGB(0, 0, id - 800)});
    return images;
}

// Text 40018 is the accept sentence, passed in so that single tests can build a page around
// another sentence.
std::vector<std::pair<long, std::wstring>> PageTexts(const std::wstring& acceptSentence)
{
    return {{40000, L"Orbilink"},
            {40010, L"Licence of %s"},
            {40012, L"Welcome to %s"},
            {40014, L"Step one."},
            {40016, L"Step two."},
            {40018, acceptSentence},
            {40019, L"Accept"},
            {40020, L"I do not accept."},
            {40021, L"Decline"},
            {40024, L"Read the terms"},
            {40612, L"Old Tool blocks the installation."}};
}

// The machine with the products the test installs, found by upgrade code.
class CFakeEngine : public CPackageEngine
{
public:
    CFakeEngine() : CPackageEngine(nullptr, false) {}
    // Looks the upgrade code up in installed. If it is there, one product with the stored version
    // is appended and the call returns true. Otherwise it returns false and leaves found
    // untouched.
    bool QueryRelatedProducts(const std::wstring& upgradeCode, std::vector<RelatedProduct>& found) override
    {
        const auto it = installed.find(upgradeCode);
        if (it == installed.end())
            return false;
        found.push_back({L"Installed product", L"{P}", it->second});
        return true;
    }
    // Maps an upgrade code to the installed version. An empty map means nothing blocks.
    std::map<std::wstring, std::wstring> installed;
};

void Click(HWND control)
{
    ::SendMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, 0);
    ::SendMessageW(control, WM_LBUTTONUP, 0, 0);
}

void Command(const CInstallerPage& page, WORD id, WORD code)
{
    ::SendMessageW(page.Handle(), WM_COMMAND, MAKEWPARAM(id, code), 0);
}

// Runs a message through the dialog's navigation as its loop would.
bool Navigate(HWND dialog, HWND target, UINT message, WPARAM key)
{
    // The fields are the target window, the message, the key as wParam, and zero for lParam and
    // time. IsDialogMessageW returns nonzero when it handled the message.
    MSG msg{target, message, key, 0, 0, {}};
    return ::IsDialogMessageW(dialog, &msg) != FALSE;
}

bool QuitPending()
{
    MSG message;
    // PM_NOREMOVE leaves the WM_QUIT in place. The tests read a pending quit as the dialog's loop
    // having been told to end.
    return ::PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) != FALSE;
}

std::wstring WindowText(HWND window)
{
    // One extra character leaves room for the terminator. The string is then cut to the count
    // copied, so an empty window gives "".
    std::wstring text(static_cast<size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<size_t>(::GetWindowTextW(window, &text[0], static_cast<int>(text.size()))));
    return text;
}

// The skin and owner are shared by the suite. Each test gets a fresh wizard and a LicencePage
// created in install mode. Members are destroyed in reverse order, so the page goes before the
// wizard.
class LicencePageTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_skin = std::make_unique<CTestSkin>(PageImages(), PageTexts(kAcceptSentence));
        s_owner = std::make_unique<CTestOwner>();
    }
    static void TearDownTestSuite()
    {
        // These are torn down in the reverse order of their creation.
        s_owner.reset();
        s_skin.reset();
    }
    void SetUp() override
    {
        ASSERT_TRUE(s_skin->Ready());
        ASSERT_NE(page.CreatePage(s_owner->Handle(), kInstall), nullptr);
    }

    static inline std::unique_ptr<CTestSkin> s_skin;
    static inline std::unique_ptr<CTestOwner> s_owner;
    CRecordingWizard wizard;
    LicencePage page;
};
} // namespace

// The cut uses the first and the last '%'. In "Three % of 100%% here" the link runs from index 6
// to the second '%' of "%%", so it keeps an inner '%'. A single '%' gives an empty link. "%%"
// leaves all three parts empty.
TEST(AcceptText, IsCutAtTheFirstAndTheLastPercentSign)
{
    struct Case
    {
        const wchar_t* text;
        const wchar_t* radio;
        const wchar_t* link;
        const wchar_t* after;
    } cases[] = {
        {L"I accept. Click %here% to read.", L"I accept. Click ", L"here", L" to read."},
        {L"I accept the terms.", L"I accept the terms.", L"", L""},
        {L"", L"", L"", L""},
        {L"%here% first", L"", L"here", L" first"},
        {L"Ends with the %link%", L"Ends with the ", L"link", L""},
        {L"Only one % sign", L"Only one ", L"", L" sign"},
        {L"Three % of 100%% here", L"Three ", L" of 100%", L" here"},
        {L"%%", L"", L"", L""},
    };
    for (const Case& c : cases)
    {
        const AcceptTextParts parts = SplitAcceptText(c.text);
        EXPECT_EQ(parts.radio, c.radio) << testing::PrintToString(std::wstring(c.text));
        EXPECT_EQ(parts.link, c.link) << testing::PrintToString(std::wstring(c.text));
        EXPECT_EQ(parts.afterLink, c.after) << testing::PrintToString(std::wstring(c.text));
    }
}

TEST(AcceptText, IsLaidOutAsOneParagraphAroundItsLink)
{
    // Ten pixels a character, twelve in the link's font.
    const SentenceMeasure measure = [](SentencePart part, const std::wstring& text) {
        // The lengths are fixed, so the expected positions below can be worked out by hand.
        return static_cast<int>(text.size()) * (part == SentencePart::Link ? 12 : 10);
    };
    // Short names keep the case table readable.
    constexpr SentencePart B = SentencePart::BeforeLink, L = SentencePart::Link, A = SentencePart::AfterLink;
    struct Run
    {
        SentencePart part;
        std::wstring text;
        int line;
        int left;
    };
    struct Case
    {
        const char* what;
        const wchar_t* sentence;
        int right; // the first line starts at 100, the others at 80
        std::vector<Run> runs;
    } cases[] = {
        {"all on one line", L"I accept. Click %here% to read.", 1000,
         {{B, L"I accept. Click ", 0, 100}, {L, L"here", 0, 260}, {A, L" to read.", 0, 308}}},
        {"the rest goes on after the link and wraps at the full width",
         L"I accept. Click %here% to see the terms and conditions.", 500,
         {{B, L"I accept. Click ", 0, 100},
          {L, L"here", 0, 260},
          {A, L" to see the terms", 0, 308},
          {A, L"and conditions.", 1, 80}}},
        {"a link that does not fit starts the next line", L"I accept. Click %here% to see the terms.", 300,
         {{B, L"I accept. Click", 0, 100}, {L, L"here", 1, 80}, {A, L" to see the", 1, 128}, {A, L"terms.", 2, 80}}},
        {"what touches the link moves with it", L"Klicken Sie %hier%, um anzuzeigen.", 270,
         {{B, L"Klicken Sie", 0, 100}, {L, L"hier", 1, 80}, {A, L", um", 1, 128}, {A, L"anzuzeigen.", 2, 80}}},
        {"the text before the link flows too", L"I accept all the terms and conditions. Click %here% now.", 300,
         {{B, L"I accept all the", 0, 100},
          {B, L"terms and conditions.", 1, 80},
          {B, L"Click ", 2, 80},
          {L, L"here", 2, 140},
          {A, L" now.", 2, 188}}},
        {"a link of several words stays whole", L"Click %the licence% now", 250,
         {{B, L"Click", 0, 100}, {L, L"the licence", 1, 80}, {A, L"now", 2, 80}}},
        {"the link first", L"%here% first", 300, {{L, L"here", 0, 100}, {A, L" first", 0, 148}}},
        {"no link", L"I accept the terms.", 300, {{B, L"I accept the terms.", 0, 100}}},
        {"a link wider than a line overhangs on its own line", L"Read %averyverylongword%", 200,
         {{B, L"Read", 0, 100}, {L, L"averyverylongword", 1, 80}}},
        {"nothing", L"", 300, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::vector<SentenceRun> runs =
            LayOutAcceptSentence(SplitAcceptText(c.sentence), {100, 80, c.right}, measure);
        ASSERT_EQ(runs.size(), c.runs.size());
        for (size_t i = 0; i < runs.size(); ++i)
        {
            SCOPED_TRACE(testing::Message() << "run " << i);
            EXPECT_EQ(runs[i].part, c.runs[i].part);
            EXPECT_EQ(runs[i].text, c.runs[i].text);
            EXPECT_EQ(runs[i].line, c.runs[i].line);
            EXPECT_EQ(runs[i].left, c.runs[i].left);
            // Each run's width must equal the measure of its own text.
            EXPECT_EQ(runs[i].width, measure(runs[i].part, runs[i].text));
        }
    }
}

TEST_F(LicencePageTest, StartsDeclinedWithItsControlsInPlace)
{
    EXPECT_EQ(page.Name(), L"LicencePage");
    EXPECT_FALSE(page.IsAccepted());
    ASSERT_NE(page.AcceptButton(), nullptr);
    ASSERT_NE(page.DeclineButton(), nullptr);
    EXPECT_TRUE(page.DeclineButton()->IsSelected());
    EXPECT_FALSE(page.AcceptButton()->IsSelected());
    EXPECT_EQ(page.NextButtonControl()->GetState(), CBigButton::Disabled) << "Next waits for the acceptance";
    // 664, 666 and 668 are the ids the later tests command as the link, accept and decline.
    for (int id : {664, 666, 668, 651})
        EXPECT_NE(::GetDlgItem(page.Handle(), id), nullptr) << id;

    EXPECT_EQ(page.AcceptButton()->Label(), L"I accept the terms. Click ");
    EXPECT_EQ(page.DeclineButton()->Label(), L"I do not accept.");
    EXPECT_EQ(page.Link()->Text(), L"here");
    EXPECT_EQ(page.TextAfterLink()->Text(), L" to read them.");

    // Radio buttons at x = 65 on their lines; the link right after the
    // accept button's label, the rest of the sentence right after the link.
    const RECT accept = page.AcceptButton()->GetRect();
    const RECT decline = page.DeclineButton()->GetRect();
    const RECT link = page.Link()->GetRect();
    const RECT after = page.TextAfterLink()->GetRect();
    EXPECT_EQ(accept.left, 65);
    EXPECT_EQ(accept.top, 226);
    EXPECT_EQ(decline.left, 65);
    EXPECT_EQ(decline.top, 256);
    // The accept button is sized to its 24-pixel face plus its label, so its right edge is where
    // the link starts.
    EXPECT_GT(accept.right - accept.left, 24 + 40) << "sized to face and label";
    EXPECT_EQ(link.left, accept.right);
    EXPECT_GT(link.right, link.left);
    EXPECT_EQ(after.left, link.right);
    EXPECT_EQ(after.top, link.top);
    // The centres of the link's line and the label's line must agree within one pixel.
    EXPECT_NEAR((link.top + link.bottom) / 2.0, (accept.top + accept.bottom) / 2.0, 1.0)
        << "the link's line is centred on the label's";
}

TEST(LicencePage, ASentenceWithoutLinkIsAllTheRadioButtons)
{
    struct Case
    {
        const wchar_t* sentence;
        const wchar_t* radio;
        const wchar_t* link;
        const wchar_t* after;
    } cases[] = {
        {L"I accept everything.", L"I accept everything.", L"", L""},
        {L"Read %the licence%", L"Read ", L"the licence", L""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.sentence)));
        // Each sentence needs its own skin, because the sentence is text 40018 in the skin's
        // texts.
        CTestSkin skin(PageImages(), PageTexts(c.sentence));
        ASSERT_TRUE(skin.Ready());
        CTestOwner owner;
        LicencePage page;
        ASSERT_NE(page.CreatePage(owner.Handle(), kInstall), nullptr);
        EXPECT_EQ(page.AcceptButton()->Label(), c.radio);
        EXPECT_EQ(page.Link()->Text(), c.link);
        EXPECT_EQ(page.TextAfterLink()->Text(), c.after);
        // An empty link or text is left out of the page, not an invisible
        // tab stop.
        page.ShowPage(0, 0);
        // An empty link or tail has its window hidden, so it takes no tab stop.
        EXPECT_EQ(::IsWindowVisible(page.Link()->Handle()) != FALSE, c.link[0] != L'\0');
        EXPECT_EQ(::IsWindowVisible(page.TextAfterLink()->Handle()) != FALSE, c.after[0] != L'\0');
    }
}

TEST_F(LicencePageTest, AcceptingEnablesNextAndDecliningDisablesItAgain)
{
    struct Step
    {
        WORD id;
        WORD code;
        bool accepted;
    };
    // 666 and 668 act on codes 0 and 0x0202, the value of WM_LBUTTONUP. The keyboard ids 104 and
    // 105 act only on code 0. Every other code leaves the state unchanged, which is why {105, 2}
    // keeps it accepted.
    const std::vector<Step> steps = {
        {666, 0x0202, true},  {668, 0, false},     {104, 0, true}, {105, 0, false},
        {666, 0, true},       {668, 0x0202, false}, {666, 5, false}, // radio buttons send only two forms
        {104, 1, false},      {666, 0x0202, true},  {105, 2, true},
    };
    for (const Step& step : steps)
    {
        Command(page, step.id, step.code);
        SCOPED_TRACE(testing::Message() << step.id << "/" << step.code);
        EXPECT_EQ(page.IsAccepted(), step.accepted);
        EXPECT_EQ(page.AcceptButton()->IsSelected(), step.accepted);
        EXPECT_EQ(page.DeclineButton()->IsSelected(), !step.accepted);
        EXPECT_EQ(page.NextButtonControl()->GetState(), step.accepted ? CBigButton::Normal : CBigButton::Disabled);
    }
    // Choosing accept or decline never calls the wizard.
    EXPECT_EQ(wizard.Calls(), "");

    // The real radio buttons, clicked.
    Click(page.DeclineButton()->Handle());
    EXPECT_FALSE(page.IsAccepted());
    Click(page.AcceptButton()->Handle());
    EXPECT_TRUE(page.IsAccepted());
    EXPECT_FALSE(page.DeclineButton()->IsSelected()) << "the page keeps the pair consistent";
    EXPECT_EQ(page.NextButtonControl()->GetState(), CBigButton::Normal);
}

TEST_F(LicencePageTest, NextStartsTheInstallUnlessTheMainPackageIsBlocked)
{
    // PKG1 is the main package. The blocking product is found by upgrade code {OLD}, which the
    // engine reports as installed in the blocked cases.
    ReadConfig read(L"[GENERAL]\nMAINPACKAGE=PKG1\n"
                    L"[BLOCKING PRODUCT]\nUPGRADECODE={OLD}\n"
                    L"[PKG1]\nPACKAGENAME=main\nUPGRADECODE={M}\nVERSION=1.0\nPRODUCTGUID={MAIN}\n"
                    L"[PKG2]\nPACKAGENAME=tool\nUPGRADECODE={T}\nVERSION=1.0\nPRODUCTGUID={TOOL}\n");
    CFakeEngine engine;
    struct Case
    {
        const char* what;
        bool withRules;
        bool blocked;
        WORD id;
        WORD code;
        bool alert;
        const char* calls;
        bool unattended = false;
    } cases[] = {
        {"Next button, nothing blocks", true, false, 660, WM_LBUTTONUP, false, "start 2 next"},
        {"keyboard Next", true, false, 100, 0, false, "start 2 next"},
        {"without engine or configuration", false, false, 660, 0, false, "start 2 next"},
        {"blocked: the alert, and the page stays", true, true, 660, WM_LBUTTONUP, true, ""},
        {"blocked, keyboard Next", true, true, 100, 0, true, ""},
        {"another form of 100 goes to the page base", true, true, 100, 7, false, "next"},
        {"blocked and unattended: nobody to ask, the setup ends", true, true, 100, 0, false, "blocked", true},
    };
    // The page is accepted once, up front, because Next acts only on an accepted page, and every
    // case relies on that.
    page.ShowPage(0, 0);
    Command(page, 666, 0x0202);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        wizard.calls.clear();
        engine.installed.clear();
        if (c.blocked)
            engine.installed[L"{OLD}"] = L"1.0";
        // Engine and configuration are process-wide, so both are cleared after each case and no
        // later case or test sees them. Without either of them no rules run and Next proceeds.
        Wizard::SetEngine(c.withRules ? &engine : nullptr);
        Ui::SetConfiguration(c.withRules ? &read.config : nullptr);
        int alerts = 0;
        size_t buttons = 0;
        WhenWindowShows(kAlertClassName, [&](HWND alert) {
            ++alerts;
            buttons = 0;
            // Counts the alert's children other than its close button. A count of 1 means an alert
            // with only OK.
            for (HWND child = ::GetWindow(alert, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
                buttons += ::GetDlgCtrlID(child) != CAlertDialog::kCloseButtonId;
            Click(::GetDlgItem(alert, IDOK));
        });
        // Unattended is set for this case only and switched off right after the command.
        page.SetUnattended(c.unattended);
        Command(page, c.id, c.code);
        page.SetUnattended(false);
        ModalDriver::Stop();
        Wizard::SetEngine(nullptr);
        Ui::SetConfiguration(nullptr);
        EXPECT_EQ(wizard.Calls(), c.calls);
        EXPECT_EQ(alerts, c.alert ? 1 : 0);
        if (c.alert)
        {
            EXPECT_EQ(buttons, 1u) << "an OK-only alert";
        }
        EXPECT_TRUE(page.IsAccepted()) << "the licence stays accepted";
    }
    // read.Package(0) is PKG1. The last cases were blocked, so its action is ActionBlocked, as
    // evaluated when Next was pressed.
    CPackage* main = read.Package(0);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->action, ActionBlocked) << "the rules were evaluated at Next";
}

TEST_F(LicencePageTest, TheLinkOpensTheLicenceInAModalDialog)
{
    TestFiles::CTempFolder folder;
    // The rich file must show as its rendered text, "Rich licence text.", without the RTF markup.
    const std::string rtf = "{\\rtf1\\ansi Rich {\\b licence} text.}";
    const std::wstring plainText = L"Plain {\\rtf1 licence} text.";
    // Builds a UTF-16LE file: the FF FE mark, then each character's low byte followed by its high
    // byte. The braces in it must appear literally, because a .txt file is shown as plain text.
    std::string plainBytes("\xFF\xFE", 2);
    for (wchar_t c : plainText)
        plainBytes += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
    TestFiles::WriteBytes(folder / L"Licence_eng.RTF", rtf);
    TestFiles::WriteBytes(folder / L"Licence_eng.txt", plainBytes);

    enum Close
    {
        CloseButton,
        AltF4,
    };
    enum Open
    {
        Mouse,
        EnterKey,
    };
    struct Case
    {
        const wchar_t* file;
        Open open;
        Close close;
        const wchar_t* shown;
    } cases[] = {
        {L"Licence_eng.RTF", Mouse, CloseButton, L"Rich licence text."},
        {L"Licence_eng.txt", EnterKey, AltF4, L"Plain {\\rtf1 licence} text."},
        {L"Licence_missing.rtf", Mouse, CloseButton, L""},
    };
    page.ShowPage(100, 100);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.file)));
        // The path the page opens is taken from the wizard, so each case points it at another
        // file. A missing file shows empty text.
        wizard.licenceFile = folder / c.file;
        bool pageDisabled = false;
        bool textHasFocus = false;
        // This value tells a dialog that never opened apart from one showing empty text.
        std::wstring shown = L"(no dialog)";
        RECT dialogRect{};
        WhenWindowShows(kLicenceDialogClassName, [&](HWND dialog) {
            pageDisabled = !::IsWindowEnabled(page.Handle());
            const HWND text = ::GetDlgItem(dialog, CLicenceDialog::kTextViewId);
            textHasFocus = text && ::GetFocus() == text;
            shown = WindowText(text);
            ::GetWindowRect(dialog, &dialogRect);
            if (c.close == CloseButton)
                Click(::GetDlgItem(dialog, CLicenceDialog::kCloseButtonId));
            else
                ::PostMessageW(::GetFocus(), WM_SYSKEYDOWN, VK_F4, 0x20000001); // Alt held
        });
        if (c.open == Mouse)
        {
            Click(page.Link()->Handle());
        }
        else
        {
            ::SetFocus(page.Link()->Handle());
            ::SendMessageW(page.Link()->Handle(), WM_KEYUP, VK_RETURN, 0);
        }
        ModalDriver::Stop();
        EXPECT_TRUE(pageDisabled) << "the page is disabled while the dialog runs";
        EXPECT_TRUE(textHasFocus) << "the licence text has the keyboard focus";
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(::FindWindowW(kLicenceDialogClassName, nullptr), nullptr) << "closed";
        EXPECT_TRUE(::IsWindowEnabled(page.Handle())) << "the page is enabled again";
        EXPECT_EQ(::GetActiveWindow(), page.Handle()) << "and active";

        // 350 wide, as high as an alert without text, centred on the page.
        const int height = dialogRect.bottom - dialogRect.top;
        EXPECT_EQ(dialogRect.right - dialogRect.left, 350);
        EXPECT_GE(height, 214);
        EXPECT_LE(height, 230);
        // The page is at x 100 and 611 wide, so the dialog starts at 100 + 261 / 2 = 230.
        EXPECT_EQ(dialogRect.left, 100 + (611 - 350) / 2);
        // The vertical position is centred the same way, using the measured height of 214 to 230.
        EXPECT_EQ(dialogRect.top, 100 + (550 - height) / 2);
    }
    EXPECT_EQ(wizard.Calls(), "") << "opening the licence is no navigation";
}

TEST_F(LicencePageTest, EscapeAndEnterDoNotEndTheLicenceDialog)
{
    page.ShowPage(0, 0);
    bool quitAfterEscape = true;
    bool quitAfterEnter = true;
    bool openAfterKeys = false;
    LRESULT enterCode = 0;
    LRESULT otherCode = -1;
    WhenWindowShows(kLicenceDialogClassName, [&](HWND dialog) {
        const HWND text = ::GetFocus();
        // The keys go through IsDialogMessageW as the modal loop would pass them. Neither Escape
        // nor Enter may leave a quit pending.
        Navigate(dialog, text, WM_KEYDOWN, VK_ESCAPE);
        quitAfterEscape = QuitPending();
        Navigate(dialog, text, WM_KEYDOWN, VK_RETURN);
        Navigate(dialog, text, WM_KEYUP, VK_RETURN);
        quitAfterEnter = QuitPending();
        openAfterKeys = ::IsWindowVisible(dialog) && ::GetFocus() == text;

        // The dialog asks for Enter itself when it is asked about it.
        MSG enter{dialog, WM_KEYDOWN, VK_RETURN, 0, 0, {}};
        MSG other{dialog, WM_KEYDOWN, 'A', 0, 0, {}};
        // With DLGC_WANTALLKEYS for Enter, dialog navigation hands Enter to the window instead of
        // treating it as the default button. Any other key gets 0.
        enterCode = ::SendMessageW(dialog, WM_GETDLGCODE, VK_RETURN, reinterpret_cast<LPARAM>(&enter));
        otherCode = ::SendMessageW(dialog, WM_GETDLGCODE, 'A', reinterpret_cast<LPARAM>(&other));
        Click(::GetDlgItem(dialog, CLicenceDialog::kCloseButtonId));
    });
    Click(page.Link()->Handle());
    ModalDriver::Stop();
    EXPECT_FALSE(quitAfterEscape) << "Escape does not close the licence";
    EXPECT_FALSE(quitAfterEnter) << "Enter does not close it either";
    EXPECT_TRUE(openAfterKeys);
    EXPECT_EQ(enterCode, DLGC_WANTALLKEYS);
    EXPECT_EQ(otherCode, 0);
    EXPECT_EQ(wizard.Calls(), "") << "nothing reached the page";
}

TEST_F(LicencePageTest, ADisabledPageOpensNoSecondDialog)
{
    ::EnableWindow(page.Handle(), FALSE);
    ::SendMessageW(page.Handle(), WM_COMMAND, 664, 0);
    EXPECT_EQ(::FindWindowW(kLicenceDialogClassName, nullptr), nullptr);
    ::EnableWindow(page.Handle(), TRUE);
}

TEST(LicenceDialog, KnowsRichTextByItsExtension)
{
    struct Case
    {
        const wchar_t* path;
        bool rich;
    } cases[] = {
        {L"C:\\Cache\\Installer\\Eula\\Licence_eng.rtf", true},
        {L"C:\\Cache\\Installer\\Eula\\Licence_eng.RTF", true},
        {L"Licence_eng.Rtf", true},
        {L"C:\\Cache\\Installer\\Eula\\Licence_eng.txt", false},
        {L"C:\\Cache\\Installer\\Eula\\Licence_eng.rtf.txt", false},
        {L"C:\\Cache\\my.rtf\\Licence", false},
        {L"C:\\Cache\\Licence_eng.rtfx", false},
        {L"", false},
    };
    // ".rtf" counts only as the final extension, in any letter case. ".rtf.txt", a folder named
    // "my.rtf", ".rtfx" and an empty path are all plain.
    for (const Case& c : cases)
        EXPECT_EQ(CLicenceDialog::IsRichTextFile(c.path), c.rich) << testing::PrintToString(std::wstring(c.path));
}

TEST(LicenceDialog, DrawsInTheFaceThePagesUse)
{
    // Fonts are process state, so they are saved here and restored after the loop.
    const FontState saved = ProcessFonts();
    LOGFONTW system{};
    ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof system, &system);
    for (bool useSystemFont : {false, true})
    {
        SCOPED_TRACE(useSystemFont ? "system font" : "skin font");
        ProcessFonts().skinFace = L"Varda Sans SemiBold";
        ProcessFonts().useSystemFont = useSystemFont;
        CLicenceDialog dialog;
        LOGFONTW title{};
        // The title font takes the skin's face, or the face of DEFAULT_GUI_FONT when useSystemFont
        // is set. Its height is 17 in both cases.
        ASSERT_NE(::GetObjectW(dialog.TitleFont(), sizeof title, &title), 0);
        const std::wstring expected = useSystemFont ? system.lfFaceName : L"Varda Sans SemiBold";
        EXPECT_EQ(std::wstring(title.lfFaceName), expected);
        EXPECT_EQ(title.lfHeight, 17);
    }
    ProcessFonts() = saved;
}

TEST(LicenceDialog, TakesItsWindowAlongWhenItGoesUnshown)
{
    // Made for the page but never run: the object's end must not leave a
    // popup behind over the disabled-looking page, nor reach the gone object.
    CTestOwner owner;
    HWND shown = nullptr;
    {
        CLicenceDialog dialog;
        dialog.SetFile(L"missing.rtf", true);
        // Create shows the window without any modal run, so only the destructor removes it.
        ASSERT_TRUE(dialog.Create(owner.Handle(), L"Licence"));
        shown = dialog.Handle();
        EXPECT_TRUE(::IsWindowVisible(shown));
        EXPECT_NE(::GetDlgItem(shown, CLicenceDialog::kCloseButtonId), nullptr);
        EXPECT_NE(::GetDlgItem(shown, CLicenceDialog::kTextViewId), nullptr);
    }
    // Leaving the scope destroys the window and leaves the owner enabled.
    EXPECT_FALSE(::IsWindow(shown));
    EXPECT_TRUE(::IsWindowEnabled(owner.Handle()));
}

TEST_F(LicencePageTest, PaintsTheLogoAboveTheButtons)
{
    page.ShowPage(0, 0);
    ::UpdateWindow(page.Handle());
    HDC dc = ::GetDC(page.Handle());
    // The logo is read at (305, 457). The 60-wide logo, centred, covers roughly 275 to 335, so the
    // pixel 40 to the left at 265 is background.
    const COLORREF logo = ::GetPixel(dc, 611 / 2, 550 - 108 + 15);
    const COLORREF beside = ::GetPixel(dc, 611 / 2 - 40, 550 - 108 + 15);
    ::ReleaseDC(page.Handle(), dc);
    EXPECT_EQ(logo, kLogoColour) << "logo 900 centred at H - 108";
    EXPECT_EQ(beside, kPageColour);
}

TEST(LicencePage, TheAcceptSentenceWrapsAsOneParagraphWithTheLinkInIt)
{
    const std::wstring sentence =
        L"I accept the terms and conditions of this licence. Click %here% to see the terms and conditions "
        L"of this licence, which go on for quite a while.";
    CTestSkin skin(PageImages(), PageTexts(sentence));
    ASSERT_TRUE(skin.Ready());
    CTestOwner owner;
    LicencePage page;
    ASSERT_NE(page.CreatePage(owner.Handle(), kInstall), nullptr);
    page.ShowPage(0, 0);
    ::UpdateWindow(page.Handle());
    // Each further line of the sentence is a window of its own, so every piece is repainted before
    // its rectangle is read.
    for (const auto& piece : page.SentencePieces())
        ::UpdateWindow(piece->Handle());
    ::UpdateWindow(page.TextAfterLink()->Handle());

    const RECT accept = page.AcceptButton()->GetRect();
    const RECT link = page.Link()->GetRect();
    const RECT after = page.TextAfterLink()->GetRect();
    const int labelLeft = 65 + 24; // after the radio button's face
    // The right edge of the paragraph, 535, which no line may pass.
    const int right = 611 - 76;

    EXPECT_EQ(page.AcceptButton()->Label(), L"I accept the terms and conditions of this licence. Click ");
    EXPECT_NEAR((link.top + link.bottom) / 2.0, (accept.top + accept.bottom) / 2.0, 1.0)
        << "the link follows on the radio button's line";
    EXPECT_GT(link.left, labelLeft + 200);
    EXPECT_EQ(after.left, link.right) << "the rest goes on right after the link";
    // The tail's line is centred vertically on the accept button's rectangle.
    EXPECT_EQ(after.top, accept.top + ((accept.bottom - accept.top) - (after.bottom - after.top)) / 2);
    EXPECT_LE(after.right, right);

    // The rest wraps at the paragraph's full width, line under line.
    ASSERT_FALSE(page.SentencePieces().empty());
    int lineTop = after.top;
    const int lineHeight = after.bottom - after.top;
    std::wstring shown = page.AcceptButton()->Label() + page.Link()->Text() + page.TextAfterLink()->Text();
    for (const auto& piece : page.SentencePieces())
    {
        const RECT rect = piece->GetRect();
        // Each piece sits one line height below the one before it, starting at the label's left
        // edge.
        lineTop += lineHeight;
        EXPECT_EQ(rect.left, labelLeft);
        EXPECT_EQ(rect.top, lineTop);
        EXPECT_EQ(rect.bottom - rect.top, lineHeight) << "one line each";
        EXPECT_LE(rect.right, right);
        // Pieces are joined with one space, because the wrap drops the space at each break.
        shown += L" " + piece->Text();
    }
    EXPECT_EQ(shown, L"I accept the terms and conditions of this licence. Click here to see the terms and conditions "
                     L"of this licence, which go on for quite a while.");
    // The decline button moves down to at least 5 pixels below the sentence's last line.
    EXPECT_GE(page.DeclineButton()->GetRect().top, lineTop + lineHeight + 5) << "the decline line moves down";

    // The link is clickable where its text is drawn.
    POINT centre{(link.left + link.right) / 2, (link.top + link.bottom) / 2};
    // The GetRect values are used directly as page client coordinates, as ChildWindowFromPoint
    // expects, so the link window must lie under its own drawn text.
    EXPECT_EQ(::ChildWindowFromPoint(page.Handle(), centre), page.Link()->Handle());
}
