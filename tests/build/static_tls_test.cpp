// The libraries that are loaded with dlopen (the program by the launcher,
// the device libraries by the program) keep their thread-locals in the
// static TLS block: no relocation asks for a dynamic TLS module.  Dynamic
// TLS goes through __tls_get_addr, where AddressSanitizer's bookkeeping
// (clang 14 against glibc 2.36) can misread a block that lands 16 bytes
// into a page, and LeakSanitizer then crashed at the program's exit.
#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The dynamic relocations of an ELF64 file that ask for a TLS module of the
// file's own (its thread-locals in dynamic TLS), or -1 when the file cannot
// be read as one.  Those that name another library's thread-local (the C++
// runtime's, in static TLS since the start) are not counted.
int own_dynamic_tls_relocations(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> f{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (f.size() < sizeof(Elf64_Ehdr) || std::memcmp(f.data(), ELFMAG, SELFMAG) != 0 || f[EI_CLASS] != ELFCLASS64)
        return -1;
    Elf64_Ehdr eh;
    std::memcpy(&eh, f.data(), sizeof eh);
    const uint32_t module_type = eh.e_machine == EM_X86_64    ? R_X86_64_DTPMOD64
                                 : eh.e_machine == EM_AARCH64 ? R_AARCH64_TLS_DTPMOD
                                                              : 0;
    if (module_type == 0 || eh.e_shoff == 0 || eh.e_shoff + uint64_t{eh.e_shnum} * sizeof(Elf64_Shdr) > f.size())
        return -1;
    const auto section = [&](uint32_t i) {
        Elf64_Shdr sh{};
        if (i < eh.e_shnum) std::memcpy(&sh, f.data() + eh.e_shoff + i * sizeof sh, sizeof sh);
        return sh;
    };
    int count = 0;
    for (uint16_t i = 0; i < eh.e_shnum; ++i) {
        const Elf64_Shdr sh = section(i), symbols = section(sh.sh_link);
        if (sh.sh_type != SHT_RELA) continue;
        if (sh.sh_offset + sh.sh_size > f.size()) return -1;
        for (uint64_t at = sh.sh_offset; at + sizeof(Elf64_Rela) <= sh.sh_offset + sh.sh_size;
             at += sizeof(Elf64_Rela)) {
            Elf64_Rela r;
            std::memcpy(&r, f.data() + at, sizeof r);
            if (ELF64_R_TYPE(r.r_info) != module_type) continue;
            const uint64_t symbol = ELF64_R_SYM(r.r_info);
            Elf64_Sym sym{};
            const uint64_t sym_at = symbols.sh_offset + symbol * sizeof(Elf64_Sym);
            if (symbol != 0 && sym_at + sizeof sym <= f.size()) std::memcpy(&sym, f.data() + sym_at, sizeof sym);
            count += symbol == 0 || sym.st_shndx != SHN_UNDEF;
        }
    }
    return count;
}

}  // namespace

TEST(Library, ThreadLocalsOfLoadedLibrariesAreStatic) {
    for (const char* lib : {"libgvmnavi.so", "libnaviSCH.so", "libPhrase2.so", "libBrenvoraRWRH.so", "libgvmgles.so"}) {
        const std::string path = std::string(GVM_BIN_DIR) + "/" + lib;
        EXPECT_EQ(own_dynamic_tls_relocations(path), 0) << path;
    }
}
