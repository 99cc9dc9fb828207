// The languages the setup knows: each language number (LANGID) with the
// short code that names its files (Installer_<code>.txt, Licence_<code>.rtf).
#pragma once

#include "base/Platform.h"

#include <string>
#include <vector>

// The code of a language in file names ("eng" for 2057); "" when unknown.
std::wstring GetLanguageCode(LANGID language);

// Every language number that has a code, in the table's order.
std::vector<LANGID> KnownLanguages();
