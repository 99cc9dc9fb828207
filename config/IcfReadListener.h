// Hears every line the configuration reader meets, with its line number, so
// that a tool can tell an author what the setup made of the file (the
// packer's checks). The setup itself reads without a listener.
#pragma once

#include "config/IcfSyntax.h"

#include <cstddef>
#include <string>
#include <vector>

class CIcfReadListener
{
public:
    virtual ~CIcfReadListener() = default;

    // A header of a known section.
    virtual void OnSection(std::size_t line, const Icf::SectionHeader& header) = 0;
    // The keys the section just started reads (upper case).
    virtual void OnSectionKeys(const std::vector<std::wstring>& keys) = 0;
    // A KEY=value line; `known` when the section reads the key.
    virtual void OnKey(std::size_t line, const std::wstring& key, const std::wstring& value, bool known) = 0;
    // A line the reader skips that is no comment: no known section, no
    // "=" or nothing after it, or a line before the first section.
    virtual void OnSkippedLine(std::size_t line, const std::wstring& text) = 0;
};
