#include "config/Package.h"

CPackage::CPackage(long sectionNumber)
    : number(sectionNumber),
      startEvent(::CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      doneEvent(::CreateEventW(nullptr, FALSE, FALSE, nullptr))
{
}
