/*
 * Walks a map data set from its header down to the single stored blocks, printing each step and
 * passing every block read back to a callback. For each data class the path runs from level
 * directory to page groups (level 2 only), pages, grid cells, sub-cells of split cells, and
 * blocks. A non-zero result from a lookup or block read travels up through all these calls and
 * ends the walk. The walk shares the engine's current state and its per-class index areas, so the
 * set must stay open throughout.
 */
#include "tools/mapbuild/lib/reports/map_report.h"

#include <cstdint>
#include <vector>

#include "engine/mapdb/blocks/stored_block.h"
#include "engine/mapdb/dataset/data_file.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/dataset/parcel_grid.h"
#include "engine/mapdb/dataset/parcel_index.h"
#include "tools/text_utf8.h"

namespace {

constexpr const char* k_class_names[5] = {"background", "roads", "points of interest", "point objects",
                                          "junction pictures"};

std::string utf8_of(const char16_t* s) { return gvm_tool_utf8(s); }

// Keeps a pointer to the engine state and references to the stream and callback; all three must
// outlive it.
class inspector {
  public:
    inspector(gvm_mdb_state* state, std::ostream& out, const mapbuild_block_fn& fn) : s_(state), out_(out), fn_(fn) {}

    void header() {
        char16_t title[32];
        gvm_mdb_dataset_title(title, 32);
        const char* name = nullptr;
        gvm_mdb_dataset_name(&name);
        int32_t x = 0, y = 0;
        gvm_mdb_default_position(&x, &y);
        const uint8_t* h = s_->header.data();
        out_ << "title: " << utf8_of(title) << "\nname: " << name
             << "\nformat version: " << int{static_cast<int8_t>(h[GVM_MDB_HDR_VERSION])}
             << "\nscramble mode: " << int{static_cast<int8_t>(h[GVM_MDB_HDR_SCRAMBLE])} << "\ndefault position: " << x
             << " " << y << "\n";
        const int16_t n = gvm_get_i16(h + GVM_MDB_HDR_SUBFILE_COUNT);
        out_ << "sub-files: " << n << "\n";
        for (int32_t i = 0; i < n; ++i) {
            // Sub-file entries are 32 bytes each, packed one after another in the header.
            const auto e = gvm_mdb_read_subfile_entry(h + GVM_MDB_HDR_SUBFILES + 32 * i);
            uint32_t size = 0;
            gvm_mdb_file* f = gvm_mdb_subfile(s_, e.id, &size);
            const char* verdict = "missing";
            if (f)
                verdict = static_cast<uint16_t>(gvm_mdb_file_check_value(f, size, nullptr, nullptr)) == e.check
                              ? "check ok"
                              : "check differs";
            out_ << "  " << e.id << " " << e.name << " size " << e.size << " check " << e.check << " " << verdict
                 << "\n";
        }
        for (int d : {0, 1, 2, 3, 4, 10, 12, 13, 14}) {
            const auto desc = gvm_mdb_read_descriptor(s_->header, d);
            out_ << "descriptor " << d << ": sub-file " << desc.subfile_id << " offset " << desc.offset << "\n";
        }
    }

    int32_t data_class(int32_t c) {
        auto& area = s_->classes[static_cast<size_t>(c)];
        out_ << "class " << c << " (" << k_class_names[c] << "): ";
        // A class without a file or a valid directory counts as success, so the remaining classes
        // are still shown.
        if (!s_->class_files[static_cast<size_t>(c)] || !area.dir_valid) {
            out_ << "no index\n";
            return 0;
        }
        const int32_t n = gvm_get_i32(area.level_dir.data());
        out_ << n << " levels\n";
        // The directory is a 4-byte count followed by 32-byte entries. The count is printed as
        // read, but the loop stops at the entry maximum, so a damaged count cannot carry it
        // further.
        for (int32_t i = 0; i < n && i < GVM_MDB_LEVEL_ENTRY_MAX; ++i) {
            const auto e = gvm_mdb_read_level_entry(area.level_dir.data() + 4 + 32 * i);
            out_ << "  level " << e.level << ": " << e.count << (e.level == 2 ? " groups" : " pages") << " at "
                 << e.offset << " size " << e.size << "\n";
            // Level 2 has one more step: its entries count groups, each of which points to a run
            // of pages. At other levels they count pages directly.
            const int32_t r = e.level == 2 ? groups(c, e) : pages(c, e.level, e.offset, e.count);
            if (r) return r;
        }
        return 0;
    }

