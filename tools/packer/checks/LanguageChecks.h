// Checks of the setup's texts: a language file and a licence for each
// language the setup offers, and in each language file every text the setup
// shows, with the placeholders of the English text.
#pragma once

#include "tools/packer/checks/Finding.h"
#include "tools/packer/checks/IcfDocument.h"
#include "tools/packer/checks/NumberedFile.h"
#include "tools/packer/checks/PayloadFiles.h"

#include <map>
#include <string>
#include <vector>

// Installer\Language\Installer_<code>.txt and the licence file of each
// language of LANGUAGES.
std::vector<Finding> CheckLanguageFiles(const IcfDocument& document, const CPayloadFiles& files, const std::string& file);

// One language file against the English texts built into the setup (number
// -> text): texts it lacks (one warning listing them), placeholders that
// differ, numbers given twice, a file without any entry.
std::vector<Finding> CheckLanguageTexts(const NumberedFile& texts, const std::map<long, std::wstring>& english,
                                        const std::string& file);

// "Installer\Language\Installer_ger.txt" for 1031; "" for a language without
// a code.
std::wstring LanguageFilePath(long language);
