// The layers point one way: every #include of the program's sources names a
// header of its own folder or of a folder that its row of cmake/layers.txt
// allows.  The build links by the same table, so a wrong-way call that
// slips past this test still fails to link.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct layer_row {
    std::string folder;
    std::set<std::string> allowed;  // its own folder included
};

// The rows in their order, lowest layer first.
std::vector<layer_row> read_table(const fs::path& root) {
    std::vector<layer_row> rows;
    std::ifstream in(root / "cmake" / "layers.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        layer_row row;
        if (!(words >> row.folder)) continue;
        row.allowed.insert(row.folder);
        for (std::string a; words >> a;) row.allowed.insert(a);
        rows.push_back(row);
    }
    return rows;
}

// The row a repository path belongs to: the longest folder of the table
// that holds it; null when none does.
const layer_row* row_of(const std::vector<layer_row>& rows, const std::string& path) {
    const layer_row* best = nullptr;
    for (const layer_row& r : rows)
        if (path.rfind(r.folder + "/", 0) == 0 && (!best || r.folder.size() > best->folder.size())) best = &r;
    return best;
}

std::vector<std::string> quoted_includes(const fs::path& file) {
    std::vector<std::string> out;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        const size_t hash = line.find_first_not_of(" \t");
        if (hash == std::string::npos || line.compare(hash, 8, "#include") != 0) continue;
        const size_t open = line.find('"', hash + 8);
        const size_t close = open == std::string::npos ? open : line.find('"', open + 1);
        if (close != std::string::npos) out.push_back(line.substr(open + 1, close - open - 1));
    }
    return out;
}

bool is_source(const fs::path& p) {
    const std::string ext = p.extension().string();
    return ext == ".cpp" || ext == ".h" || ext == ".c";
}

// What an include names as a repository path: the name itself when it
// starts with a folder of the repository, else the file beside the
// includer.
std::string resolve(const fs::path& root, const fs::path& includer, const std::string& name) {
    const size_t slash = name.find('/');
    const std::string first = name.substr(0, slash);
    if (slash != std::string::npos && first != "." && first != ".." && fs::is_directory(root / first)) return name;
    return fs::relative(includer.parent_path() / name, root).lexically_normal().generic_string();
}

// Every include that breaks the table, as "file: "name" (row may include ...)".
std::vector<std::string> wrong_way_includes(const fs::path& root) {
    const std::vector<layer_row> rows = read_table(root);
    std::vector<std::string> wrong;
    for (const layer_row& row : rows) {
        if (!fs::is_directory(root / row.folder)) continue;
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(root / row.folder)) {
            if (!e.is_regular_file() || !is_source(e.path())) continue;
            const std::string file = fs::relative(e.path(), root).generic_string();
            if (row_of(rows, file) != &row) continue;  // a deeper row's file
            for (const std::string& name : quoted_includes(e.path())) {
                const layer_row* target = row_of(rows, resolve(root, e.path(), name));
                if (target && row.allowed.count(target->folder)) continue;
                std::string may;
                for (const std::string& a : row.allowed) may += " " + a;
                wrong.push_back(file + ": \"" + name + "\" (" + row.folder + " may include" + may + ")");
            }
        }
    }
    return wrong;
}

std::string listed(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& l : lines) all += "\n  " + l;
    return all;
}

}  // namespace

// Each row allows only rows above it (lower layers), so no two layers can
// include each other.
TEST(Layers, EachFolderMayIncludeOnlyLowerLayers) {
    const std::vector<layer_row> rows = read_table(GVM_SOURCE_DIR);
    ASSERT_FALSE(rows.empty());
    std::set<std::string> below;
    for (const layer_row& row : rows) {
        for (const std::string& a : row.allowed)
            EXPECT_TRUE(a == row.folder || below.count(a)) << row.folder << " may include " << a << ", not below it";
        EXPECT_TRUE(below.insert(row.folder).second) << row.folder << " has two rows";
    }
    for (const char* folder : {"platform", "engine/base", "engine/mapdb", "engine/render", "engine/nav", "device",
                               "hmi/layout", "hmi/toolkit", "hmi/screens", "shell", "host"})
        EXPECT_TRUE(below.count(folder)) << folder << " has no row";
}

TEST(Layers, EveryIncludeOfTheSourcesGoesDownward) {
    const std::vector<std::string> wrong = wrong_way_includes(GVM_SOURCE_DIR);
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " includes go the wrong way:" << listed(wrong);
}

// The check itself: a scratch tree with the real table, where the base
// includes the shell, the toolkit reaches a screen's header by a relative
// path, and a screen includes what it may.
TEST(Layers, AWrongWayIncludeIsFound) {
    char tmpl[] = "/tmp/gvm-layers-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const fs::path root = tmpl;
    fs::create_directories(root / "cmake");
    fs::copy_file(fs::path(GVM_SOURCE_DIR) / "cmake" / "layers.txt", root / "cmake" / "layers.txt");
    for (const char* d : {"engine/base", "hmi/toolkit", "hmi/screens", "shell"}) fs::create_directories(root / d);
    std::ofstream(root / "engine/base/up.cpp")
        << "#include \"engine/base/records/types.h\"\n#include \"shell/start/records.h\"\n";
    std::ofstream(root / "hmi/toolkit/sideways.cpp") << "  #include \"../screens/map_screens.h\"\n";
    std::ofstream(root / "hmi/screens/fine.cpp") << "#include \"hmi/toolkit/widgets/buttons.h\"\n#include <vector>\n";
    const std::vector<std::string> wrong = wrong_way_includes(root);
    fs::remove_all(root);
    ASSERT_EQ(wrong.size(), 2u) << listed(wrong);
    EXPECT_EQ(wrong[0].rfind("engine/base/up.cpp: \"shell/start/records.h\"", 0), 0u) << wrong[0];
    EXPECT_EQ(wrong[1].rfind("hmi/toolkit/sideways.cpp: \"../screens/map_screens.h\"", 0), 0u) << wrong[1];
}
