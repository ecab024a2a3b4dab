// Which of the two programs this core library is built for. The platform resolves names
// through their 8.3 aliases in the FAT build; the program above shows them.
#pragma once

#ifndef MERVO_FAT
#define MERVO_FAT 0
#endif

// True in the FAT build (8.3 names, its own buffered copy); false in the HPFS build.
constexpr bool FAT_BUILD = MERVO_FAT != 0;
