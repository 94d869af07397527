/*
 * Turns a map model into the bytes of a main file and its subfiles and, if a folder is given,
 * saves them there. mapbuild_write runs one class_writer per data class, three into images of
 * their own and two into the main image, then adds the two record tables and the image index. A
 * class_writer sorts its parcels into cells by level and writes from the top down: directory, page
 * lists, pages, blocks. Each table is reserved first and filled in while the parts it points to
 * are appended. File entries and descriptors come last, since they need finished contents and
 * offsets.
 */
#include "tools/mapbuild/lib/map_builder.h"

#include <zlib.h>

#include <bit>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

#include "engine/mapdb/dataset/parcel_grid.h"
#include "engine/mapdb/map_keys.h"
#include "tools/mapbuild/lib/district_tables.h"
#include "tools/mapbuild/lib/pictures/image_index_builder.h"

namespace {

// ---- little-endian byte image -------------------------------------------

struct image {
    std::vector<uint8_t> bytes;
    int64_t size() const { return static_cast<int64_t>(bytes.size()); }
    // Appends n zero bytes and returns their offset. Fields that no writer sets rely on these
    // zeros. Callers keep offsets, not pointers, because any later append may move the vector's
    // storage.
    int64_t reserve(size_t n) {
        const int64_t at = size();
        bytes.resize(bytes.size() + n, 0);
        return at;
    }
    void align4() {
        while (bytes.size() % 4) bytes.push_back(0);
    }
    // The setters overwrite bytes that already exist and do not grow the image, so the place must
    // have been reserved first.
    void u8(int64_t at, uint8_t v) { bytes[static_cast<size_t>(at)] = v; }
    // Keeps the low 16 bits of v only; a larger count would be cut without notice.
    void u16(int64_t at, uint32_t v) {
        u8(at, static_cast<uint8_t>(v));
        u8(at + 1, static_cast<uint8_t>(v >> 8));
    }
    void u32(int64_t at, uint32_t v) {
        u16(at, v & 0xFFFF);
        u16(at + 2, v >> 16);
    }
    void append(const std::vector<uint8_t>& b) { bytes.insert(bytes.end(), b.begin(), b.end()); }
};

// ---- the builder's own copy of the grid's page shapes ---------------------

struct page_shape {
    int32_t columns;
    int32_t rows;
};
// Indexed by level. write_page visits only these columns and rows, so the shape must cover what
// gvm_mdb_grid_page_size gives for the level; a cell beyond it would not be written.
constexpr page_shape k_page_shape[8] = {{1, 1}, {32, 32}, {32, 32}, {30, 30}, {30, 30}, {15, 15}, {9, 6}, {1, 1}};

struct cell_rect {
    int32_t x0, y0, x1, y1;
};

cell_rect rect_of(uint32_t id) {
    cell_rect r{};
    gvm_mdb_grid_parcel_rect(id, &r.x0, &r.y0, &r.x1, &r.y1);
    return r;
}

// ---- stored blocks ------------------------------------------------------

}  // namespace

// Compresses first and scrambles second, so a reader has to undo the scrambling before inflating.
// Scrambling keeps the length, so the stored size is the compressed size.
std::vector<uint8_t> mapbuild_store_block(const std::vector<uint8_t>& data, int32_t mode) {
    // compressBound gives the largest size the result can take; n then returns the real one, and
    // the buffer is cut to it.
    uLongf n = compressBound(static_cast<uLong>(data.size()));
    std::vector<uint8_t> out(n);
    compress2(out.data(), &n, data.data(), static_cast<uLong>(data.size()), 9);
    out.resize(n);
    mapbuild_scramble(out, mode);
    return out;
}

namespace {

// ---- one data class's index and blocks ----------------------------------

struct cell_data {
    std::vector<std::vector<uint8_t>> slots;  // own data per slot
    bool split = false;
    std::map<int32_t, std::vector<std::vector<uint8_t>>> sub;  // sub-cell index (row * 4 + column) -> slots
};

// Writes one data class into an image. It keeps references to the model, image and report, which
// must outlive it, and it is meant for a single write(), since cells_ keeps what collect()
// gathered.
class class_writer {
  public:
    class_writer(const mapbuild_model& m, int32_t data_class, const std::string& file, image& out,
                 mapbuild_report& report)
        : model_(m),
          class_(data_class),
          slots_(m.classes[static_cast<size_t>(data_class)].slots),
          file_(file),
          out_(out),
          report_(report) {}

