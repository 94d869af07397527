// The help pack's builder (help_pack_builder.h).
#include "tools/packbuild/lib/help_pack_builder.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "hmi/screens/help/help_pack_format.h"
#include "tools/packbuild/lib/art_canvas.h"
#include "tools/packbuild/lib/pack_builder.h"
#include "tools/packbuild/lib/png_io.h"

namespace packbuild {

namespace {

// Builds help packs in memory, either from a line-based description or from a drawn demo layout,
// and writes the demo ones to disk. Both routes fill a help_pack, whose pages, elements, texts and
// pictures refer to one another by index, and help_pack_bytes lays that out as one little-endian
// buffer: header, page, element, text and image tables, then the zlib-packed pixels. A requested
// damage is patched into the finished buffer last, because it reads table positions back out of
// the header. In a description, pictures and texts must be defined before a page or element names
// them, and an element belongs to the page line above it.
void put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}
// Stores v low byte first whatever the host's byte order, so 10000 (0x2710) becomes 10 27 00 00.
// There is no bounds check: the buffer must already reach at + 4.
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (size_t k = 0; k < 4; ++k) b[at + k] = static_cast<uint8_t>(v >> (8 * k));
}
// Reads back what put32 stored. Each byte is widened to uint32_t before its shift, because a plain
// byte would be promoted to signed int and a top byte of 0x80 or more would not fit after the
// shift by 24.
uint32_t get32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 3]} << 24;
}

// Writes one element record. The fields up to the argument are common to all kinds, and the bytes
// after them depend on the type, so one offset can mean different things in two records. Bytes not
// written here keep the zeros help_pack_bytes filled the buffer with.
void write_element(std::vector<uint8_t>& b, size_t at, const help_element& e) {
    // Going through uint16_t keeps the bit pattern of a negative coordinate: -1 is stored as FF
    // FF.
    for (size_t k = 0; k < 4; ++k) put16(b, at + GVM_HELP_EL_RECT + 2 * k, static_cast<uint16_t>(e.rect[k]));
    b[at + GVM_HELP_EL_ID] = e.id;
    b[at + GVM_HELP_EL_TYPE] = e.type;
    put16(b, at + GVM_HELP_EL_ACTION, e.action);
    put32(b, at + GVM_HELP_EL_ARGUMENT, e.argument);
    switch (e.type) {
        case GVM_HELP_PICTURE_BUTTON:
        case GVM_HELP_TEXT_BUTTON:
            // Both button kinds hold four picture indices at the same place; only the fields after
            // them differ.
            for (size_t k = 0; k < 4; ++k) put32(b, at + GVM_HELP_EL_IMAGES + 4 * k, e.images[k]);
            if (e.type == GVM_HELP_PICTURE_BUTTON) {
                b[at + GVM_HELP_EL1_STATE] = e.state;
                b[at + GVM_HELP_EL1_POPUP] = e.popup;
            } else {
                put32(b, at + GVM_HELP_EL2_TEXT, e.text);
                put32(b, at + GVM_HELP_EL2_COLOUR, e.colour);
                b[at + GVM_HELP_EL2_STATE] = e.state;
                b[at + GVM_HELP_EL2_VERSION] = e.version_text;
                b[at + GVM_HELP_EL2_SIZE] = e.size;
            }
            break;
        case GVM_HELP_POPUP_BOX:
            put32(b, at + GVM_HELP_EL3_BOX_IMAGE, e.box_image);
            put32(b, at + GVM_HELP_EL3_TEXT, e.text);
            put32(b, at + GVM_HELP_EL3_COLOUR, e.colour);
            for (size_t k = 0; k < 4; ++k) put16(b, at + GVM_HELP_EL3_TEXT_BOX + 2 * k, e.text_box[k]);
            b[at + GVM_HELP_EL3_SIZE] = e.size;
            break;
        // Other types, such as the hot area (type 4), have no fields of their own, so a text or
        // picture set on such an element does not reach the file.
        default:
            break;
    }
}

// Makes a table start inside the file and end one byte past it.
void table_past_end(std::vector<uint8_t>& b, size_t table_field, size_t count_field, size_t record) {
    // An empty table could not run past the end, so the count is raised to at least 1 and written
    // back.
    const uint32_t count = std::max<uint32_t>(get32(b, count_field), 1);
    put32(b, count_field, count);
    // With a file of 100 bytes and two records of 10, the start becomes 100 + 1 - 20 = 81 and the
    // table ends at 101, one byte too far. Only the header changes; the records stay where they
    // were.
    put32(b, table_field, static_cast<uint32_t>(b.size() + 1 - count * record));
}

