// What Windows reads of a program's resources, as the file's Properties and
// the loader see them, for the wine test to check:
//   resource_info.exe <exe>
// prints one line each: the version strings ("FileDescription=..."), the
// manifest with its line ends dropped ("manifest=<?xml ..."), and a checksum
// of each icon group's first image ("icon=<hex>"). Exit 1 when the file
// cannot be read as a program.
#include <windows.h>

#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>

namespace {

void PrintVersionStrings(const char* file) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(file, &ignored);
    if (size == 0)
        return;
    std::vector<char> data(size);
    if (!GetFileVersionInfoA(file, 0, size, data.data()))
        return;
    for (const char* key : {"ProductName", "ProductVersion", "FileVersion", "FileDescription",
                            "CompanyName", "LegalCopyright", "Comments", "OriginalFilename"}) {
        const std::string path = std::string("\\StringFileInfo\\040904B0\\") + key;
        char* value = nullptr;
        UINT length = 0;
        if (VerQueryValueA(data.data(), path.c_str(), reinterpret_cast<void**>(&value), &length) &&
            length > 0)
            std::printf("%s=%s\n", key, value);
    }
}

std::string Resource(HMODULE module, LPCSTR name, LPCSTR type) {
    HRSRC found = FindResourceA(module, name, type);
    if (!found)
        return {};
    HGLOBAL loaded = LoadResource(module, found);
    const char* bytes = loaded ? static_cast<const char*>(LockResource(loaded)) : nullptr;
    return bytes ? std::string(bytes, SizeofResource(module, found)) : std::string();
}

std::uint32_t Fnv1a(const std::string& bytes) {
    std::uint32_t hash = 2166136261u;
    for (unsigned char c : bytes)
        hash = (hash ^ c) * 16777619u;
    return hash;
}

BOOL CALLBACK PrintIconGroup(HMODULE module, LPCSTR, LPSTR name, LONG_PTR) {
    // A group directory: 6 bytes of header, then 14 bytes an image whose last
    // two bytes are the image's RT_ICON id.
    const std::string group = Resource(module, name, RT_GROUP_ICON);
    if (group.size() < 6 + 14)
        return TRUE;
    const unsigned id = static_cast<unsigned char>(group[6 + 12]) |
                        static_cast<unsigned char>(group[6 + 13]) << 8;
    std::printf("icon=%08x\n", static_cast<unsigned>(Fnv1a(Resource(module, MAKEINTRESOURCEA(id), RT_ICON))));
    return TRUE;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: resource_info <exe>\n");
        return 1;
    }
    HMODULE module = LoadLibraryExA(argv[1], nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module) {
        std::fprintf(stderr, "resource_info: cannot read %s (error %lu)\n", argv[1], GetLastError());
        return 1;
    }
    PrintVersionStrings(argv[1]);
    std::string manifest = Resource(module, MAKEINTRESOURCEA(1), RT_MANIFEST);
    std::string oneLine;
    for (char c : manifest)
        if (c != '\r' && c != '\n')
            oneLine += c;
    if (!oneLine.empty())
        std::printf("manifest=%s\n", oneLine.c_str());
    EnumResourceNamesA(module, RT_GROUP_ICON, PrintIconGroup, 0);
    FreeLibrary(module);
    return 0;
}
