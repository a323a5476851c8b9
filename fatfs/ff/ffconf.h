// The one configuration the FAT module is built in. Every user of ff.h
// compiles against these values, so FATFS, FIL and FILINFO have one layout
// everywhere.
#pragma once

// Logical volumes "0:" to "99:"; the library uses only volume 0.
constexpr unsigned FF_VOLUMES = 100;

// The only sector size the module handles; a boot sector that declares any
// other is not a volume for it.
constexpr unsigned FF_SECTOR_SIZE = 512;

// Longest long file name in UTF-16 code units. The working buffer of
// FF_MAX_LFN + 1 units comes from ff_memalloc for each call that needs it.
constexpr unsigned FF_MAX_LFN = 255;

// 8-bit names are code page 932: long names are converted between UTF-16 and
// code page 932, short names are stored in code page 932.
constexpr unsigned FF_CODE_PAGE = 932;

// Relative paths with a current directory per volume, read and write, no
// formatting, no fast seek, no file locking, no re-entrancy protection: these
// are not options, the module is built that way.