// Spoils one thing in a finished pack and leaves the rest as it was built, so that a reader meets
// a single fault at a time. The header must already be filled in, since the table positions come
// from it.
void apply_damage(std::vector<uint8_t>& b, const help_pack& p, help_damage d) {
    // Both offsets are read before the switch, while the header still holds the real ones.
    const uint32_t images = get32(b, GVM_HELP_HDR_IMAGE_TABLE), texts = get32(b, GVM_HELP_HDR_TEXT_TABLE);
    switch (d) {
        case help_damage::none:
            break;
        case help_damage::size_off_by_one:
            put32(b, GVM_HELP_HDR_FILE_SIZE, static_cast<uint32_t>(b.size() + 1));
            break;
        case help_damage::wrong_tag:
            // Changes only the fourth byte of the tag, so a check that compares fewer bytes would
            // not notice.
            b[GVM_HELP_HDR_TAG + 3] = 'X';
            break;
        case help_damage::no_pages:
            put32(b, GVM_HELP_HDR_PAGE_COUNT, 0);
            break;
        case help_damage::page_table_past_end:
            table_past_end(b, GVM_HELP_HDR_PAGE_TABLE, GVM_HELP_HDR_PAGE_COUNT, GVM_HELP_PAGE_SIZE);
            break;
        case help_damage::element_table_past_end:
            table_past_end(b, GVM_HELP_HDR_ELEMENT_TABLE, GVM_HELP_HDR_ELEMENT_COUNT, GVM_HELP_ELEMENT_SIZE);
            break;
        case help_damage::text_table_past_end:
            table_past_end(b, GVM_HELP_HDR_TEXT_TABLE, GVM_HELP_HDR_TEXT_COUNT, GVM_HELP_TEXT_SIZE);
            break;
        case help_damage::image_table_past_end:
            table_past_end(b, GVM_HELP_HDR_IMAGE_TABLE, GVM_HELP_HDR_IMAGE_COUNT, GVM_HELP_IMAGE_SIZE);
            break;
        // Raises the last page's element count by 5. Its elements are the last in the table, so
        // the extra ones fall beyond the table's end; on an earlier page they could land on the
        // next page's records. The pack needs at least one page here.
        case help_damage::elements_past_table: {
            const size_t last = get32(b, GVM_HELP_HDR_PAGE_TABLE) + (p.pages.size() - 1) * GVM_HELP_PAGE_SIZE;
            put16(b, last + GVM_HELP_PAGE_ELEMENT_COUNT, static_cast<uint32_t>(p.pages.back().elements.size() + 5));
            break;
        }
        // Data offsets count from the start of the image table, so size minus table position
        // points exactly at the end of the file and no packed byte is left to read. Without
        // pictures there is no record to patch and the pack stays undamaged.
        case help_damage::image_past_end:
            if (!p.pictures.empty())
                put32(b, images + GVM_HELP_IMG_DATA_OFFSET, static_cast<uint32_t>(b.size() - images));
            break;
        // Claims 4000 x 4000 pixels, which is 48,000,000 bytes at 3 bytes each, while the packed
        // data and its size stay those of the real picture.
        case help_damage::oversized_image:
            if (!p.pictures.empty()) {
                put16(b, images + GVM_HELP_IMG_WIDTH, 4000);
                put16(b, images + GVM_HELP_IMG_HEIGHT, 4000);
            }
            break;
        // Fills the whole record of the first text with 'A', so no zero unit is left in it to end
        // the string.
        case help_damage::text_without_terminator:
            if (!p.texts.empty())
                for (size_t k = 0; k < GVM_HELP_TEXT_SIZE; k += 2) put16(b, texts + k, u'A');
            break;
    }
}

}  // namespace

// Names for the damages, with none left out. The flag is true for those that alter the header and
// false for those that alter a page, image or text record. A new help_damage value needs a row
// here as well as a case in apply_damage.
const std::vector<help_damage_name>& help_damages() {
    static const std::vector<help_damage_name> k = {
        {"size_off_by_one", help_damage::size_off_by_one, true},
        {"wrong_tag", help_damage::wrong_tag, true},
        {"no_pages", help_damage::no_pages, true},
        {"page_table_past_end", help_damage::page_table_past_end, true},
        {"element_table_past_end", help_damage::element_table_past_end, true},
        {"text_table_past_end", help_damage::text_table_past_end, true},
        {"image_table_past_end", help_damage::image_table_past_end, true},
        {"elements_past_table", help_damage::elements_past_table, false},
        {"image_past_end", help_damage::image_past_end, false},
        {"oversized_image", help_damage::oversized_image, false},
        {"text_without_terminator", help_damage::text_without_terminator, false},
    };
    return k;
}

