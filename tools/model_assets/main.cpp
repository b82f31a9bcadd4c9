// Writes the module's preview assets into the folder given as the one argument.

#include "module_assets.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: model_assets OUTPUT_DIRECTORY\n");
        return 2;
    }
    std::string error;
    if (!vesk::assets::writeModuleAssets(argv[1], &error)) {
        std::fprintf(stderr, "model_assets: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
