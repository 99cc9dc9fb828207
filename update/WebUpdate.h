// The web update: on a thread of its own, asks the configured server for the
// setup file, downloads it into a new private folder below the product's
// installation cache, checks that it may run (the same signer as this setup;
// for an unsigned setup, HTTPS and the SHA-256 digest published beside it),
// and reads its main package's version and upgrade code. A verified newer setup is handed to
// the main window with RestartAfterDownload (1530, a heap copy of its path);
// any other ending posts WebUpdateDone. Each line of its report is announced
// with WebUpdateNote as it is written.
#pragma once

#include "base/Platform.h"
#include "base/UniqueHandle.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct WebUpdateRequest
{
    std::wstring server;
    std::wstring fileName;
    int timeoutSeconds = -1;      // each wait; not positive: the default
    std::wstring ownPath;         // this setup program
    std::wstring ownVersion;      // this setup's main package
    std::wstring ownUpgradeCode;
    std::wstring downloadParent;  // the product's installation cache folder
    HWND notifyWindow = nullptr;
};

class CWebUpdate
{
public:
    // Larger setup files are not taken.
    static constexpr std::uint64_t kMaxSetupBytes = 2ull << 30;
    static constexpr std::uint64_t kMaxDigestBytes = 4096;

    CWebUpdate() = default;
    // Cancels a check still running and waits a moment for it.
    ~CWebUpdate();
    CWebUpdate(const CWebUpdate&) = delete;
    CWebUpdate& operator=(const CWebUpdate&) = delete;

    // Starts the check; false (and the report says why) when it cannot.
    bool Start(const WebUpdateRequest& request);
    bool Running() const;
    // The lines of the report written since the last call.
    std::vector<std::wstring> TakeReport();
    // Lets go of a downloaded setup that will not be run, and deletes it
    // with its folder. (Without a call, that happens when the object goes,
    // after the setup it handed over has ended.)
    void Discard();

    // What the check's thread and this object share; the thread keeps it
    // alive when the object goes first.
    struct Shared;

private:
    std::shared_ptr<Shared> m_shared;
    CUniqueHandle m_thread;
};
