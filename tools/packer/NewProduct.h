// Writes a new product folder (packer --new): the configuration, the
// setup's texts and licence placeholders per language, and the packages,
// ready to pack into a working setup.
#pragma once

#include "base/Platform.h"

#include <filesystem>
#include <string>
#include <vector>

struct NewProductRequest
{
    std::filesystem::path folder;
    std::wstring productName;
    std::wstring manufacturer;
    std::vector<LANGID> languages; // known to the setup; the first is the default
    std::vector<std::filesystem::path> packages; // .msi files; the first is the main package
    // The kit's folder: its Languages\ holds the generic setup texts.
    std::filesystem::path kitFolder;
};

// Writes the folder, or writes nothing when a package or the kit's texts
// cannot be used. `report` receives a line for each thing worth telling
// (what was written, a language that got the English texts). False with a
// message on failure.
bool WriteNewProduct(const NewProductRequest& request, std::vector<std::string>& report, std::string& error);
