// The FAT access library as the explorer includes it. The FAT module names
// its folder type DIR, and so does the host's <dirent.h>, which the toolkit's
// headers pull in. Within the explorer's sources the module's type goes by
// another name, fat_module_DIR; the explorer never opens a folder through
// the module itself.
// Include this header instead of fatfs.h in the explorer and its tests.
#pragma once

#define DIR fat_module_DIR
#include "fatfs.h"
#undef DIR
