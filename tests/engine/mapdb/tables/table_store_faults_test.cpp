// Faults that guard the data of a table: the probe's answer must be what the
// table's shape needs; an insert that is refused changes nothing; a table
// that can only be read refuses inserts up front; writes that fail (in a
// flush, at the close, in the middle of a split) are reported and leave a
// table that still reads.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include "engine/mapdb/tables/table_store_context.h"
#include "table_fixture.h"

using namespace tstest;

namespace {

constexpr uint32_t k_fault_page = 256, k_fault_fanout = 8;

std::vector<uint8_t> key_of(uint32_t k) { return {uint8_t(k), uint8_t(k >> 8), uint8_t(k >> 16), uint8_t(k >> 24)}; }

// Every folder from the root to `dir` lets others pass (the test tree may
// lie under a home folder closed to them).
bool others_reach(const std::filesystem::path& dir) {
    for (std::filesystem::path p = dir; !p.empty(); p = p.parent_path()) {
        struct stat st {};
        if (::stat(p.c_str(), &st) != 0 || (st.st_mode & S_IXOTH) == 0) return false;
        if (p == p.root_path()) break;
    }
    return true;
}

// A table of u32 keys with `nodes` upper nodes of room, in a fresh folder
// under `base` (the test output folder when empty).
std::string make_table(const std::string& tag, uint32_t nodes, const std::filesystem::path& base = {}) {
    std::filesystem::path dir = fresh_dir(tag);
    if (!base.empty()) {
        std::string tmpl = (base / (tag + "-XXXXXX")).string();
        dir = mkdtemp(tmpl.data()) ? std::filesystem::path(tmpl) : std::filesystem::path();
    }
    const std::string name = (dir / "T").string();
    tablebuild::layout lay;
    lay.fields = {{0}, {0}};
    lay.key_field = 0;
    lay.page_size = k_fault_page;
    lay.fanout = k_fault_fanout;
    lay.upper_nodes = nodes;
    EXPECT_EQ(tablebuild::create_table(name, lay), 0);
    return name;
}

struct writable {
    std::vector<uint64_t> area;
    int rc = -1;
    explicit writable(const std::string& name) {
        const int32_t size = gvm_mdb_tbl_probe(name.c_str());
        area.assign(size_t(size > 0 ? size : 8) / 8 + 1, 0);
        rc = gvm_mdb_tbl_open_mode(name.c_str(), area.data(), size, false);
    }
    void* t() { return area.data(); }
    gvm_tbl::context* c() { return gvm_tbl::ctx_of(area.data()); }
};

// Every key a read-only open of the table finds, in order.
std::vector<uint32_t> keys_in(const std::string& name) {
    reader rd(name);
    std::vector<uint32_t> out;
    if (rd.rc != 0) return out;
    for (const uint8_t* r; (r = gvm_mdb_tbl_next(rd.t()));) out.push_back(rec32(r, 0));
    return out;
}

}  // namespace

TEST(TableStoreFaults, TheProbeAnswersOnlyTheSizeTheShapeNeeds) {
    const std::string name = make_table("tbl-probe", 16);
    const int32_t size = gvm_mdb_tbl_probe(name.c_str());
    ASSERT_GT(size, 0);
    auto tqx = read_all(name + ".TQX");
    for (const uint32_t stated : {uint32_t(8 << 20), uint32_t(size) + 8, uint32_t(size) - 8}) {
        auto bad = tqx;
        set32(bad, gvm_tbl::H_AREA_SIZE, stated);
        write_all(name + ".TQX", bad);
        EXPECT_EQ(gvm_mdb_tbl_probe(name.c_str()), 0) << stated;
        EXPECT_EQ(gvm_mdb_tbl_probe_named(name.c_str()), 0) << stated;
    }
    // A header whose shape is damaged is no table either.
    auto bad = tqx;
    set32(bad, gvm_tbl::H_PAGE_SIZE, 3);
    write_all(name + ".TQX", bad);
    EXPECT_EQ(gvm_mdb_tbl_probe(name.c_str()), 0);
    write_all(name + ".TQX", tqx);
    EXPECT_EQ(gvm_mdb_tbl_probe(name.c_str()), size);
}

// Keys in ascending order all go to the last leaf and raise the last entry
// of every node on the way; when the upper area has no room left for the
// split they call for, the insert is refused before any key is raised.
TEST(TableStoreFaults, ARefusedInsertChangesNothing) {
    const std::string name = make_table("tbl-refused", 3);
    writable w(name);
    ASSERT_EQ(w.rc, 0);
    uint32_t k = 1;
    int rc = 0;
    std::vector<uint8_t> before;
    for (; k < 5000; ++k) {
        ASSERT_EQ(gvm_mdb_tbl_flush(w.t()), 0);
        before = read_all(name + ".TQX");
        rc = gvm_mdb_tbl_insert(w.t(), key_of(k).data());
        if (rc != 0) break;
    }
    ASSERT_EQ(rc, GVM_MDB_TBL_FAILED) << "the upper area filled up";
    EXPECT_FALSE(w.c()->upper_dirty || w.c()->branch_dirty || w.c()->leaf_dirty || w.c()->header_dirty);
    ASSERT_EQ(gvm_mdb_tbl_close(w.t()), 0);
    EXPECT_EQ(read_all(name + ".TQX"), before) << "the refused key " << k << " left no trace";
    const std::vector<uint32_t> found = keys_in(name);
    ASSERT_EQ(found.size(), k - 1);
    EXPECT_EQ(found.back(), k - 1);
}

