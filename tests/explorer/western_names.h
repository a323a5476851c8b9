// Names a PC with a Western code page writes on a floppy. mtools, like such a
// PC, stores short names in code page 850: their bytes may form no character
// of the floppies' code page 932 at all (the list then shows each such byte
// as "%" and two hexadecimal digits, the form it also gets as a PC name), or
// pair into Japanese characters. Long names with letters code page 932 lacks
// are listed by their 8.3 alias.
#pragma once

#include <string>
#include <vector>

struct WesternName {
    const char* pc;     // the PC file's name (UTF-8), as mcopy is given it
    const char* shown;  // the row's text, and the name a copy to the PC gets (UTF-8)
};

// In the order mcopy puts them into a folder.
inline const std::vector<WesternName>& western_files() {
    static const std::vector<WesternName> files = {
        // Bytes that form no character.
        {"café.txt", "caf%90.txt"},
        {"façade.txt", "fa%80ade.txt"},
        {"résumé.pdf", "r心um%90.pdf"},  // the first 0x90 pairs with the S, the last cannot
        {"ü.txt", "%9A.txt"},
        {"é.txt", "%90.txt"},
        {"fiancé.txt", "fianc%90.txt"},
        {"garçon.txt", "gar%80on.txt"},
        {"ça.va", "%80a.va"},
        {"où.txt", "o%EB.txt"},
        // Bytes that pair into characters.
        {"naïve.txt", "naﾘve.txt"},
        {"über.txt", "咤er.txt"},
        {"crème.txt", "crﾔme.txt"},
        {"brûlée.txt", "br鶚職.txt"},
        {"señor.txt", "se･or.txt"},
        {"piñata.txt", "pi･ata.txt"},
        {"déjà.vu", "d辱ｷ.vu"},
        {"jalapeño.txt", "jalape･o.txt"},
        {"smörgås.txt", "sm儚g輯.txt"},
        {"æble.txt", "達le.txt"},
        {"straße.txt", "stra瓲.txt"},
        {"coöp.txt", "co儕.txt"},
        {"élan.txt", "伸an.txt"},
        {"año.txt", "a･o.txt"},
        // Long names listed by their alias.
        {"Ångström.txt", "蒐GSTR儁.TXT"},
        {"Éclair.doc", "燭LAIR.DOC"},
        {"Øre.txt", "抒E.TXT"},
        {"naïve résumé.txt", "NAﾘVER~1.TXT"},
        {"Müller.txt", "M哭LER.TXT"},
        {"Zoë.txt", "ZOﾓ.TXT"},
        {"Né.txt", "N%90.TXT"},  // an alias with a byte that is no character
    };
    return files;
}

// Folders, each holding one file, in.txt.
inline const std::vector<WesternName>& western_folders() {
    static const std::vector<WesternName> folders = {
        {"été", "慎%90"},  // the first two bytes pair, the last cannot
        {"àlire", "ｷlire"},
    };
    return folders;
}
