#pragma once
// The built-in question table: 170 rows of idiom, reading and meaning. A row's number is
// its identity in saved games, so rows never move.
struct BuiltinIdiomRow {
    const char16_t* Idiom;
    const char16_t* Reading;
    const char16_t* Meaning;
};

extern const BuiltinIdiomRow kBuiltinIdioms[170];
