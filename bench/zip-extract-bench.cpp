// One process that binds the ZIP module the way the application does and
// extracts members one command each, as viewing entries one after another
// does: zip-extract-bench MODULE ARCHIVE TARGET NAMES-FILE

#include "unzip/UnzipModule.h"

#include <chrono>
#include <cstdio>
#include <dlfcn.h>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 5) {
        std::cerr << "usage: zip-extract-bench MODULE ARCHIVE TARGET NAMES-FILE\n";
        return 2;
    }
    void* module = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        std::cerr << dlerror() << "\n";
        return 2;
    }
    auto unZip = reinterpret_cast<decltype(&UnZip)>(dlsym(module, "UnZip"));
    if (!unZip) {
        std::cerr << "no UnZip entry\n";
        return 2;
    }
    std::vector<std::string> names;
    std::ifstream list(argv[4]);
    for (std::string name; std::getline(list, name);) {
        names.push_back(name);
    }
    std::vector<char> output(32000);
    int failures = 0;
    auto start = std::chrono::steady_clock::now();
    for (const auto& name : names) {
        std::string command =
            " -xv -o -j " + std::string(argv[2]) + "  " + std::string(argv[3]) + "/ " + name;
        if (unZip(command.c_str(), output.data(), output.size()) != 0) {
            std::cerr << output.data();
            ++failures;
        }
    }
    std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    std::printf("%zu extractions, %d failed, %.3f s\n", names.size(), failures, elapsed.count());
    dlclose(module);
    return failures == 0 ? 0 : 1;
}