    // Puts the level directory at the next multiple of 4 and everything it leads to behind it. All
    // offsets count from the start of the image, which for the main file includes what was written
    // before.
    bool write(int64_t* dir_offset) {
        if (!collect()) return false;
        out_.align4();
        *dir_offset = out_.reserve(256);
        int32_t n = 0;
        // Level 1 has no entry of its own, as its cells hang under split level-2 cells. The count
        // word and at most six entries take 4 + 6 * 32 = 196 of the 256 bytes; a level without
        // cells takes no entry.
        for (int32_t level = 2; level <= 7; ++level) {
            if (cells_[level].empty()) continue;
            const int64_t entry = *dir_offset + 4 + 32 * n;
            int32_t count = 0;
            int64_t offset = 0;
            int64_t size = 0;
            // Level 2 has one more step than the others: its entry leads to a list of groups, and
            // each group to a page list.
            if (level == 2)
                write_groups(&count, &offset, &size);
            else
                write_level_list(level, &count, &offset, &size);
            out_.u16(entry, static_cast<uint32_t>(level));
            out_.u16(entry + 4, static_cast<uint32_t>(count));
            out_.u32(entry + 8, static_cast<uint32_t>(offset));
            out_.u32(entry + 12, static_cast<uint32_t>(size));
            ++n;
        }
        out_.u32(*dir_offset, static_cast<uint32_t>(n));
        return true;
    }

  private:
    bool fail(const std::string& why) {
        report_.error = why;
        return false;
    }

    // Sorts the class's parcels into cells_ and checks them before a byte is written, so that a
    // refused model leaves the image untouched.
    bool collect() {
        if (slots_ < 1 || slots_ > 3) return fail("slots per cell must be 1 to 3");
        for (const auto& [id, data] : model_.classes[static_cast<size_t>(class_)].parcels) {
            const int32_t level = gvm_mdb_grid_level_of_id(id);
            if (level < 1 || level > 7) return fail("parcel id " + std::to_string(id) + " is on no level");
            if (static_cast<int32_t>(data.size()) > slots_) return fail("more blocks than slots");
            // Padded to the full number of slots, so the writers can index any slot; a missing
            // block is an empty one.
            std::vector<std::vector<uint8_t>> slots(static_cast<size_t>(slots_));
            for (size_t k = 0; k < data.size(); ++k) slots[k] = data[k];
            if (level >= 2) {
                // Sets the slots only: the cell may already exist with sub-cells from a level-1
                // parcel seen earlier, and those must stay.
                cells_[level][id].slots = slots;
                continue;
            }
            const cell_rect r = rect_of(id);
            // The level-2 cell that holds the level-1 cell's corner is its parent, and gets
            // created here if it has no data of its own.
            const auto p2 = static_cast<uint32_t>(gvm_mdb_grid_parcel_id(2, r.x0, r.y0));
            const cell_rect r2 = rect_of(p2);
            auto& cell = cells_[2][p2];
            cell.split = true;
            // A level-2 cell holds 4 x 4 level-1 cells of 112500 by 75000. A corner 112500 east
            // and 75000 north of the parent's gives 1 * 4 + 1 = 5. write_subpage reverses this
            // with % 4 and / 4, so both must change together.
            cell.sub[(r.y0 - r2.y0) / 75000 * 4 + (r.x0 - r2.x0) / 112500] = slots;
        }
        for (auto& [id, cell] : cells_[2]) {
            // Parents that exist only through their sub-cells get empty slots here, before
            // write_page reads them.
            if (cell.slots.empty()) cell.slots.resize(static_cast<size_t>(slots_));
            // The last slot of a split cell carries the link to its sub-page, so a block there
            // would be lost.
            if (cell.split && !cell.slots.back().empty())
                return fail("level-2 parcel " + std::to_string(id) + " is split but has data in its last slot");
        }
        return true;
    }

