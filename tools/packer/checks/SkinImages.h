// The image numbers the setup knows in the skin's table, and the size its
// layout expects of each.
#pragma once

constexpr long kPageBackgroundImage = 729;

struct SkinImage
{
    long number;
    int width;  // 0: any width (drawn as the file has it, or stretched)
    int height; // 0: any height
};

// Null for a number the setup has no use for.
const SkinImage* FindSkinImage(long number);