// Opened writable but only readable: the table says so at once instead of
// changing its pages in memory and failing at the write.
TEST(TableStoreFaults, AReadOnlyFallbackRefusesInserts) {
    // The check runs as nobody, who must reach the table: it lies in a fresh
    // folder of the system's temporary folder, not in the test tree.
    const std::string name = make_table("tbl-readonly", 16, std::filesystem::temp_directory_path());
    chmod(std::filesystem::path(name).parent_path().c_str(), 0755);
    if (!others_reach(std::filesystem::path(name).parent_path())) {
        std::filesystem::remove_all(std::filesystem::path(name).parent_path());
        GTEST_SKIP() << "the temporary folder " << std::filesystem::temp_directory_path()
                     << " is closed to other users, so the read-only open cannot run as nobody";
    }
    {
        writable w(name);
        ASSERT_EQ(w.rc, 0);
        for (uint32_t k = 10; k < 40; ++k) ASSERT_EQ(gvm_mdb_tbl_insert(w.t(), key_of(k).data()), 0);
        ASSERT_EQ(gvm_mdb_tbl_close(w.t()), 0);
    }
    const std::vector<uint8_t> tqx = read_all(name + ".TQX");
    chmod((name + ".TQX").c_str(), 0444);
    chmod((name + ".TQD").c_str(), 0444);
    chmod(std::filesystem::path(name).parent_path().c_str(), 0755);
    // As the superuser any file opens for writing: the check runs as nobody.
    EXPECT_EXIT(
        {
            if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) std::_Exit(3);
            writable w(name);
            if (w.rc != 0) std::_Exit(4);
            const bool refused = gvm_mdb_tbl_insert(w.t(), key_of(99).data()) == GVM_MDB_TBL_FAILED &&
                                 gvm_mdb_tbl_insert(w.t(), key_of(1).data()) == GVM_MDB_TBL_FAILED;
            const bool found = gvm_mdb_tbl_find_key(w.t(), key_of(20).data()) != nullptr;
            std::_Exit(refused && found && gvm_mdb_tbl_close(w.t()) == 0 ? 0 : 5);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(read_all(name + ".TQX"), tqx);
    std::filesystem::remove_all(std::filesystem::path(name).parent_path());
}

// Writes that fail in a flush and at the close are reported (289), and the
// pages stay dirty so that nothing is taken as saved.
TEST(TableStoreFaults, FailedWritesInFlushAndCloseAreReported) {
    const std::string name = make_table("tbl-flush", 16);
    writable w(name);
    ASSERT_EQ(w.rc, 0);
    ASSERT_EQ(gvm_mdb_tbl_insert(w.t(), key_of(7).data()), 0);
    // The index file's handle now writes nowhere.
    const int ro = ::open((name + ".TQX").c_str(), O_RDONLY);
    ASSERT_GE(ro, 0);
    const int fd = w.c()->index_file;
    const int saved = ::dup(fd);
    ASSERT_EQ(::dup2(ro, fd), fd);
    EXPECT_EQ(gvm_mdb_tbl_flush(w.t()), GVM_MDB_TBL_FAILED);
    EXPECT_TRUE(w.c()->leaf_dirty && w.c()->header_dirty) << "still to be written";
    // Writing works again: the retry saves everything.
    ASSERT_EQ(::dup2(saved, fd), fd);
    EXPECT_EQ(gvm_mdb_tbl_flush(w.t()), 0);
    ASSERT_EQ(gvm_mdb_tbl_insert(w.t(), key_of(8).data()), 0);
    ASSERT_EQ(::dup2(ro, fd), fd);
    EXPECT_EQ(gvm_mdb_tbl_close(w.t()), GVM_MDB_TBL_FAILED);
    EXPECT_EQ(w.c(), nullptr) << "closed all the same";
    ::close(ro);
    ::close(saved);
    EXPECT_EQ(keys_in(name), (std::vector<uint32_t>{7}));
}

// A page group split needs a new group at the end of the index file; when
// the file cannot grow, the insert answers 289 and the table keeps every
// record, the new one included, readable.
TEST(TableStoreFaults, AWriteFailingInASplitKeepsTheTableReadable) {
    const std::string name = make_table("tbl-split", 32);
    writable w(name);
    ASSERT_EQ(w.rc, 0);
    // The first page group is on the disk before the file stops growing.
    uint32_t k = 1;
    for (; k <= 20; ++k) ASSERT_EQ(gvm_mdb_tbl_insert(w.t(), key_of(k * 3).data()), 0);
    ASSERT_EQ(gvm_mdb_tbl_flush(w.t()), 0);
    struct sigaction ignore {
    }, old{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &old);
    rlimit was{};
    getrlimit(RLIMIT_FSIZE, &was);
    const int64_t groups_before = gvm_get_u32(w.c()->header + gvm_tbl::H_GROUP_COUNT);
    rlimit small = was;
    small.rlim_cur = rlim_t(std::filesystem::file_size(name + ".TQX"));
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    int rc = 0;
    for (; k < 2000 && rc == 0; ++k) rc = gvm_mdb_tbl_insert(w.t(), key_of(k * 3).data());
    setrlimit(RLIMIT_FSIZE, &was);
    sigaction(SIGXFSZ, &old, nullptr);
    EXPECT_EQ(rc, GVM_MDB_TBL_FAILED);
    EXPECT_EQ(gvm_get_u32(w.c()->header + gvm_tbl::H_GROUP_COUNT), groups_before) << "no group was added";
    gvm_mdb_tbl_close(w.t());
    const std::vector<uint32_t> found = keys_in(name);
    ASSERT_EQ(found.size(), k - 1);
    for (uint32_t i = 0; i < found.size(); ++i) EXPECT_EQ(found[i], (i + 1) * 3) << i;
}
