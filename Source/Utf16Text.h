#pragma once

#include <string>

// UTF-16 text (host paths) as UTF-8; an unpaired surrogate becomes U+FFFD
// rather than failing, so a damaged name still reaches a message.
std::string ToUtf8(const std::u16string& text);
