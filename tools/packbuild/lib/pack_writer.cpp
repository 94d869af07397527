// Writes the resource pack and the bitmap cache file byte-exact: header,
// picture table, pack picture, the two icon strips, the skin table, one
// value block per skin and the packed image records its handles point at.
#include "tools/packbuild/lib/pack_writer.h"

#include <zlib.h>

#include <cstdio>
#include <memory>

#include "engine/base/byte_order.h"

namespace packbuild {
namespace {

// Three bytes per pixel, 3600 for 40x30. Widening before the product matters: the largest sides
// allowed, 32767 each, would overflow an int.
size_t bitmap_bytes(const image& i) { return i.width > 0 && i.height > 0 ? size_t(i.width) * size_t(i.height) * 3 : 0; }

// The sides are stored as signed 16-bit numbers, hence the limit of 32767. An image with no size
// and no pixels passes.
bool check_image(const image& i, const std::string& what, std::string* error) {
    if (i.pixels.size() == bitmap_bytes(i) && i.width <= 32767 && i.height <= 32767) return true;
    *error = what + ": pixels do not match " + std::to_string(i.width) + "x" + std::to_string(i.height);
    return false;
}

// One deflate stream reset for every image: setting a stream up costs more
// than packing a small image.
class packer {
  public:
    // A failed setup is only remembered here; the first pack() that needs the stream reports it.
    explicit packer(int level) { ok_ = deflateInit(&z_, level) == Z_OK; }
    ~packer() {
        if (ok_) deflateEnd(&z_);
    }
    // A copy would share the zlib state and end it a second time.
    packer(const packer&) = delete;
    packer& operator=(const packer&) = delete;

    // Replaces the contents of out. Any flag other than GVM_PACK_ZLIB stores the bytes as they
    // are.
    bool pack(const std::vector<uint8_t>& raw, uint32_t flag, std::vector<uint8_t>* out) {
        if (flag != GVM_PACK_ZLIB) {
            *out = raw;
            return true;
        }
        // The reset also sets total_out back to 0, which the final resize needs to get this
        // image's size and not a running sum.
        if (!ok_ || deflateReset(&z_) != Z_OK) return false;
        // deflateBound gives the worst case, so one deflate call with Z_FINISH has room for
        // everything; the vector is cut to the real length afterwards.
        out->resize(deflateBound(&z_, static_cast<uLong>(raw.size())));
        z_.next_in = const_cast<Bytef*>(raw.data());
        z_.avail_in = static_cast<uInt>(raw.size());
        z_.next_out = out->data();
        z_.avail_out = static_cast<uInt>(out->size());
        if (deflate(&z_, Z_FINISH) != Z_STREAM_END) return false;
        out->resize(z_.total_out);
        return true;
    }

