/*
 * Builds a package numbered by its section; every other field keeps its declared default.
 */
#include "config/Package.h"

CPackage::CPackage(long sectionNumber)
    : number(sectionNumber)
{
}
