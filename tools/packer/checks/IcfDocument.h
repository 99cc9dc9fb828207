// A configuration file as the setup's own reader met it, line by line: each
// known section with the keys it reads and the key lines it holds, and the
// lines the reader skipped. The checks work on this record, so that what
// they say is what the setup does.
#pragma once

#include "config/IcfSyntax.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct IcfKeyLine
{
    std::size_t line = 0;
    std::wstring key; // upper case
    std::wstring value;
    bool known = false; // the section reads the key
};

struct IcfSection
{
    std::size_t line = 0;
    Icf::SectionHeader header;
    std::wstring name;                   // as a header writes it: "PKG3", "VARIANT1-2", "GENERAL"
    std::vector<std::wstring> knownKeys; // the keys the section reads
    std::vector<IcfKeyLine> keys;

    // The line that counts for a key the setup reads once: the last.
    const IcfKeyLine* Find(const std::wstring& key) const;
    // The key's value as the setup takes it; "" when not given.
    std::wstring Value(const std::wstring& key) const;
    // Every line of the key, in order (lists add them up).
    std::vector<const IcfKeyLine*> FindAll(const std::wstring& key) const;
};

struct IcfSkippedLine
{
    std::size_t line = 0;
    std::wstring text;
};

struct IcfDocument
{
    std::vector<IcfSection> sections;
    std::vector<IcfSkippedLine> skipped;

    std::vector<const IcfSection*> SectionsOf(Icf::SectionKind kind) const;
    // The first [PKG<number>] section; null when there is none.
    const IcfSection* Package(long number) const;
};

// Reads a configuration file's bytes with the setup's configuration reader.
IcfDocument ReadIcfDocument(const std::vector<std::uint8_t>& bytes);

// "[PKG3]".
std::string SectionLabel(const IcfSection& section);