// Packs the pictures first, because the file's size and the data offsets depend on their packed
// lengths. A failure can only happen in that step, so on false *out is still untouched. Indices
// held by pages and elements are written as given, without a check that they exist.
bool help_pack_bytes(const help_pack& p, std::vector<uint8_t>* out, std::string* error, help_damage d) {
    std::vector<std::vector<uint8_t>> packed;
    for (const help_picture& pic : p.pictures) {
        // The width is widened to size_t before multiplying, so the product is not computed in
        // int.
        if (pic.pixels.size() != static_cast<size_t>(pic.width) * pic.height * 3) {
            *error = "a picture's pixels are not width x height x 3 bytes";
            return false;
        }
        // compressBound gives the worst-case length. compress2 then replaces n with the real one,
        // and the buffer is cut down to it before it is kept.
        uLongf n = compressBound(static_cast<uLong>(pic.pixels.size()));
        std::vector<uint8_t> z(n);
        if (compress2(z.data(), &n, pic.pixels.data(), static_cast<uLong>(pic.pixels.size()), 6) != Z_OK) {
            *error = "zlib refused a picture";
            return false;
        }
        z.resize(n);
        packed.push_back(std::move(z));
    }
    size_t elements = 0;
    for (const help_page& page : p.pages) elements += page.elements.size();
    // The tables follow one another without gaps, so each start is the previous start plus its
    // count times its record size. An empty table takes no room and shares its start with the next
    // one.
    const size_t page_table = GVM_HELP_HEADER_SIZE;
    const size_t element_table = page_table + p.pages.size() * GVM_HELP_PAGE_SIZE;
    const size_t text_table = element_table + elements * GVM_HELP_ELEMENT_SIZE;
    const size_t image_table = text_table + p.texts.size() * GVM_HELP_TEXT_SIZE;
    // Runs from the start of the image table, not of the file, and begins just after the image
    // records. The loop over the pictures moves it on.
    size_t data = p.pictures.size() * GVM_HELP_IMAGE_SIZE;
    size_t size = image_table + data;
    for (const auto& z : packed) size += z.size();
    std::vector<uint8_t>& b = *out;
    // The zero fill matters: unused record bytes and the rest of a short text are never written
    // afterwards.
    b.assign(size, 0);
    put32(b, GVM_HELP_HDR_FILE_SIZE, static_cast<uint32_t>(size));
    std::memcpy(&b[GVM_HELP_HDR_TAG], GVM_HELP_PACK_TAG, sizeof GVM_HELP_PACK_TAG);
    put32(b, GVM_HELP_HDR_PAGE_TABLE, static_cast<uint32_t>(page_table));
    put32(b, GVM_HELP_HDR_PAGE_COUNT, static_cast<uint32_t>(p.pages.size()));
    put32(b, GVM_HELP_HDR_ELEMENT_TABLE, static_cast<uint32_t>(element_table));
    put32(b, GVM_HELP_HDR_ELEMENT_COUNT, static_cast<uint32_t>(elements));
    put32(b, GVM_HELP_HDR_TEXT_TABLE, static_cast<uint32_t>(text_table));
    put32(b, GVM_HELP_HDR_TEXT_COUNT, static_cast<uint32_t>(p.texts.size()));
    put32(b, GVM_HELP_HDR_IMAGE_TABLE, static_cast<uint32_t>(image_table));
    put32(b, GVM_HELP_HDR_IMAGE_COUNT, static_cast<uint32_t>(p.pictures.size()));
    // Index of the next element across all pages, since they share one table. The demo pack's
    // contents page has 8 elements, so page 1 starts at 8 and page 2 at 16.
    size_t first = 0;
    for (size_t i = 0; i < p.pages.size(); ++i) {
        const help_page& page = p.pages[i];
        const size_t at = page_table + i * GVM_HELP_PAGE_SIZE;
        put16(b, at + GVM_HELP_PAGE_ID, page.id);
        put16(b, at + GVM_HELP_PAGE_ELEMENT_COUNT, static_cast<uint32_t>(page.elements.size()));
        put32(b, at + GVM_HELP_PAGE_FIRST_ELEMENT, static_cast<uint32_t>(first));
        put32(b, at + GVM_HELP_PAGE_BACKGROUND, page.background);
        for (const help_element& e : page.elements)
            write_element(b, element_table + first++ * GVM_HELP_ELEMENT_SIZE, e);
    }
    for (size_t i = 0; i < p.texts.size(); ++i) {
        const std::u16string& t = p.texts[i];
        // A text longer than GVM_HELP_TEXT_UNITS is cut without an error. The limit counts UTF-16
        // units, so a character made of a surrogate pair uses two of them.
        for (size_t k = 0; k < t.size() && k < static_cast<size_t>(GVM_HELP_TEXT_UNITS); ++k)
            put16(b, text_table + i * GVM_HELP_TEXT_SIZE + 2 * k, t[k]);
    }
    for (size_t i = 0; i < p.pictures.size(); ++i) {
        const size_t at = image_table + i * GVM_HELP_IMAGE_SIZE;
        // With two pictures packed to 100 and 50 bytes, the offsets are 2 * GVM_HELP_IMAGE_SIZE
        // and that plus 100.
        put32(b, at + GVM_HELP_IMG_DATA_OFFSET, static_cast<uint32_t>(data));
        put32(b, at + GVM_HELP_IMG_PACKED_SIZE, static_cast<uint32_t>(packed[i].size()));
        put16(b, at + GVM_HELP_IMG_WIDTH, static_cast<uint32_t>(p.pictures[i].width));
        put16(b, at + GVM_HELP_IMG_HEIGHT, static_cast<uint32_t>(p.pictures[i].height));
        std::memcpy(&b[image_table + data], packed[i].data(), packed[i].size());
        data += packed[i].size();
    }
    apply_damage(b, p, d);
    return true;
}

// ---------------------------------------------------------------------------
// The description.

namespace {

// Turns UTF-8 into UTF-16. The lead byte tells how many bytes follow, and each of those adds six
// bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
std::u16string utf16(const std::string& s) {
    std::u16string out;
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : 3;
        // The mask drops the length bits of the lead byte: 0x1F for two bytes, 0x0F for three,
        // 0x07 for four.
        uint32_t v = extra == 0 ? c : c & (0x3Fu >> extra);
        // The test against s.size() stops a sequence cut off at the end of the string from reading
        // past it.
        for (int k = 1; k <= extra && i + static_cast<size_t>(k) < s.size(); ++k)
            v = v << 6 | (static_cast<unsigned char>(s[i + static_cast<size_t>(k)]) & 0x3Fu);
        i += static_cast<size_t>(extra) + 1;
        // Values past the 16-bit range become a surrogate pair. For 0x1F600 the remainder is
        // 0xF600, which gives D83D and DE00.
        if (v >= 0x10000) {
            v -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (v >> 10));
            out += static_cast<char16_t>(0xDC00 + (v & 0x3FF));
        } else {
            out += static_cast<char16_t>(v);
        }
    }
    return out;
}