    // Pages of a level: page key -> the cells in it.
    std::map<uint32_t, std::vector<uint32_t>> pages_of(int32_t level, const std::set<uint32_t>* only) {
        std::map<uint32_t, std::vector<uint32_t>> pages;
        for (const auto& [id, cell] : cells_[level]) {
            // A null set means no filter; write_groups passes the ids of one group.
            if (only && !only->count(id)) continue;
            const cell_rect r = rect_of(id);
            pages[gvm_mdb_grid_page_key(level, r.x0, r.y0)].push_back(id);
        }
        return pages;
    }

    void write_level_list(int32_t level, int32_t* count, int64_t* offset, int64_t* size) {
        const auto pages = pages_of(level, nullptr);
        write_page_list(level, pages, count, offset, size);
    }

    void write_groups(int32_t* count, int64_t* offset, int64_t* size) {
        // Ordered maps and sets make the group list ascend by number and keep the output the same
        // for the same model.
        std::map<int32_t, std::set<uint32_t>> groups;
        for (const auto& [id, cell] : cells_[2]) {
            const cell_rect r = rect_of(id);
            int32_t column = 0, row = 0;
            gvm_mdb_grid_group_of_point(r.x0, r.y0, &column, &row);
            // Groups count from 1, nine to a row: column 7 of row 4 is 4 * 9 + 7 + 1 = 44.
            groups[row * 9 + column + 1].insert(id);
        }
        *count = static_cast<int32_t>(groups.size());
        *offset = out_.reserve(36 * groups.size());
        *size = 36 * static_cast<int64_t>(groups.size());
        int64_t at = *offset;
        for (const auto& [g, ids] : groups) {
            int32_t pages_in = 0;
            int64_t list_offset = 0;
            int64_t list_size = 0;
            write_page_list(2, pages_of(2, &ids), &pages_in, &list_offset, &list_size);
            out_.u32(at, static_cast<uint32_t>(g));
            // Takes the number apart again to get the group's corner. For 44, 43 % 9 = 7 gives x =
            // 7 * 144000000 - 648000000 = 360000000, and 43 / 9 = 4 gives y = 4 * 96000000 -
            // 288000000 = 96000000.
            out_.u32(at + 4, static_cast<uint32_t>(((g - 1) % 9) * 144000000 - 648000000));
            out_.u32(at + 8, static_cast<uint32_t>(((g - 1) / 9) * 96000000 - 288000000));
            out_.u16(at + 20, static_cast<uint32_t>(pages_in));
            out_.u16(at + 22, 1);
            out_.u8(at + 24, static_cast<uint8_t>(slots_));
            out_.u32(at + 28, static_cast<uint32_t>(list_offset));
            out_.u32(at + 32, static_cast<uint32_t>(list_size));
            at += 36;
        }
    }

    // Reserves the whole list, then writes each page behind it and notes its place. The list
    // ascends by page key, the order of the map.
    void write_page_list(int32_t level, const std::map<uint32_t, std::vector<uint32_t>>& pages, int32_t* count,
                         int64_t* offset, int64_t* size) {
        *count = static_cast<int32_t>(pages.size());
        *offset = out_.reserve(36 * pages.size());
        *size = 36 * static_cast<int64_t>(pages.size());
        int64_t at = *offset;
        for (const auto& [key, ids] : pages) {
            const page_shape shape = k_page_shape[level];
            int32_t pw = 0, ph = 0;
            gvm_mdb_grid_page_size(level, &pw, &ph);
            // Any cell of the page would do, as all share its corner; pages_of never makes a page
            // without cells.
            const cell_rect r = rect_of(ids.front());
            // Rounds down to the page corner, counted from the grid's origin. The shift makes the
            // dividend non-negative; dividing a negative coordinate directly would round towards
            // zero and choose the wrong page.
            const int32_t px = static_cast<int32_t>((int64_t{r.x0} + 648000000) / pw * pw - 648000000);
            const int32_t py = static_cast<int32_t>((int64_t{r.y0} + 288000000) / ph * ph - 288000000);
            int64_t page_size = 0;
            const int64_t page_offset = write_page(level, px, py, shape, &page_size);
            out_.u32(at, key);
            out_.u32(at + 4, static_cast<uint32_t>(px));
            out_.u32(at + 8, static_cast<uint32_t>(py));
            out_.u16(at + 20, static_cast<uint32_t>(shape.columns));
            out_.u16(at + 22, static_cast<uint32_t>(shape.rows));
            out_.u8(at + 24, static_cast<uint8_t>(slots_));
            out_.u32(at + 28, static_cast<uint32_t>(page_offset));
            out_.u32(at + 32, static_cast<uint32_t>(page_size));
            at += 36;
        }
    }