  private:
    // Returns the bytes, or an empty vector when the read fails or n is not positive. Callers test
    // for empty before indexing, so an unreadable list is passed over without an error.
    std::vector<uint8_t> read(int32_t c, int64_t offset, int32_t n) {
        std::vector<uint8_t> b(static_cast<size_t>(n > 0 ? n : 0));
        if (!gvm_mdb_read_at(b.data(), s_->class_files[static_cast<size_t>(c)], offset, n)) b.clear();
        return b;
    }

    int32_t groups(int32_t c, const gvm_mdb_level_entry& e) {
        const auto raw = read(c, e.offset, e.count * 36);
        for (int32_t i = 0; i < e.count && !raw.empty(); ++i) {
            // A group uses the same 36-byte entry as a page, but its columns times rows is a
            // number of pages: 3 by 2 means 6 page entries, 216 bytes, at its offset.
            const auto g = gvm_mdb_read_page_entry(raw.data() + 36 * i);
            out_ << "    group " << g.key << ": " << g.columns * g.rows << " pages at " << g.offset << "\n";
            if (const int32_t r = pages(c, 2, g.offset, g.columns * g.rows)) return r;
        }
        return 0;
    }

    int32_t pages(int32_t c, int32_t level, int64_t offset, int32_t count) {
        const auto raw = read(c, offset, count * 36);
        for (int32_t i = 0; i < count && !raw.empty(); ++i) {
            const auto p = gvm_mdb_read_page_entry(raw.data() + 36 * i);
            out_ << "    page " << p.key << " (" << p.columns << "x" << p.rows << ", " << int{p.slots} << " slots) at "
                 << p.offset << " size " << p.size << "\n";
            if (const int32_t r = cells(c, level, p)) return r;
        }
        return 0;
    }

    int32_t cells(int32_t c, int32_t level, const gvm_mdb_page_entry& p) {
        auto& area = s_->classes[static_cast<size_t>(c)];
        gvm_mdb_file* file = s_->class_files[static_cast<size_t>(c)];
        int32_t w = 0, h = 0;
        gvm_mdb_grid_cell_size(level, &w, &h);
        for (int32_t row = 0; row < p.rows; ++row) {
            for (int32_t col = 0; col < p.columns; ++col) {
                // A damaged page names any corner and size: the cell's place
                // is summed wide, and a cell off the grid is not looked up.
                const int64_t x = int64_t{p.min_x} + int64_t{col} * w;
                const int64_t y = int64_t{p.min_y} + int64_t{row} * h;
                // The upper bounds are exclusive: a cell whose corner lies exactly on the maximum
                // is already outside.
                if (x < GVM_GRID_MIN_X || x >= GVM_GRID_MAX_X || y < GVM_GRID_MIN_Y || y >= GVM_GRID_MAX_Y) {
                    out_ << "      cell " << col << "," << row << " lies outside the grid\n";
                    continue;
                }
                const auto id = static_cast<uint32_t>(
                    gvm_mdb_grid_parcel_id(level, static_cast<int32_t>(x), static_cast<int32_t>(y)));
                // Id 1 names both level 7's cell and level 6's first one; it
                // reads back as level 7, so level 6 cannot reach that cell.
                if (gvm_mdb_grid_level_of_id(id) != level) continue;
                // Locating must come before the cell read: the next call gets only the area,
                // column and row, so the area has to hold this cell's page by then.
                if (const int32_t r = gvm_mdb_index_locate(s_, id, file, &area)) return r;
                gvm_mdb_cell_entry cell{};
                if (const int32_t r = gvm_mdb_index_cell(&area, col, row, &cell)) return r;
                if (const int32_t r = show_cell(c, id, p.slots, cell, "      ")) return r;
                if (!cell.split) continue;
                // A split cell is divided into 4 by 4 level-1 parcels, numbered row by row. For k
                // = 6 that is column 2, row 1, so the corner moves by 225000 in x and 75000 in y.
                for (int32_t k = 0; k < 16; ++k) {
                    int32_t x0 = 0, y0 = 0;
                    gvm_mdb_grid_parcel_rect(id, &x0, &y0, nullptr, nullptr);
                    const auto l1 =
                        static_cast<uint32_t>(gvm_mdb_grid_parcel_id(1, x0 + (k % 4) * 112500, y0 + (k / 4) * 75000));
                    gvm_mdb_cell_entry sub{};
                    // The table of sub-cells is found through the last slot's offset and size,
                    // which is why show_cell does not read that slot as a block.
                    if (const int32_t r = gvm_mdb_index_subcell(s_, &area, file, cell.last_offset, cell.last_data,
                                                                k % 4, k / 4, &sub))
                        return r;
                    if (const int32_t r = show_cell(c, l1, p.slots, sub, "        sub ")) return r;
                }
            }
        }
        return 0;
    }