// Reads count numbers separated by commas and refuses empty parts, trailing letters and further
// values. Base 0 lets the prefix choose the base, so 0x10 is 16 and 010 is 8. On failure out may
// already hold the parts read before the bad one.
bool numbers(const std::string& s, int count, long* out) {
    std::istringstream in(s);
    std::string part;
    for (int i = 0; i < count; ++i) {
        if (!std::getline(in, part, ',') || part.empty()) return false;
        char* end = nullptr;
        out[i] = std::strtol(part.c_str(), &end, 0);
        if (*end != 0) return false;
    }
    return !std::getline(in, part, ',');
}

// What one parse carries from line to line. The maps turn a name into its index in out's vectors;
// a name defined twice refers to the later entry, while the earlier one stays in the pack. The
// state does not own out.
struct parse_state {
    std::map<std::string, uint32_t> pictures, texts;
    std::string folder;
    help_pack* out;
};

// Applies one key=value pair to e. It does not look at the element's kind: a key the kind has no
// use for is accepted here and then not written by write_element. The returns use the comma
// operator to set *why and yield false in one statement.
bool element_key(parse_state& st, help_element& e, const std::string& key, const std::string& value, std::string* why) {
    long v[4] = {};
    auto name_of = [&](const std::map<std::string, uint32_t>& names, uint32_t* to) {
        const auto it = names.find(value);
        if (it == names.end()) return *why = "no " + key + " named " + value, false;
        *to = it->second;
        return true;
    };
    if (key == "rect") {
        // The right and bottom edges are part of the rectangle, as in box() below, whereas
        // text-box takes a width and a height.
        if (!numbers(value, 4, v)) return *why = "rect wants L,T,R,B", false;
        for (int k = 0; k < 4; ++k) e.rect[k] = static_cast<int16_t>(v[k]);
    } else if (key == "id" || key == "popup" || key == "size" || key == "version") {
        if (!numbers(value, 1, v) || v[0] < 0 || v[0] > 255) return *why = key + " wants 0 to 255", false;
        (key == "id"      ? e.id
         : key == "popup" ? e.popup
         : key == "size"  ? e.size
                          : e.version_text) = static_cast<uint8_t>(v[0]);
    } else if (key == "colour") {
        if (!numbers(value, 1, v)) return *why = "colour wants 0xBBGGRR", false;
        e.colour = static_cast<uint32_t>(v[0]);
    } else if (key == "action") {
        // Splits page:3 into the word page and the argument 3. Without a colon the whole value is
        // the word, and the argument is 0 because v starts zeroed.
        const size_t colon = value.find(':');
        const std::string word = value.substr(0, colon);
        static const std::map<std::string, uint16_t> k_actions = {{"close", GVM_HELP_ACTION_CLOSE},
                                                                  {"page", GVM_HELP_ACTION_PAGE},
                                                                  {"map", GVM_HELP_ACTION_MAP},
                                                                  {"demo", GVM_HELP_ACTION_DEMO},
                                                                  {"none", 0}};
        const auto it = k_actions.find(word);
        if (it == k_actions.end()) return *why = "unknown action " + value, false;
        e.action = it->second;
        if (colon != std::string::npos && !numbers(value.substr(colon + 1), 1, v))
            return *why = "action " + word + " wants a number", false;
        e.argument = static_cast<uint32_t>(v[0]);
    } else if (key == "images") {
        std::istringstream in(value);
        std::string name;
        // Fewer than four names are allowed and leave the remaining slots as they were. Names
        // after the fourth are not read.
        for (int k = 0; k < 4 && std::getline(in, name, ','); ++k) {
            const auto it = st.pictures.find(name);
            if (it == st.pictures.end()) return *why = "no picture named " + name, false;
            e.images[k] = it->second;
        }
    } else if (key == "state") {
        // These numbers are not slots in images: state 1 is focused and 3 is pressed, while the
        // demo's pictures put pressed in slot 1 and focused in slot 2.
        static const std::map<std::string, uint8_t> k_states = {
            {"normal", 0}, {"focused", 1}, {"disabled", 2}, {"pressed", 3}};
        const auto it = k_states.find(value);
        if (it == k_states.end()) return *why = "unknown state " + value, false;
        e.state = it->second;
    } else if (key == "text") {
        return name_of(st.texts, &e.text);
    } else if (key == "box") {
        return name_of(st.pictures, &e.box_image);
    } else if (key == "text-box") {
        if (!numbers(value, 4, v)) return *why = "text-box wants L,T,W,H", false;
        for (int k = 0; k < 4; ++k) e.text_box[k] = static_cast<uint16_t>(v[k]);
    } else {
        return *why = "unknown key " + key, false;
    }
    return true;
}

