// The English texts built into the setup program: the sample's English
// language file, embedded at build time (tools/texts/embed_language_file.py)
// and read with the same parser as the payload's language files. A text the
// chosen language's file and the payload's English file both lack comes
// from here, so no page shows an empty title or hides a link.
#pragma once

#include "resources/TextTable.h"

const CTextTable& BuiltInTexts();