    // Appends one stored block; returns its stored size (0 for no data).
    int32_t put_block(uint32_t parcel, int32_t slot, const std::vector<uint8_t>& data) {
        // An empty slot stores nothing and is not reported. Compressing it would still give some
        // bytes, and its size would no longer read as 0.
        if (data.empty()) return 0;
        const auto stored = mapbuild_store_block(data, model_.scramble_mode);
        // Taken before the append, so the report gets the offset where the block starts.
        const int64_t at = out_.size();
        out_.append(stored);
        report_.blocks.push_back(
            {class_, parcel, slot, file_, at, static_cast<int32_t>(stored.size()), static_cast<int32_t>(data.size())});
        return static_cast<int32_t>(stored.size());
    }

    int64_t write_page(int32_t level, int32_t px, int32_t py, page_shape shape, int64_t* page_size) {
        int32_t w = 0, h = 0;
        gvm_mdb_grid_cell_size(level, &w, &h);
        // A row is a head of 8 bytes and then two words per slot, stored size and plain size. With
        // 32 columns and 3 slots that is 8 + 32 * 3 * 8 = 776 bytes, and 32 rows take 24832.
        const int64_t row_size = 8 + int64_t{shape.columns} * slots_ * 8;
        *page_size = row_size * shape.rows;
        const int64_t page = out_.reserve(static_cast<size_t>(*page_size));
        // A sub-page is built like one row of 16 cells: 8 + 16 * 3 * 8 = 392 bytes for 3 slots.
        const int64_t sub_size = 8 + 16 * slots_ * 8;
        std::vector<std::pair<int64_t, uint32_t>> subpages;  // file offset, level-2 id
        for (int32_t row = 0; row < shape.rows; ++row) {
            const int64_t rh = page + row * row_size;
            const int32_t y = py + row * h;
            out_.u32(rh, static_cast<uint32_t>(gvm_mdb_grid_parcel_id(level, px, y)));
            // Only the start of the row's data is stored. The blocks follow in column and slot
            // order, so a block's place is this offset plus the stored sizes before it; nothing
            // else may be appended in the middle of a row.
            out_.u32(rh + 4, static_cast<uint32_t>(out_.size()));
            for (int32_t column = 0; column < shape.columns; ++column) {
                const auto id = static_cast<uint32_t>(gvm_mdb_grid_parcel_id(level, px + column * w, y));
                const auto it = cells_[level].find(id);
                const int64_t slot0 = rh + 8 + (int64_t{column} * slots_) * 8;
                // A cell without data keeps its zero sizes and so does not shift the blocks after
                // it.
                if (it == cells_[level].end()) continue;
                const cell_data& cell = it->second;
                for (int32_t k = 0; k < slots_; ++k) {
                    const int64_t s = slot0 + 8 * k;
                    if (cell.split && k == slots_ - 1) {
                        // The sub-page takes the place of the last slot's block within the row,
                        // and its size counts in the running sum like a block's. It is only
                        // reserved here; its contents come later.
                        subpages.emplace_back(out_.reserve(static_cast<size_t>(sub_size)), id);
                        // The top bit tells a sub-page from a block, and the low bits keep the
                        // size: 392 is stored as 0x80000188.
                        out_.u32(s, static_cast<uint32_t>(sub_size) | 0x80000000u);
                        out_.u32(s + 4, static_cast<uint32_t>(sub_size));
                        continue;
                    }
                    const auto& data = cell.slots[static_cast<size_t>(k)];
                    // put_block makes the image grow before the size is written; that works
                    // because s is an offset.
                    out_.u32(s, static_cast<uint32_t>(put_block(id, k, data)));
                    out_.u32(s + 4, static_cast<uint32_t>(data.size()));
                }
            }
        }
        // The sub-pages' blocks go behind all rows of the page. Written earlier, they would stand
        // between blocks whose places follow from the sizes before them.
        for (const auto& [at, id] : subpages) write_subpage(at, id);
        return page;
    }

