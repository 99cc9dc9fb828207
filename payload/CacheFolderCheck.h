// The product's installation cache made safe (WorkingFolders::
// SecureCacheFolder) on a thread of its own. On a cache that earlier runs
// filled, the check walks every file it holds; the wizard makes its first
// page meanwhile and takes the answer before anything shows or uses the
// folder.
#pragma once

#include "payload/ProtectedFolder.h"

#include <string>
#include <thread>

class CCacheFolderCheck
{
public:
    CCacheFolderCheck() = default;
    ~CCacheFolderCheck();
    CCacheFolderCheck(const CCacheFolderCheck&) = delete;
    CCacheFolderCheck& operator=(const CCacheFolderCheck&) = delete;

    // Starts the check of the folder for `productCode` (once).
    void Start(const std::wstring& productCode);
    // The check's answer, waited for; `refused` names the folder that is not
    // ready. Failed when the check was never started.
    ProtectedFolder::Result Wait(std::wstring& refused);

private:
    std::thread m_thread;
    bool m_started = false;
    ProtectedFolder::Result m_result = ProtectedFolder::Result::Failed;
    std::wstring m_refused;
};
