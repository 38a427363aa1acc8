#pragma once

#include <QString>

// Remembers the window order across restarts.
class RecencyStore {
public:
    // SHA-256 of the text's UTF-8 bytes, its first 8 bytes as 16 lowercase hex digits.
    static QString titleHash(const QString& text);
};
