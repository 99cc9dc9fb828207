// Checks of the skin that will be packed (the product's files and the
// default skin's together): the image table's entries, the images they name,
// and the font.
#pragma once

#include "tools/packer/checks/Finding.h"
#include "tools/packer/checks/IcfDocument.h"
#include "tools/packer/checks/NumberedFile.h"

#include <functional>
#include <string>
#include <vector>

struct ImageFacts
{
    bool present = false; // the skin folder holds the file
    bool decoded = false; // it is a PNG the setup reads
    int width = 0;
    int height = 0;
};

// `table` is Skin.icf (named `file` in findings); `facts` tells about a file
// of the skin folder by its name.
std::vector<Finding> CheckSkinTable(const NumberedFile& table,
                                    const std::function<ImageFacts(const std::wstring& fileName)>& facts,
                                    const std::string& file);

struct FontFacts
{
    bool present = false;
    bool loads = false;
};

// The font the configuration names (`configuration` names the file in
// findings); `facts` tells about a file of the skin folder by its name.
std::vector<Finding> CheckSkinFont(const IcfDocument& document,
                                   const std::function<FontFacts(const std::wstring& fileName)>& facts,
                                   const std::string& configuration);
