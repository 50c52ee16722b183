// Prints what ExtractIconExA gives for a file: "<count> <extracted>" (count query, then an
// extraction into four slots). Run by the tests under another user, to see an unreadable file.

#include "platform/shell/ShellIcons.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const UINT count = ExtractIconExA(argv[1], -1, nullptr, nullptr, 0);
    HICON large[4] = {}, small[4] = {};
    const UINT extracted = ExtractIconExA(argv[1], 0, large, small, 4);
    for (int k = 0; k < 4; ++k) {
        DestroyIcon(large[k]);
        DestroyIcon(small[k]);
    }
    std::printf("%u %u\n", count, extracted);
    return 0;
}
