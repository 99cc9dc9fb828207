/*
 * Builds an IcfDocument by running the setup's own configuration reader over the bytes with a
 * listener attached, so the record shows what that reader did. The listener is called in file
 * order. Each section call adds a section, and the known-key list and key lines that follow go to
 * the last section added. Skipped lines go to the document itself. Lookups in the record are
 * linear scans that keep file order.
 */
#include "tools/packer/checks/IcfDocument.h"

#include "base/TextEncoding.h"
#include "config/Configuration.h"
#include "config/IcfReadListener.h"
#include "payload/PayloadExtractor.h"

namespace
{
// Rebuilds the header's text from its parsed parts: PKG followed by first, VARIANT followed by
// first-second, and any other kind by its name alone.
std::wstring HeaderName(const Icf::SectionHeader& header)
{
    const std::wstring name = Icf::SectionName(header.kind);
    if (header.kind == Icf::SectionKind::Package)
        return name + std::to_wstring(header.first);
    if (header.kind == Icf::SectionKind::Variant)
        return name + std::to_wstring(header.first) + L"-" + std::to_wstring(header.second);
    return name;
}

class CDocumentListener : public CIcfReadListener
{
public:
    explicit CDocumentListener(IcfDocument& document) : m_document(document) {}

    void OnSection(std::size_t line, const Icf::SectionHeader& header) override
    {
        IcfSection section;
        section.line = line;
        section.header = header;
        section.name = HeaderName(header);
        m_document.sections.push_back(std::move(section));
    }
    void OnSectionKeys(const std::vector<std::wstring>& keys) override
    {
        // A key list or key line that comes before any section has no section to join, so it is
        // dropped.
        if (!m_document.sections.empty())
            m_document.sections.back().knownKeys = keys;
    }
    void OnKey(std::size_t line, const std::wstring& key, const std::wstring& value, bool known) override
    {
        if (!m_document.sections.empty())
            m_document.sections.back().keys.push_back(IcfKeyLine{line, key, value, known});
    }
    void OnSkippedLine(std::size_t line, const std::wstring& text) override
    {
        m_document.skipped.push_back(IcfSkippedLine{line, text});
    }

private:
    IcfDocument& m_document;
};
} // namespace

// Walks every line and keeps the last match, so when a key is repeated the last line wins, as the
// setup takes it.
const IcfKeyLine* IcfSection::Find(const std::wstring& key) const
{
    const IcfKeyLine* found = nullptr;
    for (const IcfKeyLine& line : keys)
        if (line.key == key)
            found = &line;
    return found;
}

std::wstring IcfSection::Value(const std::wstring& key) const
{
    const IcfKeyLine* line = Find(key);
    return line ? line->value : std::wstring();
}

std::vector<const IcfKeyLine*> IcfSection::FindAll(const std::wstring& key) const
{
    std::vector<const IcfKeyLine*> found;
    for (const IcfKeyLine& line : keys)
        if (line.key == key)
            found.push_back(&line);
    return found;
}

std::vector<const IcfSection*> IcfDocument::SectionsOf(Icf::SectionKind kind) const
{
    std::vector<const IcfSection*> found;
    for (const IcfSection& section : sections)
        if (section.header.kind == kind)
            found.push_back(&section);
    return found;
}

// Returns on the first match, so of two [PKG2] sections the earlier one is returned.
const IcfSection* IcfDocument::Package(long number) const
{
    for (const IcfSection& section : sections)
        if (section.header.kind == Icf::SectionKind::Package && section.header.first == number)
            return &section;
    return nullptr;
}

IcfDocument ReadIcfDocument(const std::vector<std::uint8_t>& bytes)
{
    IcfDocument document;
    CDocumentListener listener(document);
    // CConfiguration is built with an extractor; the document is filled only through the
    // listener's calls while ReadConfiguration runs.
    CPayloadExtractor extractor;
    CConfiguration configuration(extractor);
    configuration.SetReadListener(&listener);
    configuration.ReadConfiguration(bytes);
    return document;
}

std::string SectionLabel(const IcfSection& section) { return "[" + ToUtf8(section.name) + "]"; }