    int32_t show_cell(int32_t c, uint32_t id, int32_t slots, const gvm_mdb_cell_entry& cell, const char* indent) {
        // Cells that are neither split nor hold any stored bytes print nothing, which keeps empty
        // grid areas out of the report.
        bool any = cell.split != 0;
        for (int32_t k = 0; k < slots; ++k) any = any || cell.stored[k] > 0;
        if (!any) return 0;
        out_ << indent << "parcel " << id << " at " << cell.offset << (cell.split ? " split" : "") << ":";
        for (int32_t k = 0; k < slots; ++k) out_ << " " << cell.stored[k] << "/" << cell.data[k];
        out_ << "\n";
        // Only the cell's start is known; the blocks lie back to back from there in slot order.
        // With stored sizes 100, 0, 50 and start 1000, slot 0 is at 1000 and slot 2 at 1100.
        int64_t offset = cell.offset;
        for (int32_t k = 0; k < slots; ++k) {
            // In a split cell the last slot holds the sub-cell table instead of a data block.
            const bool subpage = cell.split && k == slots - 1;
            if (cell.stored[k] > 0 && cell.data[k] > 0 && !subpage) {
                if (const int32_t r = block(c, id, k, offset, cell.stored[k], cell.data[k])) return r;
            }
            // Advances even when the block was not read, for example with a data size of 0, since
            // its stored bytes still take up room.
            if (cell.stored[k] > 0) offset += cell.stored[k];
        }
        return 0;
    }

    int32_t block(int32_t c, uint32_t id, int32_t slot, int64_t offset, int32_t stored, int32_t data) {
        // Sizes are checked against the file before any memory is taken.
        const int64_t file_size = gvm_mdb_file_size(s_->class_files[static_cast<size_t>(c)]);
        // The caller passes only positive sizes, so the casts below cannot wrap. The unpacked size
        // is limited to 64 MiB because it comes from the index and cannot be checked against the
        // file; exceeding it gives the same message.
        if (offset + stored > file_size || data > (64 << 20)) {
            out_ << "        block of slot " << slot << " lies outside its file\n";
            return GVM_MDB_READ_FAILED;
        }
        std::vector<uint8_t> scratch(static_cast<size_t>(stored));
        std::vector<uint8_t> dest(static_cast<size_t>(data));
        // The scratch buffer has the stored size and the destination the unpacked size; mixing
        // them up would overrun one of them.
        const int32_t r = gvm_mdb_read_block(s_, s_->class_files[static_cast<size_t>(c)], offset, dest.data(), data,
                                             scratch.data(), stored);
        if (r) {
            out_ << "        block of slot " << slot << " unreadable: " << r << "\n";
            return r;
        }
        // The bytes belong to this call, so a callback that wants to keep them has to copy them.
        if (fn_) fn_({c, id, slot, "", offset, stored, data}, dest);
        return 0;
    }

    gvm_mdb_state* s_;
    std::ostream& out_;
    const mapbuild_block_fn& fn_;
};

}  // namespace

int32_t mapbuild_inspect(const std::string& folder, std::ostream& out, const mapbuild_block_fn& on_block) {
    // Memory for the reader: its fixed part plus 1 MiB. Elements of 64 bits give 8-byte alignment,
    // and the context is told the rounded-down size that was really allocated.
    std::vector<uint64_t> buffer((gvm_mdb_fixed_size() + (1u << 20)) / 8);
    gvm_mdb_context ctx{reinterpret_cast<uint8_t*>(buffer.data()), buffer.size() * 8, folder.c_str()};
    int32_t r = gvm_mdb_open(&ctx);
    if (r != GVM_MDB_OK) {
        out << "cannot open the map data set in " << folder << ": " << r << "\n";
        // Released after a failed open as well, so the engine does not hold on to a buffer that
        // ends with this function.
        gvm_mdb_release_buffer();
        return r;
    }
    // The result is not tested; a class still without a file afterwards is reported as having no
    // index.
    gvm_mdb_open_extra_data(&ctx);
    inspector in(gvm_mdb_current_state(), out, on_block);
    in.header();
    for (int32_t c = 0; c < 5 && r == 0; ++c) r = in.data_class(c);
    // Must follow the last use of the inspector, which works on the engine state, and come before
    // the buffer is destroyed.
    gvm_mdb_release_buffer();
    return r;
}
