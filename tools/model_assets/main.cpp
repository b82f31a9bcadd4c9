// Writes the module's preview assets into the folder given as the first argument, with the
// panel's legends in the font file given as the second (without one the panel is bare).

#include "module_assets.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: model_assets OUTPUT_DIRECTORY [LEGEND_FONT]\n");
        return 2;
    }
    std::string error;
    if (!vesk::assets::writeModuleAssets(argv[1], argc == 3 ? argv[2] : "", &error)) {
        std::fprintf(stderr, "model_assets: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
