#include "payload/CacheFolderCheck.h"

#include "payload/WorkingFolders.h"

#include <system_error>

CCacheFolderCheck::~CCacheFolderCheck()
{
    // Whatever the check creates must exist, or not, before the run ends.
    if (m_thread.joinable())
        m_thread.join();
}

void CCacheFolderCheck::Start(const std::wstring& productCode)
{
    if (m_started)
        return;
    m_started = true;
    // The thread writes only the result and the refused name; both are read
    // after the join. Without a thread the check runs here.
    try
    {
        m_thread = std::thread(
            [this, productCode] { m_result = WorkingFolders::SecureCacheFolder(productCode, m_refused); });
    }
    catch (const std::system_error&)
    {
        m_result = WorkingFolders::SecureCacheFolder(productCode, m_refused);
    }
}

ProtectedFolder::Result CCacheFolderCheck::Wait(std::wstring& refused)
{
    if (m_thread.joinable())
        m_thread.join();
    refused = m_refused;
    return m_result;
}