    // A sub-page lists the 16 level-1 cells of a split level-2 cell; their
    // blocks follow one another from the offset in its second word.
    void write_subpage(int64_t at, uint32_t level2_id) {
        const cell_data& cell = cells_[2][level2_id];
        const cell_rect r2 = rect_of(level2_id);
        out_.u32(at, level2_id);
        out_.u32(at + 4, static_cast<uint32_t>(out_.size()));
        for (int32_t i = 0; i < 16; ++i) {
            const auto it = cell.sub.find(i);
            const auto id =
                static_cast<uint32_t>(gvm_mdb_grid_parcel_id(1, r2.x0 + (i % 4) * 112500, r2.y0 + (i / 4) * 75000));
            for (int32_t k = 0; k < slots_; ++k) {
                const int64_t s = at + 8 + (int64_t{i} * slots_ + k) * 8;
                // A level-1 cell without data leaves zero sizes, as in write_page.
                if (it == cell.sub.end()) continue;
                const auto& data = it->second[static_cast<size_t>(k)];
                out_.u32(s, static_cast<uint32_t>(put_block(id, k, data)));
                out_.u32(s + 4, static_cast<uint32_t>(data.size()));
            }
        }
    }

    const mapbuild_model& model_;
    int32_t class_;
    int32_t slots_;
    std::string file_;
    image& out_;
    mapbuild_report& report_;
    // Indexed by level; 0 and 1 stay empty. write_page looks up every cell of a page here, so it
    // must be complete before the first page is written.
    std::map<uint32_t, cell_data> cells_[8];
};

// ---- the main file ------------------------------------------------------

struct subfile {
    uint16_t id;
    const char* name;
};
// Entry 3 names the image index; descriptors 10 and 12 name the district
// file and the category table by id.
constexpr subfile k_subfiles[] = {
    {1, "NAVIBG.BRV"},   {2, "NAVIROAD.BRV"}, {3, "NAVIPOI.BRV"}, {6, MAPBUILD_IMAGE_INDEX_NAME},
    {4, "NAVICODE.BRV"}, {5, "NAVIDIST.BRV"},
};
constexpr const char* k_main_name = "NAVIMAP.BRV";

// Fills a 32-byte entry: id, check value, size at 8, name at 12. That leaves 20 bytes for the
// name, which has no ending zero when it uses them all, so callers must keep to that length.
void put_entry(image& f, int64_t at, const subfile& s, const std::vector<uint8_t>& bytes) {
    f.u16(at, s.id);
    f.u16(at + 2, mapbuild_check_value(bytes));
    f.u32(at + 8, static_cast<uint32_t>(bytes.size()));
    std::memcpy(&f.bytes[static_cast<size_t>(at + 12)], s.name, std::strlen(s.name));
}

// Descriptors start at 1920, 8 bytes each, so number 14 ends at 2040, inside the 2048 bytes of the
// header. An id of -1 goes with an offset in the main file itself.
void put_descriptor(image& f, int n, int32_t id, int64_t offset) {
    f.u32(1920 + 8 * n, static_cast<uint32_t>(id));
    f.u32(1920 + 8 * n + 4, static_cast<uint32_t>(offset));
}

void put_header_fields(image& f, const mapbuild_model& m) {
    f.u32(8, m.point_object_value);
    // Title and name are cut to 31 units or bytes, so that a zero of the reserved header remains
    // behind each.
    const size_t title = m.title.size() < 31 ? m.title.size() : 31;
    for (size_t i = 0; i < title; ++i) f.u16(128 + 2 * static_cast<int64_t>(i), m.title[i]);
    std::memcpy(&f.bytes[192], m.name.data(), m.name.size() < 31 ? m.name.size() : 31);
    f.u8(322, static_cast<uint8_t>(m.scramble_mode));
    f.u8(328, static_cast<uint8_t>(m.format_version));
    f.u32(352, static_cast<uint32_t>(m.default_x));
    f.u32(356, static_cast<uint32_t>(m.default_y));
}

bool save(const std::string& folder, const std::map<std::string, std::vector<uint8_t>>& files, std::string* error) {
    for (const auto& [name, bytes] : files) {
        // Replaces an existing file. After a failure, the files written before it stay in the
        // folder.
        std::ofstream out(folder + "/" + name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            *error = "cannot write " + folder + "/" + name;
            return false;
        }
    }
    return true;
}

}  // namespace

