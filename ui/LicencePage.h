// The first page of an install: a welcome, the two steps of the setup, and
// the choice to accept or decline the licence. The accept line carries a
// link that opens the licence text; Next is enabled only while the licence
// is accepted, and checks the package rules before the run starts.
#pragma once

#include "ui/InstallerPage.h"

#include <memory>
#include <string>
#include <vector>

class CLinkButton;
class CRadioButton;
class CStaticBitmap;
class CStaticText;

// The accept sentence cut at its first and its last percent sign: the radio
// button's text, the link's text and the text after the link. Without a
// percent sign it is all the radio button's.
struct AcceptTextParts
{
    std::wstring radio;
    std::wstring link;
    std::wstring afterLink;
};
AcceptTextParts SplitAcceptText(const std::wstring& text);

class LicencePage : public CInstallerPage
{
public:
    LicencePage();
    ~LicencePage() override;

    HWND CreatePage(HWND parent, int runMode) override;
    void Paint(HDC dc) override;
    void OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    bool IsAccepted() const;
    CRadioButton* AcceptButton() const { return m_accept.get(); }
    CRadioButton* DeclineButton() const { return m_decline.get(); }
    CLinkButton* Link() const { return m_link.get(); }
    CStaticText* TextAfterLink() const { return m_afterLink.get(); }

private:
    void CreateWelcome(const LOGFONTW& large, const LOGFONTW& normal);
    void AddText(const std::wstring& text, const RECT& rect, int controlId, const LOGFONTW& font);
    void AddStepNumber(long imageId, const RECT& rect);
    void CreateAcceptLine(const LOGFONTW& normal, const LOGFONTW& link);
    void CreateDeclineLine(const LOGFONTW& normal);
    // Puts the link right after the accept button's label and the rest of
    // the sentence right after the link.
    void PlaceAcceptLine();
    void Accept();
    void Decline();
    // Next: the rules decide between starting the run and staying here.
    void Proceed();
    void ShowLicence();

    std::vector<std::unique_ptr<CStaticText>> m_texts;
    std::vector<std::unique_ptr<CStaticBitmap>> m_stepNumbers;
    std::unique_ptr<CRadioButton> m_accept;
    std::unique_ptr<CRadioButton> m_decline;
    std::unique_ptr<CLinkButton> m_link;
    std::unique_ptr<CStaticText> m_afterLink;
};
