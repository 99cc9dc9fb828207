// A setup file whose skin consists of plain-coloured images, loaded into a
// resource holder that the controls reach through Ui::Resources().
#pragma once

#include "payload/PayloadExtractor.h"
#include "payload/PayloadResult.h"
#include "resources/Resources.h"
#include "tests/resources/PngFixtures.h"
#include "tests/support/TestFiles.h"
#include "window/Window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

struct SolidImage
{
    long id;
    int width, height;
    COLORREF colour;
};

class CTestSkin
{
public:
    // With `texts`, a language file of them is loaded too; `files` go into
    // the setup file as they are (package images, for instance).
    explicit CTestSkin(const std::vector<SolidImage>& images,
                       const std::vector<std::pair<long, std::wstring>>& texts = {},
                       const std::vector<TestFiles::ArchiveEntry>& files = {})
    {
        std::wstring table;
        std::vector<TestFiles::ArchiveEntry> entries;
        for (const SolidImage& image : images)
        {
            const std::string name = std::to_string(image.id) + ".png";
            table += std::to_wstring(image.id) + L"\t" + std::wstring(name.begin(), name.end()) + L"\r\n";
            std::vector<std::uint8_t> samples;
            for (int i = 0; i < image.width * image.height; ++i)
                samples.insert(samples.end(), {GetRValue(image.colour), GetGValue(image.colour), GetBValue(image.colour)});
            entries.push_back({"Installer/Graphic/" + name,
                               EncodePng({image.width, image.height, PNG_COLOR_TYPE_RGB, 8, samples})});
        }
        entries.push_back({"Installer/Graphic/Skin.icf", Utf16(table)});
        std::wstring language;
        for (const auto& text : texts)
            language += std::to_wstring(text.first) + L"\t" + text.second + L"\r\n";
        if (!texts.empty())
            entries.push_back({"Installer/Language/Installer_test.txt", Utf16(language)});
        entries.insert(entries.end(), files.begin(), files.end());
        TestFiles::WriteSetupFile(m_place / L"Setup.exe", entries);
        m_ready = m_extractor.OpenPayloadFrom(m_place / L"Setup.exe", nullptr) == PayloadResult::Success &&
                  m_resources.LoadSkin() == ResourceResult::Success &&
                  (texts.empty() || m_resources.LoadLanguage(L"Installer_test.txt") == ResourceResult::Success);
        Ui::SetResources(&m_resources);
    }
    ~CTestSkin() { Ui::SetResources(nullptr); }

    bool Ready() const { return m_ready; }
    CResources* Resources() { return &m_resources; }

private:
    // UTF-16LE bytes with a byte-order mark, as the setup's text files are.
    static std::string Utf16(const std::wstring& text)
    {
        std::string bytes("\xFF\xFE", 2);
        for (wchar_t c : text)
        {
            bytes += static_cast<char>(c & 0xFF);
            bytes += static_cast<char>(c >> 8);
        }
        return bytes;
    }

    TestFiles::CTempFolder m_place;
    CPayloadExtractor m_extractor;
    CResources m_resources{&m_extractor};
    bool m_ready = false;
};

// A bitmap to paint into, with the colour of any pixel to look at.
class CPaintTarget
{
public:
    CPaintTarget(int width, int height)
    {
        const HDC screen = ::GetDC(nullptr);
        m_dc = ::CreateCompatibleDC(screen);
        m_bitmap = ::CreateCompatibleBitmap(screen, width, height);
        ::ReleaseDC(nullptr, screen);
        m_previous = ::SelectObject(m_dc, m_bitmap);
        const RECT all{0, 0, width, height};
        ::FillRect(m_dc, &all, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
    }
    ~CPaintTarget()
    {
        ::SelectObject(m_dc, m_previous);
        ::DeleteObject(m_bitmap);
        ::DeleteDC(m_dc);
    }
    HDC Dc() const { return m_dc; }
    COLORREF At(int x, int y) const { return ::GetPixel(m_dc, x, y); }

private:
    HDC m_dc = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_previous = nullptr;
};

// A window for controls to sit on; it records the commands they send.
class CTestOwner : public CWindow
{
public:
    CTestOwner()
    {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = &CWindow::RoutingProc;
        windowClass.hInstance = Ui::Instance();
        windowClass.lpszClassName = L"ControlTestOwner";
        ::RegisterClassExW(&windowClass);
        ::CreateWindowExW(0, L"ControlTestOwner", L"owner", WS_POPUP | WS_VISIBLE, 0, 0, 400, 200, nullptr, nullptr,
                          Ui::Instance(), this);
    }
    ~CTestOwner() override
    {
        if (m_hwnd)
            ::DestroyWindow(m_hwnd);
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_COMMAND)
            commands.push_back(wParam);
        return ::DefWindowProcW(m_hwnd, message, wParam, lParam);
    }
    std::vector<WPARAM> commands;
};

inline std::vector<TestFiles::ArchiveEntry> NoFiles() { return {}; }

// A suite whose tests share one skin (with `Files` beside it) and one
// window: writing the skin and showing and destroying a window take a while.
template <std::vector<SolidImage> (*Images)(), typename Window = CTestOwner,
          std::vector<TestFiles::ArchiveEntry> (*Files)() = NoFiles>
class CSharedSkinSuite : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_skin = std::make_unique<CTestSkin>(Images(), std::vector<std::pair<long, std::wstring>>{}, Files());
        s_window = std::make_unique<Window>();
    }
    static void TearDownTestSuite()
    {
        s_window.reset();
        s_skin.reset();
    }
    static inline std::unique_ptr<CTestSkin> s_skin;
    static inline std::unique_ptr<Window> s_window;
};
