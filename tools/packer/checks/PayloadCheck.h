// Runs every check of a product folder as it will be packed: the folder's
// files with the default skin's merged in, read from disk, and the Windows
// Installer packages opened read-only.
#pragma once

#include "tools/packer/checks/Finding.h"

#include <filesystem>
#include <string>
#include <vector>

// False with `error` when the folder cannot be listed at all; the findings
// otherwise, in the order: configuration, packages, texts, skin.
bool CheckPayload(const std::filesystem::path& payloadFolder, const std::filesystem::path& defaultSkinFolder,
                  std::vector<Finding>& findings, std::string& error);
