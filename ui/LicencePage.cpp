#include "ui/LicencePage.h"

#include "config/Configuration.h"
#include "config/Package.h"
#include "controls/BigButton.h"
#include "controls/LinkButton.h"
#include "controls/RadioButton.h"
#include "controls/SkinDrawing.h"
#include "controls/StaticBitmap.h"
#include "controls/StaticText.h"
#include "engine/PackageEngine.h"
#include "resources/Fonts.h"
#include "ui/LicenceDialog.h"
#include "ui/Wizard.h"

namespace
{
constexpr int kInstallMode = 2;
constexpr unsigned kOkAlert = 0;
constexpr int kTextRightMargin = 76;
constexpr int kRadioRightMargin = 310;
constexpr int kRadioLeft = 65;
constexpr int kAcceptLineTop = 226;
constexpr int kDeclineLineTop = 256;
constexpr int kPlainTextId = 650;
constexpr int kStepTwoTextId = 651;

enum Command : WORD
{
    AcceptCommand = 104,
    DeclineCommand = 105,
    LicenceLink = 664,
    AcceptRadio = 666,
    DeclineRadio = 668,
};

enum TextId : long
{
    BandTitle = 40010,
    Welcome = 40012,
    StepOne = 40014,
    StepTwo = 40016,
    AcceptSentence = 40018,
    AcceptTooltip = 40019,
    DeclineLabel = 40020,
    DeclineTooltip = 40021,
    LinkTooltip = 40024,
    BlockedMessage = 40612,
};

enum Image : long
{
    StepOneNumber = 718,
    StepTwoNumber = 721,
};
} // namespace

AcceptTextParts SplitAcceptText(const std::wstring& text)
{
    const size_t first = text.find(L'%');
    if (first == std::wstring::npos)
        return AcceptTextParts{text, std::wstring(), std::wstring()};
    const size_t last = text.rfind(L'%');
    AcceptTextParts parts;
    parts.radio = text.substr(0, first);
    if (last > first)
        parts.link = text.substr(first + 1, last - first - 1);
    parts.afterLink = text.substr(last + 1);
    return parts;
}

LicencePage::LicencePage() : CInstallerPage(L"LicencePage") { SetTitle(NamedText(BandTitle)); }

LicencePage::~LicencePage()
{
    // The controls go before the page's window takes theirs with it.
    m_link.reset();
    m_accept.reset();
    m_decline.reset();
    m_afterLink.reset();
    m_texts.clear();
    m_stepNumbers.clear();
}

HWND LicencePage::CreatePage(HWND parent, int runMode)
{
    const HWND window = CInstallerPage::CreatePage(parent, runMode);
    if (!window)
        return window;
    m_texts.clear();
    m_stepNumbers.clear();
    const FontState& fonts = ProcessFonts();
    const SharedFonts shared = BuildSharedFonts(fonts.useSystemFont, fonts.skinFace);
    CreateWelcome(shared.large, shared.normal);
    CreateAcceptLine(shared.normal, shared.link);
    CreateDeclineLine(shared.normal);
    Decline();
    return window;
}

void LicencePage::AddText(const std::wstring& text, const RECT& rect, int controlId, const LOGFONTW& font)
{
    auto control = std::make_unique<CStaticText>(text);
    control->Create(m_hwnd, rect, controlId, Ui::Instance());
    control->SetFont(font);
    control->SetAutoSize(true); // it grows to its text
    m_texts.push_back(std::move(control));
}

void LicencePage::AddStepNumber(long imageId, const RECT& rect)
{
    auto number = std::make_unique<CStaticBitmap>(L"");
    number->Create(m_hwnd, rect, kPlainTextId, Ui::Instance());
    number->SetImage(SkinDrawing::Image(Ui::Resources(), imageId));
    number->SetBackgroundImage(m_background);
    m_stepNumbers.push_back(std::move(number));
}

void LicencePage::CreateWelcome(const LOGFONTW& large, const LOGFONTW& normal)
{
    const int right = Width() - kTextRightMargin;
    AddText(NamedText(Welcome), RECT{38, 88, right, 89}, kPlainTextId, large);
    AddStepNumber(StepOneNumber, RECT{38, 138, 58, 158});
    AddText(NamedText(StepOne), RECT{68, 141, right, 142}, kPlainTextId, normal);
    AddStepNumber(StepTwoNumber, RECT{38, 176, 58, 196});
    AddText(NamedText(StepTwo), RECT{68, 179, right, 180}, kStepTwoTextId, normal);
}

