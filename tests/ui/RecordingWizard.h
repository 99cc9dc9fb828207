// An application stand-in for page tests: records the navigation the pages
// ask for, in order, as "next", "previous", "start 2" and so on.
#pragma once

#include "ui/Wizard.h"

#include <string>
#include <vector>

// Implements the wizard interface for page tests by appending a text token to `calls` for each
// navigation request, while the query methods return whatever the public fields hold, so a test
// sets those fields before driving a page. The constructor registers the object as the Wizard
// navigator and the destructor sets it back to null, so a second instance replaces the first and
// destroying either one clears the registration. Calls() joins the tokens with single blanks for
// one-string comparisons.
class CRecordingWizard : public IWizard
{
public:
    CRecordingWizard() { Wizard::SetNavigator(this); }
    ~CRecordingWizard() override { Wizard::SetNavigator(nullptr); }
    CRecordingWizard(const CRecordingWizard&) = delete;
    CRecordingWizard& operator=(const CRecordingWizard&) = delete;

    void NextPage() override { calls.push_back("next"); }
    void PreviousPage() override { calls.push_back("previous"); }
    void RestartWizard() override { calls.push_back("restart"); }
    void CancelRun() override { calls.push_back("cancel"); }
    void CloseWizard() override { calls.push_back("close"); }
    // The flag picks the token, so a test can tell the two kinds of finish apart.
    void FinishWizard(bool startPrograms) override { calls.push_back(startPrograms ? "finish" : "finish quietly"); }
    void ActivateLastPage() override { calls.push_back("activate"); }
    // Records the request and then answers with takeOverCancel, which is false unless the test
    // sets it.
    bool TakeOverCancel() override
    {
        calls.push_back("take over");
        return takeOverCancel;
    }
    void CloseBlocked() override { calls.push_back("blocked"); }
    void StartRun(int mode) override { calls.push_back("start " + std::to_string(mode)); }
    void ChooseRunMode(int mode) override
    {
        calls.push_back("mode " + std::to_string(mode));
        // Forwarding the mode lets code that reads the run mode from Wizard see the choice, not
        // just the log.
        Wizard::SetRunMode(mode);
    }
    bool IsUpdateMode() const override { return updateMode; }
    RunInterruption LastInterruption() const override { return interruption; }
    bool IsCancelling() const override { return cancelling; }
    std::wstring LicenceFile() override { return licenceFile; }
    std::wstring PackageDisplayName(const CPackage&) override { return L"Package"; }
    LANGID InterfaceLanguage() const override { return language; }

    // The calls so far, separated by blanks.
    std::string Calls() const
    {
        std::string all;
        // For calls {"next", "start 2"} this gives "next start 2"; with no calls it gives an empty
        // string.
        for (const std::string& call : calls)
            all += (all.empty() ? "" : " ") + call;
        return all;
    }

    std::vector<std::string> calls;
    bool takeOverCancel = false;
    bool updateMode = false;
    bool cancelling = false;
    RunInterruption interruption;
    std::wstring licenceFile;
    LANGID language = 0x0409;
};
