#include "ui/AcceptSentence.h"

#include <cstddef>
#include <utility>

namespace
{
// A stretch of one part of the sentence.
struct Segment
{
    SentencePart part;
    std::wstring text;
};
// What a line may not break inside: a word with the spaces after it, the
// whole link, and whatever touches the link without a space between (the
// comma of "%here%, to ...").
using Group = std::vector<Segment>;

bool IsSpace(wchar_t c) { return c == L' '; }

std::wstring WithoutTrailingSpaces(const std::wstring& text)
{
    size_t end = text.size();
    while (end > 0 && IsSpace(text[end - 1]))
        --end;
    return text.substr(0, end);
}

std::vector<Group> Groups(const AcceptTextParts& parts)
{
    std::wstring text;
    std::vector<SentencePart> partOf;
    const std::pair<const std::wstring*, SentencePart> pieces[] = {{&parts.radio, SentencePart::BeforeLink},
                                                                   {&parts.link, SentencePart::Link},
                                                                   {&parts.afterLink, SentencePart::AfterLink}};
    for (const auto& piece : pieces)
    {
        text += *piece.first;
        partOf.insert(partOf.end(), piece.first->size(), piece.second);
    }

    std::vector<Group> groups;
    Group current;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const bool insideLink = i > 0 && partOf[i - 1] == SentencePart::Link && partOf[i] == SentencePart::Link;
        if (i > 0 && IsSpace(text[i - 1]) && !IsSpace(text[i]) && !insideLink)
        {
            groups.push_back(std::move(current));
            current.clear();
        }
        if (current.empty() || current.back().part != partOf[i])
            current.push_back(Segment{partOf[i], std::wstring()});
        current.back().text += text[i];
    }
    if (!current.empty())
        groups.push_back(std::move(current));
    return groups;
}

// The width a group needs on a line: spaces at its end may hang over.
int InkWidth(const Group& group, const SentenceMeasure& measure)
{
    int width = 0;
    for (size_t i = 0; i < group.size(); ++i)
    {
        const std::wstring text = i + 1 == group.size() ? WithoutTrailingSpaces(group[i].text) : group[i].text;
        if (!text.empty())
            width += measure(group[i].part, text);
    }
    return width;
}
} // namespace

AcceptTextParts SplitAcceptText(const std::wstring& text)
{
    const size_t first = text.find(L'%');
    if (first == std::wstring::npos)
        return AcceptTextParts{text, std::wstring(), std::wstring()};
    const size_t last = text.rfind(L'%');
    AcceptTextParts parts;
    parts.radio = text.substr(0, first);
    if (last > first)
        parts.link = text.substr(first + 1, last - first - 1);
    parts.afterLink = text.substr(last + 1);
    return parts;
}

std::vector<SentenceRun> LayOutAcceptSentence(const AcceptTextParts& parts, const SentenceBounds& bounds,
                                              const SentenceMeasure& measure)
{
    // Fill the lines group by group; a group that does not fit on a line
    // that has something on it already starts the next one.
    std::vector<SentenceRun> runs;
    int line = 0;
    int x = bounds.firstLeft;
    bool lineEmpty = true;
    for (const Group& group : Groups(parts))
    {
        if (!lineEmpty && x + InkWidth(group, measure) > bounds.right)
        {
            ++line;
            x = bounds.left;
        }
        for (const Segment& segment : group)
        {
            const int width = measure(segment.part, segment.text);
            if (!runs.empty() && runs.back().line == line && runs.back().part == segment.part)
                runs.back().text += segment.text;
            else
                runs.push_back(SentenceRun{segment.part, segment.text, line, 0, 0});
            x += width;
        }
        lineEmpty = false;
    }

    // The spaces that end a line are not drawn; a run of nothing else goes.
    for (size_t i = runs.size(); i-- > 0;)
    {
        if (i + 1 < runs.size() && runs[i + 1].line == runs[i].line)
            continue;
        runs[i].text = WithoutTrailingSpaces(runs[i].text);
        if (runs[i].text.empty())
            runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(i));
    }

    // Each run measured whole, as its control draws it, one after another.
    int lastLine = -1;
    for (SentenceRun& run : runs)
    {
        if (run.line != lastLine)
            x = run.line == 0 ? bounds.firstLeft : bounds.left;
        lastLine = run.line;
        run.left = x;
        run.width = measure(run.part, run.text);
        x += run.width;
    }
    return runs;
}
