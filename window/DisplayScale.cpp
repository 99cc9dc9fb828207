/*
 * Finds a window's DPI and maps contexts so that 96 units become that many pixels. The window
 * extent is 96 and the viewport extent is the DPI, so at 144 DPI a 100-unit line is 150 pixels.
 * CScaledDc saves and restores the mapping, while MapForGood leaves it in place.
 */
#include "window/DisplayScale.h"

CDisplayScale CDisplayScale::ForWindow(HWND window)
{
    using DpiForWindow = UINT(WINAPI*)(HWND);
    // Looked up once at run time, so the program still starts where user32 lacks GetDpiForWindow.
    // A null window or a result of 0 falls back to the screen's DPI.
    static const auto dpiForWindow = reinterpret_cast<DpiForWindow>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    if (dpiForWindow && window)
        if (const UINT dpi = dpiForWindow(window))
            return CDisplayScale(static_cast<int>(dpi));
    const HDC screen = ::GetDC(nullptr);
    // Without a screen context, the base 96 is assumed.
    const int dpi = screen ? ::GetDeviceCaps(screen, LOGPIXELSY) : kBaseDpi;
    if (screen)
        ::ReleaseDC(nullptr, screen);
    return CDisplayScale(dpi);
}

void CScaledDc::MapForGood(HDC dc, const CDisplayScale& scale)
{
    // At the base scale, 96 over 96 is one to one. Otherwise the mode is set before the extents,
    // because Windows ignores extents in other mapping modes.
    if (!dc || scale.IsBase())
        return;
    ::SetMapMode(dc, MM_ANISOTROPIC);
    ::SetWindowExtEx(dc, CDisplayScale::kBaseDpi, CDisplayScale::kBaseDpi, nullptr);
    ::SetViewportExtEx(dc, scale.Dpi(), scale.Dpi(), nullptr);
    // Images drawn in units are enlarged smoothly, not by repeating pixels.
    ::SetStretchBltMode(dc, HALFTONE);
    ::SetBrushOrgEx(dc, 0, 0, nullptr);
}

CScaledDc::CScaledDc(HDC dc, const CDisplayScale& scale) : m_dc(dc)
{
    if (!m_dc || scale.IsBase())
        return;
    // What the mapping replaces, to be put back when it goes.
    m_previousMode = ::GetMapMode(m_dc);
    ::GetWindowExtEx(m_dc, &m_previousWindow);
    ::GetViewportExtEx(m_dc, &m_previousViewport);
    m_previousStretch = ::GetStretchBltMode(m_dc);
    MapForGood(m_dc, scale);
    m_mapped = true;
}

CScaledDc::~CScaledDc()
{
    if (!m_mapped)
        return;
    // A saved stretch mode of 0 means it could not be read, so it is not restored.
    if (m_previousStretch)
        ::SetStretchBltMode(m_dc, m_previousStretch);
    ::SetMapMode(m_dc, m_previousMode);
    // The map mode comes back first, and extents are restored only for the two modes that use
    // them.
    if (m_previousMode == MM_ANISOTROPIC || m_previousMode == MM_ISOTROPIC)
    {
        ::SetWindowExtEx(m_dc, m_previousWindow.cx, m_previousWindow.cy, nullptr);
        ::SetViewportExtEx(m_dc, m_previousViewport.cx, m_previousViewport.cy, nullptr);
    }
}
