// What an installation run tells the progress page. The run works without
// one (a silent run, or before the page exists).
#pragma once

#include "base/Platform.h"

#include <string>

class IProgressListener
{
public:
    virtual ~IProgressListener() = default;
    virtual void SetPackageCount(size_t count) = 0;
    virtual void BeginPackage(size_t index, size_t count, const std::wstring& displayName) = 0;
    // The rollback removes a package the run installed: its progress goes
    // back, and the run can no longer be cancelled.
    virtual void BeginUndo(size_t index) = 0;
    virtual void SetProgressRange(WPARAM range) = 0;
    virtual void SetProgressPosition(WPARAM position, bool forward) = 0;
    virtual void FinishProgress() = 0;
    virtual void ResetProgress() = 0;
};
