// controls_preview: shows skinned controls with a real skin, for screenshots.
// The folder is laid out like a payload: the skin in Installer\Graphic, the
// configuration in Installer, package texts in Packages\<name>\Language. The
// window stays for the given time.
//   controls_preview <payload folder> combo|progress <milliseconds> [eng|ara] [high-contrast]
// combo: the language combo box on the dialog background with its list open.
// progress: the package progress list with rows at different stages, on a
// window of the progress page's size with the page's text above the list;
// in Arabic (ara) the window is mirrored as the pages are. With
// "high-contrast" the controls are drawn as under a black high-contrast
// theme (tests/support/HighContrastPalette.h).
#include "config/Configuration.h"
#include "controls/ComboBox.h"
#include "controls/ListBox.h"
#include "controls/ProgressList.h"
#include "payload/PayloadExtractor.h"
#include "payload/PayloadResult.h"
#include "resources/Fonts.h"
#include "resources/HighContrastTheme.h"
#include "resources/Resources.h"
#include "resources/SkinImage.h"
#include "window/Placement.h"
#include "window/ScaledPaint.h"
#include "window/SkinColours.h"
#include "window/SkinDrawing.h"
#include "window/Window.h"

#include "tests/support/HighContrastPalette.h"

#include <shellapi.h>

#include <cwchar>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr wchar_t kFontFace[] = L"DejaVu Sans";
constexpr LANGID kEnglish = 2057;
constexpr LANGID kArabic = 1025;
// The text the progress page shows above its list, and where.
constexpr long kPleaseWaitText = 40110;
constexpr POINT kPleaseWaitAt{38, 280};
constexpr int kPageTextRightMargin = 76;

// A borderless window that draws one skin image as its background and, for
// the progress list, stands in for the progress page.
class CPreviewWindow : public CWindow, public IProgressListHost
{
public:
    CPreviewWindow(CResources& resources, long backgroundId, int width, int height, LANGID language)
        : m_resources(resources), m_language(language)
    {
        m_background = SkinDrawing::Image(&resources, backgroundId);
        const LOGFONTW font = FontDescriptionInUse();
        m_font.Reset(::CreateFontIndirectW(&font));
        CWindow::RegisterPageClass();
        Placement::Create(0, kPageClassName, L"Controls preview", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 100, 100,
                          width, height, nullptr, nullptr, this);
    }
    ~CPreviewWindow() override
    {
        if (m_hwnd && ::IsWindow(m_hwnd))
            ::DestroyWindow(m_hwnd);
    }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message)
        {
        case WM_PAINT:
        {
            CScaledPaint paint(m_hwnd, Scale());
            const HDC dc = paint.Dc();
            const RECT client = ClientUnits();
            ::FillRect(dc, &client, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
            SkinDrawing::Copy(dc, m_background, 0, 0);
            if (!m_pageText.empty())
            {
                CSelectObject font(dc, m_font.Get());
                ::SetBkMode(dc, TRANSPARENT);
                ::SetTextColor(dc, SkinColours::Text());
                RECT text{kPleaseWaitAt.x, kPleaseWaitAt.y, client.right - kPageTextRightMargin, client.bottom};
                ::DrawTextW(dc, m_pageText.c_str(), -1, &text, DT_WORDBREAK | DT_NOPREFIX);
            }
            return 0;
        }
        case WM_TIMER:
            ::PostQuitMessage(0);
            return 0;
        default:
            return ::DefWindowProcW(m_hwnd, message, wParam, lParam);
        }
    }

    LOGFONTW FontDescriptionInUse() const { return FontDescription(false, kFontFace, 15); }
    void ShowPageText(std::wstring text) { m_pageText = std::move(text); }

    // The progress page's part.
    HWND PageWindow() const override { return m_hwnd; }
    HFONT PageFont() const override { return m_font.Get(); }
    bool InstallsPackages() const override { return true; }
    std::wstring DisplayName(const CPackage& package) const override
    {
        std::wstring name = package.packageName;
        if (m_resources.LoadPackageTextFile(&package, m_language, package.directory, package.langFilePrefix) ==
            ResourceResult::Success)
            m_resources.GetPackageText(&package, 1, name);
        return name;
    }
    LANGID InterfaceLanguage() const override { return m_language; }
    bool IsCancelling() const override { return false; }
    HWND CommandWindow() const override { return m_hwnd; }
    bool IsCancelLocked() const override { return m_cancelLocked; }
    void LockCancel() override { m_cancelLocked = true; }
    void EnableCancelButton(bool) override {}
    void RepaintAroundList() override { Invalidate(true); }

private:
    CResources& m_resources;
    LANGID m_language;
    std::wstring m_pageText;
    CSkinImage* m_background = nullptr;
    CFont m_font;
    bool m_cancelLocked = false;
};

