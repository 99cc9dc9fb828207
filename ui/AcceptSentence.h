// The licence page's accept sentence: the language text with the link word
// between percent signs, cut into its three parts, and laid out as one
// paragraph: the text before the link flows from the radio button's face,
// the link follows on the same line where it fits, and the rest continues
// after the link and wraps at the paragraph's width.
#pragma once

#include <functional>
#include <string>
#include <vector>

// The accept sentence cut at its first and its last percent sign: the radio
// button's text, the link's text and the text after the link. Without a
// percent sign it is all the radio button's.
struct AcceptTextParts
{
    std::wstring radio;
    std::wstring link;
    std::wstring afterLink;
};
AcceptTextParts SplitAcceptText(const std::wstring& text);

enum class SentencePart
{
    BeforeLink,
    Link,
    AfterLink,
};

// A piece of the sentence on one line, in the paragraph's logical
// coordinates (a right-to-left page mirrors them).
struct SentenceRun
{
    SentencePart part;
    std::wstring text;
    int line; // 0 is the radio button's line
    int left;
    int width;
};

struct SentenceBounds
{
    int firstLeft; // where the first line starts: after the radio button's face
    int left;      // where the following lines start
    int right;     // where every line ends
};

// The width in pixels of a text drawn in the font of `part` (the link has
// its own).
using SentenceMeasure = std::function<int(SentencePart part, const std::wstring& text)>;

// The runs of the sentence in reading order. Lines break only after spaces,
// never inside the link, and a run that ends a line has no trailing spaces.
// A word wider than a whole line stays on a line of its own and overhangs.
std::vector<SentenceRun> LayOutAcceptSentence(const AcceptTextParts& parts, const SentenceBounds& bounds,
                                              const SentenceMeasure& measure);
