// The text files of a new product folder, made from what the vendor named
// and what the packages say about themselves. Pure: no file is touched.
#pragma once

#include "base/Platform.h"
#include "tools/packer/MsiFacts.h"

#include <string>
#include <vector>

struct NewPackage
{
    std::wstring folder;   // Packages\<folder>\ and the package's PACKAGEDIRECTORY
    std::wstring fileName; // the package file in Packages\<folder>\Setup\ .
    MsiFacts facts;
};

struct NewProductFacts
{
    std::wstring productName;
    std::wstring manufacturer;
    std::vector<LANGID> languages; // the first is the default
    std::vector<NewPackage> packages; // the first is the main package
};

// The font the default skin brings (Skin\DejaVuSans.ttf).
constexpr wchar_t kDefaultSkinFontFace[] = L"DejaVu Sans";
constexpr wchar_t kDefaultSkinFontFile[] = L"DejaVuSans.ttf";

// Installer\Configuration.icf: UTF-8 without a byte-order mark, CR LF line
// ends, a comment above every key saying what it does.
std::string NewProductConfiguration(const NewProductFacts& product);

// Packages\<folder>\Language\<folder>_<language>.txt: the name the wizard
// shows for the package.
std::string PackageLanguageText(const NewPackage& package, LANGID language);

// Installer\Eula\Licence_<code>.rtf: a placeholder that asks for the real
// licence.
std::string LicencePlaceholder(const std::wstring& productName);

// The kit's language file with the product's name in place of the token
// %PRODUCTNAME% (UTF-8 in, UTF-8 out).
std::string FillProductName(const std::string& text, const std::wstring& productName);

// Folder names for packages from their file names without extension: the
// characters a folder name cannot hold become "_", trailing dots and blanks
// go, and a name taken already (in any case) gets " 2", " 3", ...
std::vector<std::wstring> PackageFolderNames(const std::vector<std::wstring>& stems);

// Why a name cannot be used as the product's or the manufacturer's name
// ("" when it can).
std::string NameProblem(const std::wstring& name, bool isManufacturer);