int PackageIndex(const CConfiguration& configuration, const wchar_t* packageName)
{
    for (size_t i = 0; i < configuration.GetPackageCount(); ++i)
    {
        CPackage* package = nullptr;
        if (configuration.GetPackage(i, package) && package->packageName == packageName)
            return static_cast<int>(i);
    }
    return -1;
}

void ShowCombo(CPreviewWindow& window, std::unique_ptr<CComboBox>& combo)
{
    const RECT field{40, 60, 264, 91};
    combo = std::make_unique<CComboBox>();
    combo->Create(window.Handle(), field, 0xABBA, Ui::Instance());
    combo->SetCompositionOffset(field.left, field.top);
    combo->SetFont(window.FontDescriptionInUse());
    const wchar_t* languages[] = {L"English (United Kingdom)", L"Deutsch", L"العربية", L"Français", L"Español",
                                  L"Italiano", L"Nederlands", L"Polski", L"Português", L"Svenska", L"Suomi", L"Dansk"};
    DWORD data = 1;
    for (const wchar_t* language : languages)
        combo->AddItem(language, data++);
    combo->SetSelection(1);
    combo->SetListHeight(15 * 7 + 3 + 2);
    ::UpdateWindow(window.Handle());
    combo->OpenList();
    // The mouse over the fourth row.
    ::SendMessageW(combo->List()->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(40, 3 * 15 + 7));
}

void ShowProgress(CPreviewWindow& window, const CConfiguration& configuration, std::unique_ptr<CProgressList>& list)
{
    list = std::make_unique<CProgressList>(window, 200);
    list->CreateScrollParts();
    list->Move(2, 300);
    list->Populate();
    // The main product and its driver are done, the dialer is under way, the
    // program package waits.
    const int orbilink = PackageIndex(configuration, L"Orbilink.msi");
    const int driver = PackageIndex(configuration, L"Driver.msi");
    const int dialer = PackageIndex(configuration, L"Dialer.msi");
    list->SetCurrentPackage(orbilink);
    list->SetPackageRange(100);
    list->ReportProgress(100);
    list->SetCurrentPackage(driver);
    list->SetPackageRange(100);
    list->ReportProgress(100);
    list->SetCurrentPackage(dialer);
    list->SetPackageRange(100);
    list->ReportProgress(62);
}
} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    int count = 0;
    wchar_t** args = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!args || count < 4)
        return 2;
    const std::wstring folder = std::wstring(args[1]) + L"\\";
    const std::wstring what = args[2];
    const bool arabic = count > 4 && std::wstring(args[4]) == L"ara";
    Ui::SetInstance(instance);

    // No payload behind this program: every file comes from the folder.
    CPayloadExtractor extractor;
    extractor.OpenPayloadFrom(folder + L"controls_preview.exe", nullptr);
    CResources resources(&extractor);
    if (count > 5 && std::wstring(args[5]) == L"high-contrast")
        UseHighContrastPalette();
    resources.SetHighContrast(HighContrastTheme::On());
    if (resources.LoadSkin() != ResourceResult::Success)
        return 3;
    resources.LoadFont(L"DejaVuSans.ttf", kFontFace);
    if (resources.LoadLanguage(arabic ? L"Installer_ara.txt" : L"Installer_eng.txt") != ResourceResult::Success)
        return 6;
    CConfiguration configuration(extractor);
    std::vector<std::uint8_t> bytes;
    if (extractor.ReadFile(L"Configuration.icf", L"Installer\\", bytes, false) != PayloadResult::Success)
        return 4;
    configuration.ReadConfiguration(bytes);
    Ui::SetResources(&resources);
    Ui::SetConfiguration(&configuration);

    const bool combo = what == L"combo";
    // The progress list is seen on a window of the page's size.
    CSkinImage* page = SkinDrawing::Image(&resources, 729);
    const int width = combo ? 350 : page ? page->GetWidth(CSkinImage::ColourPlane) : 800;
    const int height = combo ? 200 : page ? page->GetHeight(CSkinImage::ColourPlane) : 600;
    Ui::SetRightToLeft(arabic);
    CPreviewWindow window(resources, combo ? 751 : 729, width, height, arabic ? kArabic : kEnglish);
    if (!window.Handle())
        return 5;
    // Controls made from now on inherit the mirrored layout, as on the pages.
    window.ApplyLayout();
    if (!combo)
    {
        std::wstring pleaseWait;
        resources.GetText(kPleaseWaitText, pleaseWait);
        window.ShowPageText(pleaseWait);
    }
    std::unique_ptr<CComboBox> comboBox;
    std::unique_ptr<CProgressList> progressList;
    if (combo)
        ShowCombo(window, comboBox);
    else
        ShowProgress(window, configuration, progressList);
    ::SetTimer(window.Handle(), 1, static_cast<UINT>(std::wcstoul(args[3], nullptr, 10)), nullptr);
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0)
    {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    comboBox.reset();
    progressList.reset();
    Ui::SetConfiguration(nullptr);
    Ui::SetResources(nullptr);
    ::LocalFree(args);
    return 0;
}
