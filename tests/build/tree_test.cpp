// The source tree itself: no file holds the marker lines a merge leaves
// behind when it could not join two changes, and no test assertion is the
// unbraced body of an if or else (gcc warns on each: the assertion's own
// else could belong to either).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Text files of the tree, the build trees and hidden folders left out.
std::vector<fs::path> tree_text_files(const fs::path& root) {
    std::vector<fs::path> out;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = it->path().filename().string();
        if (it->is_directory() && (name.rfind('.', 0) == 0 || (it.depth() == 0 && name.rfind("build", 0) == 0))) {
            it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file() || it->file_size() > (2u << 20)) continue;
        std::ifstream in(it->path(), std::ios::binary);
        std::string head(8192, '\0');
        in.read(head.data(), static_cast<std::streamsize>(head.size()));
        head.resize(static_cast<size_t>(in.gcount()));
        if (head.find('\0') == std::string::npos) out.push_back(it->path());
    }
    return out;
}

TEST(Tree, NoFileHoldsMergeMarkers) {
    const fs::path root = GVM_SOURCE_DIR;
    const std::vector<fs::path> files = tree_text_files(root);
    ASSERT_GT(files.size(), 100u) << root;
    for (const fs::path& f : files) {
        std::ifstream in(f);
        int n = 0;
        for (std::string line; std::getline(in, line);) {
            ++n;
            if (line.rfind("<<<<<<< ", 0) == 0 || line.rfind(">>>>>>> ", 0) == 0 || line == "<<<<<<<" ||
                line == ">>>>>>>") {
                ADD_FAILURE() << fs::relative(f, root).string() << ":" << n << ": a merge marker: " << line;
            }
        }
    }
}

// Where the parenthesis opened at `open` closes (npos when it does not),
// string and character literals skipped.
size_t closing_parenthesis(const std::string& text, size_t open) {
    int depth = 0;
    for (size_t i = open; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"' || c == '\'') {
            for (++i; i < text.size() && text[i] != c; ++i)
                if (text[i] == '\\') ++i;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')' && --depth == 0) {
            return i;
        }
    }
    return std::string::npos;
}

bool is_assertion(const std::string& text, size_t at) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\n')) ++at;
    for (const char* m : {"EXPECT_", "ASSERT_", "ADD_FAILURE"})
        if (text.compare(at, std::strlen(m), m) == 0) return true;
    return false;
}

// The lines of `text` where an if's condition or an else is followed by an
// assertion without a brace.
std::vector<int> unbraced_assertions(const std::string& text) {
    std::vector<int> lines;
    size_t line_start = 0;
    for (int line = 1; line_start < text.size(); ++line) {
        size_t end = text.find('\n', line_start);
        if (end == std::string::npos) end = text.size();
        size_t at = text.find_first_not_of(" \t}", line_start);
        if (at != std::string::npos && at < end) {
            if (text.compare(at, 5, "else ") == 0 || text.compare(at, 5, "else\n") == 0) {
                at += 4;
                while (at < text.size() && text[at] == ' ') ++at;
            }
            size_t body = std::string::npos;
            if (text.compare(at, 3, "if ") == 0 || text.compare(at, 3, "if(") == 0) {
                const size_t close = closing_parenthesis(text, text.find('(', at));
                if (close != std::string::npos) body = close + 1;
            } else if (at >= line_start + 4 && text.compare(at - 4, 4, "else") == 0) {
                body = at;
            }
            if (body != std::string::npos && is_assertion(text, body)) lines.push_back(line);
        }
        line_start = end + 1;
    }
    return lines;
}

TEST(Tree, NoAssertionIsTheUnbracedBodyOfAnIfOrElse) {
    EXPECT_EQ(unbraced_assertions("    if (a) EXPECT_EQ(b, 1);\n"), std::vector<int>{1});
    EXPECT_EQ(unbraced_assertions("if (f(\")\"))\n    ASSERT_TRUE(x);\nelse\n    EXPECT_TRUE(y);\n"),
              (std::vector<int>{1, 3}));
    EXPECT_EQ(unbraced_assertions("if (a) {\n    EXPECT_EQ(b, 1);\n} else {\n    EXPECT_TRUE(c);\n}\n"),
              std::vector<int>{});
    EXPECT_EQ(unbraced_assertions("if (a) GTEST_SKIP() << \"why\";\n"), std::vector<int>{});
    const fs::path root = GVM_SOURCE_DIR;
    for (const char* folder : {"tests", "bench"}) {
        for (const fs::path& f : tree_text_files(root / folder)) {
            const std::string ext = f.extension().string();
            if (ext != ".cpp" && ext != ".h") continue;
            std::ifstream in(f);
            std::stringstream text;
            text << in.rdbuf();
            for (const int line : unbraced_assertions(text.str()))
                ADD_FAILURE() << fs::relative(f, root).string() << ":" << line
                              << ": an assertion as the unbraced body of an if or else (braces, please)";
        }
    }
}

}  // namespace