void LicencePage::CreateAcceptLine(const LOGFONTW& normal, const LOGFONTW& link)
{
    const AcceptTextParts parts = SplitAcceptText(Text(AcceptSentence));
    const int top = kAcceptLineTop;

    m_accept = std::make_unique<CRadioButton>(this, AcceptRadio);
    m_accept->Create(this, RECT{kRadioLeft, top, Width() - kRadioRightMargin, top + 1}, AcceptRadio,
                     Ui::Instance(), L"");
    m_accept->SetFont(normal);
    m_accept->SetLabel(parts.radio);
    m_accept->SetTooltip(Text(AcceptTooltip), false);
    m_accept->SizeToContent();

    const int linkLeft = m_accept->GetRect().right;
    m_link = std::make_unique<CLinkButton>();
    m_link->Create(m_hwnd, RECT{linkLeft, top, linkLeft + 1, top + 1}, LicenceLink, Ui::Instance());
    m_link->SetText(parts.link);
    m_link->SetTooltip(Text(LinkTooltip), false);
    m_link->SetAutoSize(true);
    m_link->SetFont(link);
    m_link->SizeToContent();

    const int afterLeft = m_link->GetRect().right;
    m_afterLink = std::make_unique<CStaticText>(parts.afterLink);
    m_afterLink->Create(m_hwnd, RECT{afterLeft, top, Width() - kTextRightMargin, top + 1}, kPlainTextId,
                        Ui::Instance());
    m_afterLink->SetFont(normal);
    m_afterLink->SetAutoSize(true);

    // Without a link in the sentence there is nothing to tab to or click.
    if (parts.link.empty())
        ::ShowWindow(m_link->Handle(), SW_HIDE);
    if (parts.afterLink.empty())
        ::ShowWindow(m_afterLink->Handle(), SW_HIDE);
    PlaceAcceptLine();
}

void LicencePage::CreateDeclineLine(const LOGFONTW& normal)
{
    const int top = kDeclineLineTop;
    m_decline = std::make_unique<CRadioButton>(this, DeclineRadio);
    m_decline->Create(this, RECT{kRadioLeft, top, Width() - kRadioRightMargin, top + 1}, DeclineRadio,
                      Ui::Instance(), L"");
    m_decline->SetFont(normal);
    m_decline->SetLabel(Text(DeclineLabel));
    m_decline->SetTooltip(Text(DeclineTooltip), false);
}

void LicencePage::PlaceAcceptLine()
{
    if (!m_accept || !m_link || !m_afterLink)
        return;
    m_accept->SizeToContent();
    m_link->SizeToContent();
    const RECT radio = m_accept->GetRect();
    RECT link = m_link->GetRect();
    // The link's line is centred on the radio button's label, which is
    // centred on the button's height.
    const int top = radio.top + ((radio.bottom - radio.top) - (link.bottom - link.top)) / 2;
    if (link.left != radio.right || link.top != top)
        m_link->MoveTo(radio.right, top);
    link = m_link->GetRect();
    const RECT after = m_afterLink->GetRect();
    if (after.left != link.right || after.top != top)
        m_afterLink->MoveTo(link.right, top);
}

void LicencePage::Paint(HDC dc)
{
    CInstallerPage::Paint(dc);
    PlaceAcceptLine();
    DrawLogo(dc);
}

bool LicencePage::IsAccepted() const { return m_accept && m_accept->IsSelected(); }

void LicencePage::Accept()
{
    if (m_accept)
        m_accept->Select();
    if (m_decline)
        m_decline->Deselect();
    if (m_next)
        m_next->SetState(CBigButton::Normal);
}

void LicencePage::Decline()
{
    if (m_decline)
        m_decline->Select();
    if (m_accept)
        m_accept->Deselect();
    if (m_next)
        m_next->SetState(CBigButton::Disabled);
}

void LicencePage::Proceed()
{
    CPackageEngine* engine = Ui::Engine();
    CConfiguration* configuration = Ui::Configuration();
    if (engine && configuration)
    {
        engine->EvaluateRules(nullptr, *configuration);
        CPackage* main = nullptr;
        if (configuration->GetPackage(configuration->GetMainPackageIndex(), main) && main &&
            main->action == ActionBlocked)
        {
            // Unattended there is nobody to tell and nothing to wait for:
            // the setup ends, reporting the refusal.
            if (IsUnattended())
            {
                if (IWizard* wizard = Wizard::Navigator())
                    wizard->CloseBlocked();
                return;
            }
            Ask(Text(BlockedMessage), kOkAlert);
            return;
        }
    }
    if (IWizard* wizard = Wizard::Navigator())
    {
        wizard->StartRun(kInstallMode);
        wizard->NextPage();
    }
}

void LicencePage::ShowLicence()
{
    IWizard* wizard = Wizard::Navigator();
    const std::wstring file = wizard ? wizard->LicenceFile() : std::wstring();
    // A new dialog each time; it lives as long as its loop runs.
    CLicenceDialog dialog;
    dialog.SetFile(file, CLicenceDialog::IsRichTextFile(file));
    if (dialog.Create(m_hwnd, ApplicationName()))
        dialog.RunModal(m_hwnd);
}

void LicencePage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const WORD command = LOWORD(wParam);
    const WORD code = HIWORD(wParam);
    if (command == NextButton || (command == Next && code == 0))
        Proceed();
    else if ((command == AcceptRadio && IsButtonClick(wParam)) || (command == AcceptCommand && code == 0))
        Accept();
    else if ((command == DeclineRadio && IsButtonClick(wParam)) || (command == DeclineCommand && code == 0))
        Decline();
    else
        CInstallerPage::OnCommand(wParam, lParam);
}

LRESULT LicencePage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The link's command, in its one form; a disabled page (a dialog of its
    // own is open) opens no second one.
    if (message == WM_COMMAND && wParam == LicenceLink)
    {
        if (::IsWindowEnabled(m_hwnd))
            ShowLicence();
        return 0;
    }
    return CInstallerPage::WindowProc(message, wParam, lParam);
}
