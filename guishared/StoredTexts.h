// The window title and the About text, held enciphered (XTEA, 1024-byte
// blocks, NUL-padded) under one 128-bit key. The blocks are made from
// each program's texts/ folder at build time (encipher_texts.cpp).
#pragma once

#include <string>

constexpr int STORED_TEXT_BYTES = 1024;

extern const unsigned char title_block[STORED_TEXT_BYTES];  // the frame's title
extern const unsigned char about_block[STORED_TEXT_BYTES];  // the About box's text
extern const unsigned int text_key[4];                      // key of both blocks

// Deciphers a copy of the block with Decrypt and returns its text up to the
// first NUL (code page 932, as every library text).
std::string stored_text(const unsigned char (&block)[STORED_TEXT_BYTES]);