  private:
    z_stream z_{};
    bool ok_ = false;
};

// Appends a packed image record {u32 length; data}; its file offset.
size_t append_record(std::vector<uint8_t>& file, const std::vector<uint8_t>& data, uint32_t length) {
    const size_t at = file.size();
    file.resize(at + 4);
    put_u32(file, at, length);
    file.insert(file.end(), data.begin(), data.end());
    return at;
}

// Icons are stored as raw pixels one after another, with no record length and no compression; size
// and offset go into the header fields of strip n, counted from 0. A strip without icons leaves
// those fields 0.
bool write_strip(const icon_strip& s, int n, std::vector<uint8_t>& file, const write_options& o, std::string* error) {
    const gvm_pack_strip_fields& f = GVM_PACK_STRIP_FIELDS[n];
    if (s.icons.empty()) return true;
    if (s.icons.size() != GVM_STRIP_ICONS) {
        *error = "strip " + std::to_string(n + 1) + ": 133 icons expected";
        return false;
    }
    const size_t at = file.size();
    for (const image& i : s.icons) {
        // check_image leaves its own message, a size mismatch leaves none, so the line below fills
        // in only the missing one. The size test comes first and skips check_image when it fails.
        if (i.width != s.icon_width || i.height != s.icon_height || !check_image(i, "strip icon", error)) {
            if (error->empty()) *error = "strip " + std::to_string(n + 1) + ": icons of one size expected";
            return false;
        }
        file.insert(file.end(), i.pixels.begin(), i.pixels.end());
    }
    size_t size = file.size() - at;
    // Only the declared size shrinks, by one pixel of 3 bytes; the icon bytes stay in the file.
    if (n == 0 && o.fault == damage::short_strip) size -= 3;
    put_u32(file, f.size_at, static_cast<uint32_t>(size));
    put_u32(file, f.offset_at, static_cast<uint32_t>(at));
    put_i16(file, f.width_at, s.icon_width);
    put_i16(file, f.height_at, s.icon_height);
    return true;
}

// The picture table (one entry, its offset taken from the base) and the
// pack picture's record.
bool write_picture(const pack& p, std::vector<uint8_t>& file, const write_options& o, packer& z, std::string* error) {
    // Without a picture the table fields in the header keep their zeros.
    if (p.picture.pixels.empty()) return true;
    if (!check_image(p.picture, "pack picture", error)) return false;
    const size_t table = file.size();
    // Room for the entry is taken before the record is appended; its fields can be filled only
    // once the record's position is known.
    file.resize(table + GVM_PACK_PICTURE_ENTRY_SIZE);
    std::vector<uint8_t> data;
    if (!z.pack(p.picture.pixels, p.picture_flag, &data)) {
        *error = "pack picture: compression failed";
        return false;
    }
    uint32_t length = static_cast<uint32_t>(data.size());
    if (o.fault == damage::bad_picture_length) length = 0;
    // One byte more than the unpacked picture: at 40x30 the record claims 3601 bytes. As with the
    // length of 0 above, the data itself is not changed.
    if (o.fault == damage::long_picture) length = static_cast<uint32_t>(bitmap_bytes(p.picture) + 1);
    const size_t record = append_record(file, data, length);
    // The base lies before the record so that the entry's offset is not
    // its file position.
    const uint32_t base = static_cast<uint32_t>(table);
    put_i16(file, table, p.picture.width);
    put_i16(file, table + 2, p.picture.height);
    // The record follows directly after the entry, so the offset stored here equals
    // GVM_PACK_PICTURE_ENTRY_SIZE.
    put_u32(file, table + 4, static_cast<uint32_t>(record - base));
    put_u32(file, GVM_PACK_PICTURE_TABLE_SIZE_AT, static_cast<uint32_t>(GVM_PACK_PICTURE_ENTRY_SIZE));
    put_u32(file, GVM_PACK_PICTURE_TABLE_AT, static_cast<uint32_t>(table));
    put_u32(file, GVM_PACK_PICTURE_BASE_AT, base);
    return true;
}

// One skin's value block and its image records; the block's offset.
bool write_skin(const skin& s, uint32_t flag, std::vector<uint8_t>& file, const write_options& o, packer& z,
                size_t* block_at, std::string* error) {
    // The block covers the record from GVM_SKIN_DEFAULT_BYTES on, so every record offset is
    // reduced by that much before it is used here. Places the manifest does not declare stay 0.
    std::vector<uint8_t> block(GVM_SKIN_BLOCK_BYTES, 0);
    for (const auto& [offset, bytes] : s.values) {
        // The lower bound is tested first: it rules out negative offsets before the sum with
        // size() turns unsigned.
        if (offset < int(GVM_SKIN_DEFAULT_BYTES) || offset + bytes.size() > GVM_SKIN_RECORD_SIZE) {
            *error = "value at " + std::to_string(offset) + " outside the record";
            return false;
        }
        std::copy(bytes.begin(), bytes.end(), block.begin() + (offset - int(GVM_SKIN_DEFAULT_BYTES)));
    }
    // Images go in after the values, so an image wins where the two overlap.
    for (const auto& [offset, img] : s.images) {
        const std::string what = "image " + std::to_string(offset);
        if (offset < int(GVM_SKIN_DEFAULT_BYTES) || offset + GVM_SKIN_IMAGE_SIZE > GVM_SKIN_RECORD_SIZE) {
            *error = what + " outside the record";
            return false;
        }
        if (!check_image(img, what, error)) return false;
        std::vector<uint8_t> data;
        if (!z.pack(img.pixels, flag, &data)) {
            *error = what + ": compression failed";
            return false;
        }
        // The loader refuses a record longer than the image's pixels.
        if (data.size() > bitmap_bytes(img)) {
            *error = what + ": packed larger than its pixels; a larger or plainer image is needed";
            return false;
        }
        uint32_t length = static_cast<uint32_t>(data.size());
        // damage_at is a record offset, not a skin, so the image at that offset is damaged in
        // every skin that has it.
        if (offset == o.damage_at && o.fault == damage::bad_record) length = 0;
        if (offset == o.damage_at && o.fault == damage::long_record)
            length = static_cast<uint32_t>(bitmap_bytes(img) + 1);
        // The record goes into the file before the block does, because the block must hold its
        // position. Unlike the picture's offset, this one counts from the start of the file.
        const size_t record = append_record(file, data, length);
        const size_t at = size_t(offset) - GVM_SKIN_DEFAULT_BYTES;
        // An image entry is width and height in 16 bits each, then the 32-bit handle: 8 bytes, the
        // step between the images of a run.
        put_i16(block, at, img.width);
        put_i16(block, at + 2, img.height);
        put_u32(block, at + 4, static_cast<uint32_t>(record));
    }
    *block_at = file.size();
    file.insert(file.end(), block.begin(), block.end());
    return true;
}

}  // namespace

// None of these helpers grows or checks the vector; it must already reach past the last byte
// touched.
void put_u32(std::vector<uint8_t>& b, size_t at, uint32_t v) { gvm_put_u32(b.data() + at, v); }
void put_i16(std::vector<uint8_t>& b, size_t at, int v) { gvm_put_u16(b.data() + at, static_cast<uint32_t>(v)); }
uint32_t get_u32(const std::vector<uint8_t>& b, size_t at) { return gvm_get_u32(b.data() + at); }

bool write_pack(const pack& p, const write_options& o, std::vector<uint8_t>* out, std::string* error) {
    std::vector<uint8_t>& file = *out;
    // Drops whatever out held and zeroes the header. Its fields are filled in as the parts are
    // appended and their offsets become known.
    file.assign(GVM_PACK_HEADER_SIZE + 4, 0);
    put_u32(file, GVM_PACK_TAG_AT, o.fault == damage::bad_tag ? GVM_PACK_TAG + 1 : GVM_PACK_TAG);
    put_u32(file, GVM_PACK_PICTURE_FLAG_AT, o.fault == damage::bad_picture_flag ? 2 : p.picture_flag);
    put_u32(file, GVM_PACK_IMAGE_FLAG_AT, o.fault == damage::bad_image_flag ? 2 : p.image_flag);
    // One packer serves the picture and all skins, so they share the compression level.
    packer z(o.compression_level);
    if (!write_picture(p, file, o, z, error)) return false;
    for (int n = 0; n < 2; ++n)
        if (!write_strip(p.strips[size_t(n)], n, file, o, error)) return false;
    // Must run before the skins are appended: strip 2 is still the last thing in the file, so the
    // added bytes join on to it.
    if (o.fault == damage::strips_over_room) {
        // Strip 2 grows by what its room lacks; the bytes are there, only
        // the room is exceeded.
        const gvm_pack_strip_fields& f = GVM_PACK_STRIP_FIELDS[1];
        const size_t used =
            bitmap_bytes(p.picture) + get_u32(file, GVM_PACK_STRIP_FIELDS[0].size_at) + get_u32(file, f.size_at);
        // Brings the total to one byte over the room: if 100 bytes are free, grow is 101. If the
        // room is already exceeded, one byte is added.
        const auto grow = static_cast<uint32_t>(used > GVM_PICTURE_ROOM ? 1 : GVM_PICTURE_ROOM - used + 1);
        // A strip 2 that was never written has no offset yet, so it starts at the end of the file.
        if (get_u32(file, f.size_at) == 0) put_u32(file, f.offset_at, static_cast<uint32_t>(file.size()));
        put_u32(file, f.size_at, get_u32(file, f.size_at) + grow);
        file.resize(file.size() + grow, 0);
    }
    // Holds the block offset of each skin until the skin table, which comes after all blocks, can
    // be written.
    std::vector<size_t> blocks(p.skins.size());
    for (size_t i = 0; i < p.skins.size(); ++i)
        if (!write_skin(p.skins[i], p.image_flag, file, o, z, &blocks[i], error)) return false;
    const size_t table = file.size();
    file.resize(table + p.skins.size() * GVM_PACK_SKIN_ENTRY_SIZE, 0);
    for (size_t i = 0; i < p.skins.size(); ++i) {
        const size_t e = table + i * GVM_PACK_SKIN_ENTRY_SIZE;
        put_u32(file, e + GVM_PACK_SKIN_KIND_AT, p.skins[i].kind);
        put_u32(file, e + GVM_PACK_SKIN_ID_AT, p.skins[i].id);
        put_u32(file, e + GVM_PACK_SKIN_BLOCK_AT, static_cast<uint32_t>(blocks[i]));
    }
    const uint32_t count = static_cast<uint32_t>(p.skins.size());
    // With the damage the table claims 1000 entries more than were written.
    put_u32(file, GVM_PACK_SKIN_COUNT_AT, o.fault == damage::skin_table_outside ? count + 1000 : count);
    put_u32(file, GVM_PACK_SKIN_TABLE_AT, static_cast<uint32_t>(table));
    // Offsets were cut to 32 bits on the way, but each lies within the file, so a final size that
    // fits proves that none of them lost bits.
    if (file.size() > UINT32_MAX) {
        *error = "the pack passes 4 GB";
        return false;
    }
    return true;
}

bool write_cache_file(const pack& p, const std::vector<cache_entry>& entries, std::vector<uint8_t>* out,
                      std::string* error) {
    if (entries.size() > GVM_BITMAP_CACHE_ENTRIES) {
        *error = "the cache file holds at most 4 skins";
        return false;
    }
    std::vector<uint8_t>& file = *out;
    // Index places without a skin keep their 0xFF bytes.
    file.assign(GVM_BITMAP_CACHE_INDEX_SIZE, 0xFF);
    for (size_t e = 0; e < entries.size(); ++e) {
        // The search runs to the end, so of two skins with the same id and kind the last is used.
        const skin* found = nullptr;
        for (const skin& s : p.skins)
            if (s.id == entries[e].id && s.kind == entries[e].kind) found = &s;
        if (!found) {
            *error = "no skin " + std::to_string(entries[e].id) + " of kind " + std::to_string(entries[e].kind);
            return false;
        }
        // One 32-bit size per image of GVM_PREUNPACKED_IMAGES, in that order. An image the skin
        // lacks keeps size 0 and adds no data, so the later sizes stay in their places.
        std::vector<uint8_t> sizes(4 * GVM_PREUNPACKED_COUNT), data;
        for (size_t i = 0; i < GVM_PREUNPACKED_COUNT; ++i) {
            auto it = found->images.find(GVM_PREUNPACKED_IMAGES[i]);
            if (it == found->images.end()) continue;
            put_u32(sizes, 4 * i, static_cast<uint32_t>(it->second.pixels.size()));
            data.insert(data.end(), it->second.pixels.begin(), it->second.pixels.end());
        }
        // The offset points at the list of sizes, with the unpacked pixels right behind it. The
        // byte count stored at entry + 8 covers the pixels only, not that list.
        const size_t at = file.size(), entry = e * GVM_BITMAP_CACHE_ENTRY_SIZE;
        put_u32(file, entry, entries[e].id);
        put_u32(file, entry + 4, static_cast<uint32_t>(GVM_PREUNPACKED_COUNT));
        put_u32(file, entry + 8, static_cast<uint32_t>(data.size()));
        put_u32(file, entry + 12, static_cast<uint32_t>(at));
        file.insert(file.end(), sizes.begin(), sizes.end());
        file.insert(file.end(), data.begin(), data.end());
    }
    return true;
}

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error) {
    // Replaces an existing file. The deleter closes it on both ways out and is not run when fopen
    // gave null.
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "wb"), std::fclose);
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f.get()) != bytes.size()) {
        *error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace packbuild