// Runs one command line. Words are split at white space, so names, file names and element values
// cannot contain any; running text therefore has its own command, and elements refer to it by
// name.
bool description_line(parse_state& st, const std::string& line, std::string* why) {
    std::istringstream in(line);
    std::string word;
    in >> word;
    if (word == "picture") {
        std::string name, file;
        in >> name >> file;
        rgba_image img;
        std::string e;
        // The file is looked up relative to the description's folder. The picture is added and
        // named only once it has been read, so the map holds no index without a picture.
        if (file.empty() || !read_png((std::filesystem::path(st.folder) / file).string(), &img, &e))
            return *why = "picture " + name + ": " + (file.empty() ? "no file named" : e), false;
        st.pictures[name] = static_cast<uint32_t>(st.out->pictures.size());
        st.out->pictures.push_back({img.width, img.height, layout_from_rgba(img, img.width, img.height)});
        return true;
    }
    if (word == "text") {
        std::string name, rest;
        in >> name;
        std::getline(in, rest);
        // Drops the spaces between the name and the text. If nothing else follows, the search
        // gives npos and the erase leaves an empty text.
        rest.erase(0, rest.find_first_not_of(' '));
        st.texts[name] = static_cast<uint32_t>(st.out->texts.size());
        st.out->texts.push_back(utf16(rest));
        return true;
    }
    if (word == "page") {
        help_page page;
        long id = 0;
        std::string arg;
        if (!(in >> arg) || !numbers(arg, 1, &id) || id < 0 || id > 65535) return *why = "page wants an id", false;
        page.id = static_cast<uint16_t>(id);
        while (in >> arg) {
            // rfind with position 0 is a test for the prefix. The 11 used below is the length of
            // "background=".
            if (arg.rfind("background=", 0) != 0) return *why = "unknown page key " + arg, false;
            const auto it = st.pictures.find(arg.substr(11));
            if (it == st.pictures.end()) return *why = "no picture named " + arg.substr(11), false;
            page.background = it->second;
        }
        st.out->pages.push_back(std::move(page));
        return true;
    }
    if (word == "element") {
        // Elements are added to the last page, so there must be one.
        if (st.out->pages.empty()) return *why = "an element before the first page", false;
        static const std::map<std::string, uint8_t> k_kinds = {{"picture", GVM_HELP_PICTURE_BUTTON},
                                                               {"text", GVM_HELP_TEXT_BUTTON},
                                                               {"popup", GVM_HELP_POPUP_BOX},
                                                               {"area", 4}};
        std::string kind, pair;
        in >> kind;
        const auto it = k_kinds.find(kind);
        if (it == k_kinds.end()) return *why = "unknown element kind " + kind, false;
        help_element e;
        e.type = it->second;
        while (in >> pair) {
            // Splits at the first equals sign; a later one stays part of the value.
            const size_t eq = pair.find('=');
            if (eq == std::string::npos) return *why = "key=value expected: " + pair, false;
            if (!element_key(st, e, pair.substr(0, eq), pair.substr(eq + 1), why)) return false;
        }
        st.out->pages.back().elements.push_back(e);
        return true;
    }
    return *why = "unknown command " + word, false;
}

}  // namespace