mapbuild_model::mapbuild_model() : scramble_mode(GVM_MDB_SCRAMBLE_DEFAULT_MODE) {
    classes[0].slots = 2;
    classes[1].slots = 3;
}

// Changes whole 4-byte words in place, every step-th one, by a step and a value that depend only
// on the length. Up to three bytes at the end stay as they are: of 11 bytes, only words 0 and 1
// can change. Blocks under 4 bytes and modes other than 1 to 4 are left alone.
void mapbuild_scramble(std::vector<uint8_t>& block, int32_t mode) {
    const auto len = static_cast<uint32_t>(block.size());
    if (len < 4 || mode < 1 || mode > 4) return;
    const uint32_t step = gvm_mdb_scramble_step(len);
    const uint32_t v = gvm_mdb_scramble_value(len);
    for (uint32_t i = 0; i < len / 4; i += step) {
        uint8_t* p = &block[4 * i];
        uint32_t w = 0;
        std::memcpy(&w, p, 4);  // little-endian host
        switch (mode) {
            case 1:
                // Applying this mode twice gives the first bytes back.
                w ^= v;
                std::memcpy(p, &w, 4);
                break;
            case 2:
                // The word index goes in before the rotation, so undoing it means rotating back
                // first and then subtracting.
                w = std::rotl(w + v + i, GVM_MDB_SCRAMBLE_ROTATE);
                std::memcpy(p, &w, 4);
                break;
            case 3:
                // Changes only the first byte of the word, with byte i & 3 of v: word 6 uses byte
                // 2, a shift by 16.
                p[0] = static_cast<uint8_t>(p[0] ^ (v >> (8 * (i & 3))));
                break;
            default:
                p[0] = static_cast<uint8_t>(p[0] + (v >> 24) + i);
                break;
        }
    }
}

// Adds up 64 bytes at the start and seven windows of 64 that end at sevenths of the file, the last
// at its end. For 7000 bytes they start at 936, 1936 and so on to 6936. Changes outside the
// windows do not show in the value.
uint16_t mapbuild_check_value(const std::vector<uint8_t>& file) {
    const auto size = static_cast<int64_t>(file.size());
    uint32_t sum = 0;
    auto add_window = [&](int64_t start) {
        // In a small file windows start before byte 0 or overlap: bytes outside the file are
        // skipped, and a byte in several windows counts each time. An empty file gives 0.
        for (int64_t i = start; i < start + 64; ++i)
            if (i >= 0 && i < size) sum += file[static_cast<size_t>(i)];
    };
    add_window(0);
    // The two forms round differently and cannot stand in for each other: for 1000 bytes and k =
    // 6, 6000 / 7 is 857 but 1000 / 7 * 6 is 852. Up to the limit, k * size stays below 2^31.
    for (int64_t k = 6; k >= 0; --k) add_window((size > 300000000 ? size - (size / 7) * k : size - k * size / 7) - 64);
    // Eight windows can add up to 8 * 64 * 255 = 130560, so the sum may pass 65535 and only its
    // low 16 bits are kept.
    return static_cast<uint16_t>(sum);
}

int32_t mapbuild_class_file(const mapbuild_class& c, int8_t scramble_mode, const std::string& file,
                            std::vector<uint8_t>* out, std::string* error) {
    mapbuild_model m;
    m.scramble_mode = scramble_mode;
    m.classes[0] = c;
    mapbuild_report report;
    image f;
    int64_t dir = 0;
    class_writer w(m, 0, file, f, report);
    // The image starts empty, so the directory lands at offset 0, and a caller needs no offset to
    // find it. On failure out is left unchanged.
    if (!w.write(&dir) || dir != 0) {
        if (error) *error = report.error.empty() ? "the level directory is not at offset 0" : report.error;
        return -1;
    }
    *out = std::move(f.bytes);
    return 0;
}

