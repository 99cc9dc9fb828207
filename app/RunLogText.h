// The words the setup's log uses for the states and decisions of a run.
#pragma once

#include "config/Package.h"
#include "run/RunPlan.h"

#include <string>
#include <vector>

const wchar_t* InstalledStateText(int installedState);
const wchar_t* PackageActionText(int action);
const wchar_t* RunModeText(int runMode);
const wchar_t* StepOperationText(StepOperation operation);
const wchar_t* RunOperationText(RunOperation operation);

// "Orbilink.msi (main, 2.1.14, {product code})"
std::wstring DescribePackage(const CPackage& package);

// The steps of a plan, one line each, packages named by `packageName`.
template <typename PackageName>
std::vector<std::wstring> DescribePlan(const RunPlan& plan, PackageName packageName)
{
    std::vector<std::wstring> lines;
    lines.push_back(std::wstring(L"Plan: ") + RunOperationText(plan.operation) + L", " +
                    std::to_wstring(plan.steps.size()) + L" step(s)" +
                    (plan.installFolder.empty() ? L"" : L", install folder \"" + plan.installFolder + L"\"") +
                    (plan.steps.empty() ? L", ends with " + std::to_wstring(plan.emptyExitCode) : L""));
    for (size_t i = 0; i < plan.steps.size(); ++i)
    {
        const RunStep& step = plan.steps[i];
        lines.push_back(L"  " + std::to_wstring(i + 1) + L". " + StepOperationText(step.operation) + L" " +
                        packageName(step.package) + (step.productCode.empty() ? L"" : L" " + step.productCode) +
                        (step.cacheFirst ? L" (files into the cache first)" : L""));
    }
    return lines;
}

// What a payload operation's result code means.
std::wstring PayloadResultText(int result);

// "1603 (the meaning)": the setup's own meaning, else the system's text.
std::wstring ExitCodeText(int code);
// "1627 (Function failed.)": a package's or program's result.
std::wstring ResultCodeText(int code);
// The system's text for an error code; empty when it has none.
std::wstring SystemErrorText(DWORD code, LANGID language = 0);
