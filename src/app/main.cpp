/*
 * Starts the program without hooks and returns its exit status.
 */
#include "app/Startup.h"

int main(int argc, char** argv)
{
    return glyph::runGlyphbrowser(argc, argv);
}