int32_t mapbuild_write(const mapbuild_model& model, const std::string& folder, mapbuild_report* report) {
    mapbuild_report local;
    mapbuild_report& rep = report ? *report : local;
    // Clears results of an earlier run; without a caller's report a local one takes them.
    rep = mapbuild_report{};
    image main;
    main.reserve(2048);
    const size_t listed = std::size(k_subfiles) + model.province_files.size() + model.image_files.size();
    // Reserved directly behind the 2048-byte header, with a row for each subfile, province file
    // and image set, and filled when the contents are known.
    const auto file_table = main.reserve(32 * listed);
    int64_t dir[5] = {};
    image sub[3];
    // The first three rows of k_subfiles must stay in the order of these classes, as i picks both
    // the name and the data.
    const int sub_class[3] = {0, 1, 2};
    for (int i = 0; i < 3; ++i) {
        class_writer w(model, sub_class[i], k_subfiles[i].name, sub[i], rep);
        if (!w.write(&dir[sub_class[i]])) return -1;
    }
    // Class 4 is laid out before class 3, both behind the file table in the main image.
    for (int c : {4, 3}) {
        class_writer w(model, c, k_main_name, main, rep);
        if (!w.write(&dir[c])) return -1;
    }
    image code;
    image district;
    if (!mapbuild_record_table(model.categories, false, &code.bytes, &rep.error) ||
        !mapbuild_record_table(model.districts, true, &district.bytes, &rep.error))
        return -1;
    const std::vector<uint8_t> pictures =
        model.image_index.empty() ? mapbuild_image_index_bytes(mapbuild_image_index{}) : model.image_index;
    // In the order of k_subfiles, since one index pairs an entry's name with its bytes.
    const std::vector<uint8_t>* bytes[6] = {&sub[0].bytes, &sub[1].bytes, &sub[2].bytes,
                                            &pictures,     &code.bytes,   &district.bytes};

    put_header_fields(main, model);
    main.u16(366, static_cast<uint32_t>(std::size(k_subfiles)));
    main.u32(372, static_cast<uint32_t>(listed));
    for (size_t i = 0; i < std::size(k_subfiles); ++i) {
        // Each subfile is entered twice with the same contents: in the header from 384 and in the
        // full file table.
        put_entry(main, 384 + 32 * static_cast<int64_t>(i), k_subfiles[i], *bytes[i]);
        put_entry(main, file_table + 32 * static_cast<int64_t>(i), k_subfiles[i], *bytes[i]);
    }
    int64_t at = file_table + 32 * static_cast<int64_t>(std::size(k_subfiles));
    for (const auto& [name, file] : model.province_files) {
        if (name.empty() || name.size() > 20) {
            rep.error = "province file name \"" + name + "\" is not 1 to 20 bytes";
            return -1;
        }
        put_entry(main, at, {0, name.c_str()}, file);
        // Replaces the check value and size that put_entry has just filled in.
        if (model.province_files_unchecked) {
            main.u16(at + 2, GVM_MDB_NO_CHECK);
            main.u32(at + 8, 0);
        }
        at += 32;
    }
    for (const auto& [name, file] : model.image_files) {
        if (name.empty() || name.size() > 20) {
            rep.error = "image set name \"" + name + "\" is not 1 to 20 bytes";
            return -1;
        }
        put_entry(main, at, {0, name.c_str()}, file);
        if (model.image_files_unchecked) {
            main.u16(at + 2, GVM_MDB_NO_CHECK);
            main.u32(at + 8, 0);
        }
        at += 32;
    }
    put_descriptor(main, 0, 1, dir[0]);
    put_descriptor(main, 1, 2, dir[1]);
    put_descriptor(main, 2, 3, dir[2]);
    // Descriptors 3 and 4 are crossed with the data classes: 3 leads to class 4, and 4 to class 3.
    put_descriptor(main, 3, -1, dir[4]);
    put_descriptor(main, 4, -1, dir[3]);
    put_descriptor(main, 10, 5, 0);
    put_descriptor(main, 12, 4, 0);
    put_descriptor(main, 14, -1, file_table);

    // Copied only now that every entry and descriptor is in the main image. With an empty folder
    // the caller still gets all files through the report.
    rep.files[k_main_name] = main.bytes;
    for (size_t i = 0; i < std::size(k_subfiles); ++i) rep.files[k_subfiles[i].name] = *bytes[i];
    for (const auto& [name, file] : model.province_files) rep.files[std::string(GVM_POI_FOLDER) + "/" + name] = file;
    for (const auto& [name, file] : model.image_files) rep.files[name] = file;
    if (!folder.empty() && !model.province_files.empty()) {
        // A failure here is not reported by itself; it shows when save() cannot open the files.
        // Without province files no folder is made, so the target must already exist.
        std::error_code ec;
        std::filesystem::create_directories(folder + "/" + GVM_POI_FOLDER, ec);
    }
    if (!folder.empty() && !save(folder, rep.files, &rep.error)) return -1;
    return 0;
}

