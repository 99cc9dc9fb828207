#include "ui/LicencePage.h"

#include "config/Configuration.h"
#include "config/Package.h"
#include "controls/BigButton.h"
#include "controls/LinkButton.h"
#include "controls/RadioButton.h"
#include "controls/StaticBitmap.h"
#include "controls/StaticText.h"
#include "engine/PackageEngine.h"
#include "resources/Fonts.h"
#include "resources/SkinImage.h"
#include "ui/LicenceDialog.h"
#include "ui/Wizard.h"
#include "window/SkinDrawing.h"

#include <algorithm>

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

// The widths and line heights of the accept sentence's texts in the fonts
// its controls draw them with, measured at the scale they are drawn at.
class CSentenceFonts
{
public:
    CSentenceFonts(const LOGFONTW& normal, const LOGFONTW& link, const CDisplayScale& scale)
        : m_normal(::CreateFontIndirectW(&normal)), m_link(::CreateFontIndirectW(&link))
    {
        CScaledDc::MapForGood(m_dc.Get(), scale);
    }
    int Width(SentencePart part, const std::wstring& text) const
    {
        CSelectObject selected(m_dc.Get(), Font(part));
        SIZE size{};
        ::GetTextExtentPoint32W(m_dc.Get(), text.c_str(), static_cast<int>(text.size()), &size);
        return size.cx;
    }
    int LineHeight(SentencePart part) const
    {
        CSelectObject selected(m_dc.Get(), Font(part));
        TEXTMETRICW metrics{};
        ::GetTextMetricsW(m_dc.Get(), &metrics);
        return metrics.tmHeight;
    }

private:
    HFONT Font(SentencePart part) const { return part == SentencePart::Link ? m_link.Get() : m_normal.Get(); }

    CMemoryDC m_dc;
    CFont m_normal;
    CFont m_link;
};
} // namespace

LicencePage::LicencePage() : CInstallerPage(L"LicencePage") { SetTitle(NamedText(BandTitle)); }

