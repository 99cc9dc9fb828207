// skin_preview: shows skin images the way the wizard draws them, for the
// screenshot test. Draws <folder>\background.png (opaque) at the top left of
// a borderless window and composes <folder>\overlay.png (with alpha) over it
// at (20, 20) and (60, 20), then stays <ms> milliseconds.
//   skin_preview <folder> <ms>
#include "base/GdiHandles.h"
#include "resources/SkinImage.h"
#include "window/Window.h"

#include <shellapi.h>

#include <cwchar>
#include <string>

namespace
{
// Paints the two images for the preview; it holds references, so both images must outlive it, as
// the locals in wWinMain do.
class CPreviewWindow : public CWindow
{
public:
    CPreviewWindow(CSkinImage& background, CSkinImage& overlay) : m_background(background), m_overlay(overlay) {}

    // WM_TIMER can only come from the timer that wWinMain sets on this window, and posting quit
    // ends that message loop.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_PAINT)
        {
            PAINTSTRUCT paint;
            HDC dc = ::BeginPaint(m_hwnd, &paint);
            Draw(dc);
            ::EndPaint(m_hwnd, &paint);
            return 0;
        }
        if (message == WM_TIMER)
        {
            ::PostQuitMessage(0);
            return 0;
        }
        return ::DefWindowProcW(m_hwnd, message, wParam, lParam);
    }

private:
    // The drawing protocol of every skinned window: render the background
    // off screen, snapshot it, compose each image with alpha over it.
    void Draw(HDC target)
    {
        // The canvas takes the background's size, and the window is created with the same size, so
        // the final copy fills the client area exactly.
        const int width = m_background.GetWidth(CSkinImage::ColourPlane);
        const int height = m_background.GetHeight(CSkinImage::ColourPlane);
        // Everything is composed off screen so the window only receives the finished picture in
        // the last BitBlt.
        CMemoryDC offscreen(target);
        CBitmap canvas(::CreateCompatibleBitmap(target, width, height));
        CSelectObject selectCanvas(offscreen.Get(), canvas.Get());
        {
            CMemoryDC source(target);
            CSelectObject select(source.Get(), m_background.GetBitmap(CSkinImage::ColourPlane));
            ::BitBlt(offscreen.Get(), 0, 0, width, height, source.Get(), 0, 0, SRCCOPY);
        }
        // Each pass snapshots the canvas as it is now, so the overlay at 60 is composed over a
        // background that already holds the overlay at 20.
        for (int x : {20, 60})
        {
            ::GdiFlush();
            // The snapshot needs the canvas out of the context.
            CBitmap snapshot(::CreateCompatibleBitmap(target, width, height));
            {
                CMemoryDC copy(target);
                CSelectObject select(copy.Get(), snapshot.Get());
                ::BitBlt(copy.Get(), 0, 0, width, height, offscreen.Get(), 0, 0, SRCCOPY);
            }
            // When the background cannot be set or Compose yields nothing positive, that position
            // is skipped and the canvas keeps its previous content.
            if (!m_overlay.SetBackground(snapshot.Get()) || m_overlay.Compose(x, 20) <= 0)
                continue;
            CMemoryDC source(target);
            CSelectObject select(source.Get(), m_overlay.GetBitmap(CSkinImage::CompositePlane));
            ::BitBlt(offscreen.Get(), x, 20, m_overlay.GetWidth(CSkinImage::CompositePlane),
                     m_overlay.GetHeight(CSkinImage::CompositePlane), source.Get(), 0, 0, SRCCOPY);
        }
        ::BitBlt(target, 0, 0, width, height, offscreen.Get(), 0, 0, SRCCOPY);
    }

    CSkinImage& m_background;
    CSkinImage& m_overlay;
};
} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    int count = 0;
    wchar_t** args = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    // Exit codes: 2 for missing arguments, 3 when an image fails to load, 4 when the window cannot
    // be created, 0 after the timer ends the run.
    if (!args || count < 3)
        return 2;
    // The trailing backslash lets both file names be appended directly.
    const std::wstring folder = std::wstring(args[1]) + L"\\";
    CSkinImage background;
    CSkinImage overlay;
    if (!background.LoadFromFile(folder + L"background.png") || !overlay.LoadFromFile(folder + L"overlay.png"))
        return 3;
    Ui::SetInstance(instance);
    CWindow::RegisterPageClass();
    CPreviewWindow window(background, overlay);
    // Passing the object as the creation parameter binds it to the new page-class window, so
    // WindowProc receives its messages.
    const HWND handle = ::CreateWindowExW(WS_EX_TOPMOST, kPageClassName, L"Skin preview", WS_POPUP | WS_VISIBLE, 0, 0,
                                          background.GetWidth(CSkinImage::ColourPlane),
                                          background.GetHeight(CSkinImage::ColourPlane), nullptr, nullptr, instance,
                                          &window);
    if (!handle)
        return 4;
    ::SetTimer(handle, 1, static_cast<UINT>(std::wcstoul(args[2], nullptr, 10)), nullptr);
    MSG message;
    // GetMessageW returns 0 for the quit posted by the timer and -1 on error; both end the loop.
    while (::GetMessageW(&message, nullptr, 0, 0) > 0)
    {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    ::DestroyWindow(handle);
    return 0;
}