namespace {
// A parcel data set of n bytes: the 52-byte header with the parcel's
// rectangle, then a recognisable fill.
std::vector<uint8_t> demo_block(uint32_t parcel, int32_t slot, size_t n) {
    // The rectangle reaches to byte 19, so n must be at least 20.
    image f;
    f.bytes.assign(n, 0);
    const cell_rect r = rect_of(parcel);
    f.u32(4, static_cast<uint32_t>(r.x0));
    f.u32(8, static_cast<uint32_t>(r.y0));
    f.u32(12, static_cast<uint32_t>(r.x1));
    f.u32(16, static_cast<uint32_t>(r.y1));
    for (size_t i = 52; i < n; ++i)
        f.bytes[i] = static_cast<uint8_t>((parcel * 31 + static_cast<uint32_t>(slot) * 7 + i) % 251);
    return f.bytes;
}
}  // namespace

mapbuild_model mapbuild_demo_model() {
    mapbuild_model m;
    m.title = u"BRENVORA 演示地图";
    m.name = "DEMO";
    // Beijing, Tian'anmen.
    m.default_x = 419187240;
    m.default_y = 143673120;
    m.point_object_value = 300;
    const int32_t x = m.default_x;
    const int32_t y = m.default_y;
    auto id = [](int32_t level, int32_t px, int32_t py) {
        return static_cast<uint32_t>(gvm_mdb_grid_parcel_id(level, px, py));
    };
    auto add = [&](int32_t c, uint32_t parcel, std::vector<size_t> sizes) {
        std::vector<std::vector<uint8_t>> slots;
        // A size of 0 makes an empty slot, not a block of no bytes with a header.
        for (size_t k = 0; k < sizes.size(); ++k)
            slots.push_back(sizes[k] ? demo_block(parcel, static_cast<int32_t>(k), sizes[k]) : std::vector<uint8_t>{});
        m.classes[static_cast<size_t>(c)].parcels[parcel] = slots;
    };
    for (int32_t level = 2; level <= 7; ++level) {
        add(0, id(level, x, y), {400, 300});
        add(1, id(level, x, y), {900, 700, level >= 3 ? 500u : 0u});
        add(2, id(level, x, y), {350});
    }
    // The level-2 cell east of the centre is split for roads and POIs.
    const uint32_t east = id(2, x + 450000, y);
    const cell_rect r = rect_of(east);
    // The last slot stays empty because this cell is split; collect() would refuse data there.
    add(1, east, {800, 600, 0});
    // Two opposite corners and one cell inside: 5 is column 1 of row 1, the corner at + 112500, +
    // 75000, with a first block of 250 bytes.
    for (int32_t i : {0, 5, 15}) {
        const uint32_t l1 = id(1, r.x0 + (i % 4) * 112500, r.y0 + (i / 4) * 75000);
        add(1, l1, {200 + 10 * static_cast<size_t>(i), 150, 120});
        add(2, l1, {90});
    }
    add(2, east, {0});
    add(3, id(2, x, y), {128});
    add(4, id(3, x, y), {256});
    // The child of code 1 is at position 3, so that record gets the child range {3, 1}.
    m.categories = {{1, 0, 1, u"餐饮"}, {2, 0, 1, u"住宿"}, {101, 1, 2, u"中餐"}};
    return m;
}