// Replaces *out and fills it line by line, stopping at the first bad line. After a failure *out
// holds whatever was read up to there and should not be used.
bool parse_help_description(const std::string& text, const std::string& folder, help_pack* out, std::string* error) {
    *out = {};
    parse_state st{{}, {}, folder, out};
    std::istringstream in(text);
    std::string line;
    // Blank lines and comments count too, so the number in the message matches the one an editor
    // shows.
    for (int n = 1; std::getline(in, line); ++n) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') continue;
        std::string why;
        if (!description_line(st, line.substr(start), &why)) {
            *error = "line " + std::to_string(n) + ": " + why;
            return false;
        }
    }
    // A pack without pages is refused here, so a parsed pack meets the need of elements_past_table
    // for a last page.
    if (out->pages.empty()) {
        *error = "the description has no page";
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// The demo kit's packs.

namespace {

struct demo_palette {
    colour ground, band, face, face_pressed, face_focused, ink, popup;
};

// Each skin turns the hue by 40 degrees, from 205 for skin 0 to 325 for skin 3. The pop-up's pale
// yellow has a fixed hue and is the same in all of them.
demo_palette palette_of(int skin) {
    const float hue = 205.0f + 40.0f * static_cast<float>(skin);
    return {hsv(hue, 0.10f, 0.97f),      hsv(hue, 0.65f, 0.45f), hsv(hue, 0.55f, 0.70f), hsv(hue, 0.70f, 0.45f),
            hsv(hue + 20, 0.60f, 0.85f), hsv(hue, 0.2f, 0.2f),   hsv(50, 0.25f, 1.0f)};
}

help_picture from(const canvas& c) { return {c.width(), c.height(), c.layout_bitmap()}; }

// Later shapes cover earlier ones, so the order is ground, title band, then a 3 pixel line along
// the band's lower edge.
help_picture background(int w, int h, int band, const demo_palette& p) {
    canvas c(w, h);
    c.rounded_rect(0, 0, static_cast<float>(w), static_cast<float>(h), 0, p.ground);
    c.rounded_rect(0, 0, static_cast<float>(w), static_cast<float>(band), 0, p.band);
    c.rounded_rect(0, static_cast<float>(band) - 3, static_cast<float>(w), static_cast<float>(band), 0, p.face_focused);
    return from(c);
}

// A button face in one of four states: normal, pressed, focused, disabled;
// `icon` draws a pictogram of our own on it ('x' close, 'h' home, 'i' a
// hint) or nothing.
help_picture face(int w, int h, int state, char icon, const demo_palette& p) {
    canvas c(w, h);
    const float r = std::min(w, h) * 0.25f;
    const colour fill = state == 1   ? p.face_pressed
                        : state == 2 ? p.face_focused
                        : state == 3 ? mix(p.face, colour{0.7f, 0.7f, 0.7f}, 0.7f)
                                     : p.face;
    // The focused face is first filled with the band colour, and the face drawn over it 3 pixels
    // further in leaves a ring of it visible. The inner radius shrinks by the same 3 pixels to
    // keep the ring even at the corners.
    if (state == 2) c.rounded_rect(0, 0, static_cast<float>(w), static_cast<float>(h), r, p.band);
    const float in = state == 2 ? 3.0f : 0.0f;
    c.rounded_rect(in, in, w - in, h - in, std::max(1.0f, r - in), fill);
    const float cx = w / 2.0f, cy = h / 2.0f, s = std::min(w, h) * 0.28f, t = std::max(1.5f, s * 0.18f);
    const colour white{1, 1, 1};
    if (icon == 'x') {
        c.segment({cx - s, cy - s}, {cx + s, cy + s}, t, white);
        c.segment({cx - s, cy + s}, {cx + s, cy - s}, t, white);
    } else if (icon == 'h') {
        c.polygon({{cx - s, cy}, {cx, cy - s}, {cx + s, cy}}, white);
        c.rounded_rect(cx - s * 0.65f, cy, cx + s * 0.65f, cy + s, 0, white);
    } else if (icon == 'i') {
        c.circle(cx, cy - s * 0.7f, t * 1.2f, white);
        c.segment({cx, cy - s * 0.15f}, {cx, cy + s}, t, white);
    }
    return from(c);
}

// The box in the band colour shows as a 2 pixel frame around the lighter inside.
help_picture popup_box(int w, int h, const demo_palette& p) {
    canvas c(w, h);
    c.rounded_rect(0, 0, static_cast<float>(w), static_cast<float>(h), 8, p.band);
    c.rounded_rect(2, 2, w - 2.0f, h - 2.0f, 6, p.popup);
    return from(c);
}

// Collects the demo pack. The add functions return the index of the new entry, which stays valid
// because entries are only appended.
struct demo_builder {
    help_pack pack;
    uint32_t add_text(const std::u16string& t) {
        pack.texts.push_back(t);
        return static_cast<uint32_t>(pack.texts.size() - 1);
    }
    uint32_t add_picture(help_picture pic) {
        pack.pictures.push_back(std::move(pic));
        return static_cast<uint32_t>(pack.pictures.size() - 1);
    }
    // Four state pictures: normal, pressed, focused, disabled.
    std::array<uint32_t, 4> add_faces(int w, int h, char icon, const demo_palette& p) {
        std::array<uint32_t, 4> r{};
        for (int s = 0; s < 4; ++s) r[static_cast<size_t>(s)] = add_picture(face(w, h, s, icon, p));
        return r;
    }
};

// Turns a position and size into inclusive edges: box(10, 20, 100, 30) gives 10, 20, 109, 49.
help_element box(int l, int t, int w, int h) {
    help_element e;
    e.rect[0] = static_cast<int16_t>(l);
    e.rect[1] = static_cast<int16_t>(t);
    e.rect[2] = static_cast<int16_t>(l + w - 1);
    e.rect[3] = static_cast<int16_t>(t + h - 1);
    return e;
}

void set_images(help_element& e, const std::array<uint32_t, 4>& faces) {
    for (size_t k = 0; k < 4; ++k) e.images[k] = faces[k];
}

constexpr uint32_t k_ink_dark = 0x00302010;  // 0x00BBGGRR
constexpr uint32_t k_ink_light = 0x00FFFFFF;
constexpr uint8_t k_size_large = GVM_HELP_SIZE_LARGE, k_size_medium = GVM_HELP_SIZE_MEDIUM;

struct topic {
    const char16_t* title;
    const char16_t* body;
    const char16_t* hint;
};
// The page loops below run to 3, and the demo page's id follows as 4, so a further topic means
// changing those numbers too.
constexpr topic k_topics[] = {
    {u"地图浏览",
     u"用手指拖动地图可以移动地图,点击放大和缩小按钮改变比例尺,点击指南针按钮切换正北向上、车头向上和三维视图。",
     u"点击地图上的任意位置,可以查看该点的道路名称。"},
    {u"路线规划", u"在主菜单中选择行程规划,设定起点、途经点和目的地后开始计算路线,计算完成后即可开始导航。",
     u"最多可以设定两个途经点。"},
    {u"常见问题", u"如果长时间收不到卫星信号,请到开阔的地方等待几分钟;如果地图显示不正确,请检查数据卡是否插好。",
     u"在室内通常收不到卫星信号。"},
};

}  // namespace

// Lays out five pages: contents (0), three topics (1 to 3) and the demo list (4). Ids equal
// positions in the pack, and the page actions rely on these numbers. Sizes follow from the screen
// with lower limits for small ones; a ground larger than the page only widens the background
// picture.
help_pack demo_help_pack(int width, int height, int skin, const std::vector<std::u16string>& demo_labels,
                         int ground_width, int ground_height) {
    const demo_palette p = palette_of(skin);
    demo_builder d;
    const int w = width, h = height;
    // For a 240 x 240 page the margin is 6, the band 30, an icon 18, a row 30 and the gap 5.
    const int m = std::max(3, h / 40);
    const int band = std::max(28, h / 8);
    const int icon = band - 2 * m;
    const int row = std::max(30, h / 9);
    const int gap = std::max(4, h / 48);
    const bool wide = w >= 480;
    const uint8_t size_title = wide ? k_size_large : k_size_medium;
    const uint8_t size_row = wide ? k_size_medium : 0;
    const uint32_t bg = d.add_picture(background(std::max(w, ground_width), std::max(h, ground_height), band, p));
    const auto close = d.add_faces(icon, icon, 'x', p);
    const auto home = d.add_faces(icon, icon, 'h', p);
    const auto hint = d.add_faces(icon, icon, 'i', p);
    const int button_w = std::min(w - 2 * m, std::max(120, w * 3 / 5));
    const auto plain = d.add_faces(button_w, row, 0, p);
    // What is left between the band and the foot row, less two gaps and the lower margin: 240 - 30
    // - 30 - 10 - 6 = 164. The text then runs from 35 to 198 and the foot row from 204 to 233,
    // with 6 pixels below it.
    const int body_h = std::max(row, h - band - row - 2 * gap - m);
    const uint32_t popup_pic = d.add_picture(popup_box(w - 4 * m, body_h, p));

    // Title bar of every page: home (back to the map) at the left, close at
    // the right, the title between them.
    auto header = [&](help_page& page, const std::u16string& title) {
        help_element map = box(m, m, icon, icon);
        map.type = GVM_HELP_PICTURE_BUTTON;
        map.action = GVM_HELP_ACTION_MAP;
        set_images(map, home);
        help_element shut = box(w - m - icon, m, icon, icon);
        shut.type = GVM_HELP_PICTURE_BUTTON;
        shut.action = GVM_HELP_ACTION_CLOSE;
        set_images(shut, close);
        // The title takes the space between the two icons, with a margin on either side. On a 240
        // page it covers 30 to 209, and the close icon begins at 216.
        help_element t = box(2 * m + icon, m, w - 4 * m - 2 * icon, icon);
        t.type = GVM_HELP_TEXT_BUTTON;
        t.state = GVM_HELP_STORED_DISABLED;
        t.text = d.add_text(title);
        t.colour = k_ink_light;
        t.size = size_title;
        // Close first: key 1 runs element 0.
        page.elements.push_back(shut);
        page.elements.push_back(map);
        page.elements.push_back(t);
    };
    // A centred button of the full row height. The pictures are drawn for exactly that size, so a
    // caller that changes the height must also change the images, as the demo page does.
    auto row_button = [&](int y, const std::u16string& label, uint16_t action, uint32_t argument) {
        help_element e = box((w - button_w) / 2, y, button_w, row);
        e.type = GVM_HELP_TEXT_BUTTON;
        set_images(e, plain);
        e.text = d.add_text(label);
        e.colour = k_ink_light;
        e.size = size_row;
        e.action = action;
        e.argument = argument;
        return e;
    };
    // A line at the foot of the page that sets version_text and gets no text of its own.
    auto version_line = [&](help_page& page) {
        help_element v = box(m, h - m - row * 2 / 3, w - 2 * m, row * 2 / 3);
        v.type = GVM_HELP_TEXT_BUTTON;
        v.state = GVM_HELP_STORED_DISABLED;
        v.version_text = 1;
        v.colour = k_ink_dark;
        page.elements.push_back(v);
    };

    help_page contents{0, bg, {}};
    header(contents, u"帮助目录");
    int y = band + gap;
    // y is declared outside the loop because the row after it continues from there. On a 240 page
    // the rows start at 35, 70 and 105, and the demo row at 140.
    for (int k = 0; k < 3; ++k, y += row + gap) {
        help_element e = row_button(y, k_topics[k].title, GVM_HELP_ACTION_PAGE, static_cast<uint32_t>(k + 1));
        if (k == 0) e.state = GVM_HELP_STORED_FOCUSED;
        contents.elements.push_back(e);
    }
    contents.elements.push_back(row_button(y, u"模拟导航演示", GVM_HELP_ACTION_PAGE, 4));
    version_line(contents);
    d.pack.pages.push_back(std::move(contents));

    for (int k = 0; k < 3; ++k) {
        help_page page{static_cast<uint16_t>(k + 1), bg, {}};
        header(page, k_topics[k].title);
        // The text fills the page down to the row of the hint and the back
        // link at its foot; the hint's pop-up covers the text.
        const int body_top = band + gap;
        help_element body = box(2 * m, body_top, w - 4 * m, body_h);
        body.type = GVM_HELP_TEXT_BUTTON;
        body.state = GVM_HELP_STORED_DISABLED;
        body.text = d.add_text(k_topics[k].body);
        body.colour = k_ink_dark;
        body.size = size_row;
        page.elements.push_back(body);
        const int y1 = body_top + body_h + gap;
        help_element tip = box(2 * m, y1 + (row - icon) / 2, icon, icon);
        tip.type = GVM_HELP_PICTURE_BUTTON;
        // Matches the id of the pop-up box added to this page further down; the two numbers must
        // stay equal.
        tip.popup = 10;
        set_images(tip, hint);
        page.elements.push_back(tip);
        help_element back = row_button(y1, u"返回目录", GVM_HELP_ACTION_PAGE, 0);
        back.state = GVM_HELP_STORED_FOCUSED;
        page.elements.push_back(back);
        // An invisible hot area over the text leads to the next topic.
        help_element next = box(2 * m, body_top, w - 4 * m, body_h);
        next.type = 4;
        next.action = GVM_HELP_ACTION_PAGE;
        // Goes on to the next topic and wraps round: page 1 leads to 2, 2 to 3 and 3 back to 1.
        next.argument = static_cast<uint32_t>(k == 2 ? 1 : k + 2);
        page.elements.push_back(next);
        help_element pop = box(2 * m, body_top, w - 4 * m, body_h);
        pop.type = GVM_HELP_POPUP_BOX;
        pop.id = 10;
        pop.box_image = popup_pic;
        pop.text = d.add_text(k_topics[k].hint);
        pop.colour = k_ink_dark;
        pop.size = size_row;
        pop.text_box[0] = static_cast<uint16_t>(m);
        pop.text_box[1] = static_cast<uint16_t>(m);
        // The box picture is w - 4m wide, and a margin on both sides takes off 2m more: 216 - 12 =
        // 204 on a 240 page. The height loses 2m in the same way.
        pop.text_box[2] = static_cast<uint16_t>(w - 6 * m);
        pop.text_box[3] = static_cast<uint16_t>(body_h - 2 * m);
        page.elements.push_back(pop);
        d.pack.pages.push_back(std::move(page));
    }

    help_page demo{4, bg, {}};
    header(demo, u"模拟导航演示");
    // Five demos and the back link share the height left after the band, one row kept for the
    // version line and seven gaps: (240 - 30 - 30 - 35) / 6 = 24. Three quarters of a normal row
    // is the minimum.
    const int demo_row = std::max(row * 3 / 4, (h - band - row - 7 * gap) / 6);
    const auto demo_faces = d.add_faces(button_w, demo_row, 0, p);
    y = band + gap;
    for (uint32_t k = 0; k < 5; ++k, y += demo_row + gap) {
        // The argument is the position in demo_labels, so the order of the labels decides which
        // number each button carries. A missing label is replaced by a general one; labels after
        // the fifth are not used.
        help_element e = row_button(y, k < demo_labels.size() ? demo_labels[k] : u"演示", GVM_HELP_ACTION_DEMO, k);
        // row_button made the element one normal row high, so its lower edge and its pictures are
        // replaced by those for the lower demo row.
        e.rect[3] = static_cast<int16_t>(y + demo_row - 1);
        set_images(e, demo_faces);
        if (k == 0) e.state = GVM_HELP_STORED_FOCUSED;
        demo.elements.push_back(e);
    }
    help_element back = row_button(y, u"返回目录", GVM_HELP_ACTION_PAGE, 0);
    back.rect[3] = static_cast<int16_t>(y + demo_row - 1);
    set_images(back, demo_faces);
    demo.elements.push_back(back);
    version_line(demo);
    d.pack.pages.push_back(std::move(demo));
    // A member of a local object is not moved by a plain return, so without std::move the pack and
    // all its pictures would be copied.
    return std::move(d.pack);
}

// Writes four packs, one for each skin, into each folder whose name gives a size. It stops at the
// first failure and leaves the files already written in place; written, which may be null, then
// lists just those.
bool write_demo_help_packs(const std::string& out, const std::vector<std::u16string>& demo_labels,
                           std::vector<std::string>* written, std::string* error) {
    // The portrait displays 240x320, 240x400 and 480x640 read the folders of
    // 320x240, 400x240 and 640x480: their pages keep to the square both
    // orientations show, on a picture of the landscape screen.  A folder of
    // a portrait display alone (240x292) is laid out upright.
    static const char* const k_shared[] = {"RES_320x240_H", "RES_400x240_H", "RES_640x480_H"};
    for (const resolution_folder& f : resolution_folders()) {
        int a = 0, b = 0;
        if (std::sscanf(f.name.c_str(), "RES_%dx%d_H", &a, &b) != 2) continue;
        // The picture under the pages stays within the screen's size: the
        // program skips a picture larger than its unpacking buffer.
        int w = a, h = b, ground_w = 0, ground_h = 0;
        // For RES_640x480_H the pages are laid out in a 480 x 480 square while the background
        // picture is 640 x 480.
        if (std::find_if(std::begin(k_shared), std::end(k_shared), [&](const char* s) { return f.name == s; }) !=
            std::end(k_shared)) {
            w = h = b;
            ground_w = a;
            ground_h = b;
        } else if (f.resolution_class == 8) {
            std::swap(w, h);
        }
        for (int skin = 0; skin <= 3; ++skin) {
            std::vector<uint8_t> bytes;
            if (!help_pack_bytes(demo_help_pack(w, h, skin, demo_labels, ground_w, ground_h), &bytes, error))
                return false;
            const std::filesystem::path dir = std::filesystem::path(out) / f.name;
            std::error_code ec;
            // The error code is not looked at here: if the folder could not be made, the file
            // below fails to open and that is reported.
            std::filesystem::create_directories(dir, ec);
            const std::filesystem::path file =
                dir / (std::string(GVM_HELP_PACK_NAME) + "_" + std::to_string(skin) + ".dll");
            std::ofstream o(file, std::ios::binary);
            o.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            if (!o) {
                *error = "cannot write " + file.string();
                return false;
            }
            if (written) written->push_back(file.string());
        }
    }
    return true;
}

}  // namespace packbuild
