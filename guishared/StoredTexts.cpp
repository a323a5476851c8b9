/*
 * Deciphers a copy of a stored block, so the shared block stays enciphered, and returns its text
 * up to the first NUL, or the whole block when it has none.
 */
#include "StoredTexts.h"

#include <cstring>

#include "zonemap.h"

std::string stored_text(const unsigned char (&block)[STORED_TEXT_BYTES]) {
    unsigned char buffer[STORED_TEXT_BYTES];
    std::memcpy(buffer, block, sizeof buffer);
    Decrypt(buffer, STORED_TEXT_BYTES, text_key);
    const void* end = std::memchr(buffer, 0, sizeof buffer);
    size_t length = end ? static_cast<size_t>(static_cast<const unsigned char*>(end) - buffer) : sizeof buffer;
    return std::string(reinterpret_cast<const char*>(buffer), length);
}