LicencePage::~LicencePage()
{
    // The controls go before the page's window takes theirs with it.
    m_link.reset();
    m_accept.reset();
    m_decline.reset();
    m_afterLink.reset();
    m_sentencePieces.clear();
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
    m_sentencePieces.clear();
    const FontState& fonts = ProcessFonts();
    const SharedFonts shared = BuildSharedFonts(fonts.useSystemFont, fonts.skinFace);
    CreateWelcome(shared.large, shared.normal);
    // A sentence on more lines than one pushes the decline line down.
    const int extraHeight = CreateAcceptLine(shared.normal, shared.link);
    CreateDeclineLine(shared.normal, kDeclineLineTop + extraHeight);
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

void LicencePage::AddStepNumber(long imageId, const wchar_t* spoken, const RECT& rect)
{
    auto number = std::make_unique<CStaticBitmap>(spoken);
    number->Create(m_hwnd, rect, kPlainTextId, Ui::Instance());
    number->SetImage(SkinDrawing::Image(Ui::Resources(), imageId));
    number->SetBackgroundImage(m_background);
    m_stepNumbers.push_back(std::move(number));
}

void LicencePage::CreateWelcome(const LOGFONTW& large, const LOGFONTW& normal)
{
    const int right = Width() - kTextRightMargin;
    AddText(NamedText(Welcome), RECT{38, 88, right, 89}, kPlainTextId, large);
    AddStepNumber(StepOneNumber, L"1", RECT{38, 138, 58, 158});
    AddText(NamedText(StepOne), RECT{68, 141, right, 142}, kPlainTextId, normal);
    AddStepNumber(StepTwoNumber, L"2", RECT{38, 176, 58, 196});
    AddText(NamedText(StepTwo), RECT{68, 179, right, 180}, kStepTwoTextId, normal);
}

int LicencePage::CreateAcceptLine(const LOGFONTW& normal, const LOGFONTW& link)
{
    const AcceptTextParts parts = SplitAcceptText(Text(AcceptSentence));
    const int top = kAcceptLineTop;

    m_accept = std::make_unique<CRadioButton>(this, AcceptRadio);
    m_accept->Create(this, RECT{kRadioLeft, top, Width() - kRadioRightMargin, top + 1}, AcceptRadio,
                     Ui::Instance(), L"");
    m_accept->SetFont(normal);
    m_accept->SetTooltip(Text(AcceptTooltip), false);
    // The label shows only the sentence's first words; it is heard whole.
    m_accept->SetAccessibleName(parts.radio + parts.link + parts.afterLink);

    // The sentence flows from the radio button's face to the page's text
    // margin; the lines below start where its label does.
    const CSentenceFonts fonts(normal, link, Scale());
    const CSkinImage* face = m_accept->Face();
    const int labelLeft = kRadioLeft + SkinDrawing::UnitWidth(face);
    const SentenceBounds bounds{labelLeft, labelLeft, Width() - kTextRightMargin};
    const std::vector<SentenceRun> runs = LayOutAcceptSentence(
        parts, bounds, [&fonts](SentencePart part, const std::wstring& text) { return fonts.Width(part, text); });

    // The radio button's label is the sentence's start on the first line.
    const bool labelled = !runs.empty() && runs.front().line == 0 && runs.front().part == SentencePart::BeforeLink;
    m_accept->SetLabel(labelled ? runs.front().text : std::wstring());
    m_accept->SizeToContent();

    // Every line is as high as the label's, the first one centred on the
    // radio button as its label is.
    const RECT radio = m_accept->GetRect();
    const int lineHeight = fonts.LineHeight(SentencePart::BeforeLink);
    const int firstLineTop = radio.top + ((radio.bottom - radio.top) - lineHeight) / 2;

    // The other pieces in reading order, which is also the Tab order.
    int lines = 1;
    for (size_t i = labelled ? 1 : 0; i < runs.size(); ++i)
    {
        const SentenceRun& run = runs[i];
        const int lineTop = firstLineTop + run.line * lineHeight;
        lines = std::max(lines, run.line + 1);
        if (run.part == SentencePart::Link)
            CreateLink(run.text, link, run.left, lineTop, lineHeight);
        else if (run.part == SentencePart::AfterLink && !m_afterLink)
            m_afterLink = CreateSentencePiece(run.text, run.left, lineTop, normal);
        else
            m_sentencePieces.push_back(CreateSentencePiece(run.text, run.left, lineTop, normal));
    }

    // Without a link in the sentence there is nothing to tab to or click.
    if (!m_link)
    {
        CreateLink(std::wstring(), link, labelLeft, top, lineHeight);
        ::ShowWindow(m_link->Handle(), SW_HIDE);
    }
    if (!m_afterLink)
    {
        m_afterLink = CreateSentencePiece(std::wstring(), labelLeft, top, normal);
        ::ShowWindow(m_afterLink->Handle(), SW_HIDE);
    }
    return (lines - 1) * lineHeight;
}

void LicencePage::CreateLink(const std::wstring& text, const LOGFONTW& font, int left, int lineTop, int lineHeight)
{
    m_link = std::make_unique<CLinkButton>();
    m_link->Create(m_hwnd, RECT{left, lineTop, left + 1, lineTop + 1}, LicenceLink, Ui::Instance());
    m_link->SetText(text);
    m_link->SetTooltip(Text(LinkTooltip), false);
    m_link->SetAutoSize(true);
    m_link->SetFont(font);
    m_link->SizeToContent();
    // Centred on its line: the underlined link font may be taller.
    const RECT sized = m_link->GetRect();
    m_link->MoveTo(left, lineTop + (lineHeight - (sized.bottom - sized.top)) / 2);
}

std::unique_ptr<CStaticText> LicencePage::CreateSentencePiece(const std::wstring& text, int left, int top,
                                                               const LOGFONTW& font)
{
    // Up to the text margin, and sized to the text at its first paint: the
    // piece fits on its line, so it stays one line.
    auto piece = std::make_unique<CStaticText>(text);
    piece->Create(m_hwnd, RECT{left, top, std::max(left + 1, Width() - kTextRightMargin), top + 1}, kPlainTextId,
                  Ui::Instance());
    piece->SetFont(font);
    piece->SetAutoSize(true);
    return piece;
}

void LicencePage::CreateDeclineLine(const LOGFONTW& normal, int top)
{
    m_decline = std::make_unique<CRadioButton>(this, DeclineRadio);
    m_decline->Create(this, RECT{kRadioLeft, top, Width() - kRadioRightMargin, top + 1}, DeclineRadio,
                      Ui::Instance(), L"");
    m_decline->SetFont(normal);
    m_decline->SetLabel(Text(DeclineLabel));
    m_decline->SetTooltip(Text(DeclineTooltip), false);
}

void LicencePage::Paint(HDC dc)
{
    CInstallerPage::Paint(dc);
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
    CPackageEngine* engine = Wizard::Engine();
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
