// The first page of an install: a welcome, the two steps of the setup, and
// the choice to accept or decline the licence. The accept line carries a
// link that opens the licence text; Next is enabled only while the licence
// is accepted, and checks the package rules before the run starts.
#pragma once

#include "ui/AcceptSentence.h"
#include "ui/InstallerPage.h"

#include <memory>
#include <string>
#include <vector>

class CLinkButton;
class CRadioButton;
class CStaticBitmap;
class CStaticText;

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
    // The text after the link on the link's line.
    CStaticText* TextAfterLink() const { return m_afterLink.get(); }
    // The rest of the sentence in reading order, one control per line
    // piece: lines of the text before the link below the radio button's,
    // and the lines the text after the link continues on.
    const std::vector<std::unique_ptr<CStaticText>>& SentencePieces() const { return m_sentencePieces; }

private:
    void CreateWelcome(const LOGFONTW& large, const LOGFONTW& normal);
    void AddText(const std::wstring& text, const RECT& rect, int controlId, const LOGFONTW& font);
    // The step's number as an image, named by the number for a screen reader.
    void AddStepNumber(long imageId, const wchar_t* number, const RECT& rect);
    // The accept radio button and its sentence, laid out as one paragraph
    // from the button's face; answers the height of the lines below the
    // first.
    int CreateAcceptLine(const LOGFONTW& normal, const LOGFONTW& link);
    void CreateLink(const std::wstring& text, const LOGFONTW& font, int left, int lineTop, int lineHeight);
    std::unique_ptr<CStaticText> CreateSentencePiece(const std::wstring& text, int left, int top,
                                                     const LOGFONTW& font);
    void CreateDeclineLine(const LOGFONTW& normal, int top);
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
    std::vector<std::unique_ptr<CStaticText>> m_sentencePieces;
};
