// The manifest of the demo packs (format: manifest.h).  Sizes: '*' for the
// small displays (480x240 keeps it), 4 and 5 for 640x480 and 800x480, 6 for
// 480x272; 0, 2, 3 and 7 where the 320x240 (and, portrait, 240x320),
// 400x234, 480x234 and 400x240 (240x400) layouts need their own; 'p' marks
// portrait skins.
#include "tools/packbuild/lib/manifest.h"

#include <string>
#include <utility>

#include "hmi/toolkit/skins/map_screen_images.h"

namespace packbuild {

namespace {

// The map symbol icons of the three styles, the camera and facility icons,
// the route point markers and the road-number plates (drawn only on
// 800 x 480).  Icons are 30 pixels square on classes 0 to 2, else 38.
std::string map_symbol_lines() {
    // Each pair is an inclusive range of symbol codes, and a single code is written as a run from
    // itself to itself. Together the runs give 137 codes, and their order fixes where each picture
    // lies: at 8 bytes a picture, code 1201 is the eleventh, so in style 0 it lies at 24048 + 10 *
    // 8 = 24128. Inserting or removing a code moves the later pictures of all three styles.
    static const int k_runs[][2] = {{1101, 1110}, {1201, 1202}, {1210, 1210}, {1301, 1311}, {1401, 1419}, {1501, 1515},
                                    {1601, 1612}, {1701, 1707}, {1801, 1807}, {1901, 1905}, {1911, 1912}, {1915, 1923},
                                    {1925, 1925}, {2001, 2004}, {2101, 2104}, {2201, 2205}, {2210, 2210}, {2220, 2220},
                                    {2230, 2230}, {2240, 2240}, {2250, 2250}, {2260, 2260}, {2301, 2309}, {2402, 2403},
                                    {2407, 2407}, {2501, 2504}, {2601, 2601}};
    // The code list is built once and shared by the three style lines below, so the styles cannot
    // differ in which codes they have or in their order.
    std::string codes;
    // The upper bound belongs to the run, so {1201, 1202} adds two codes and {2210, 2210} adds
    // one. The comma goes before a code rather than after it, and the empty test leaves it out
    // before the first, so the list starts "1101,1102" and has no empty name at either end.
    for (const auto& r : k_runs)
        for (int c = r[0]; c <= r[1]; ++c) codes += (codes.empty() ? "" : ",") + std::to_string(c);
    // This text closes a manifest line: it starts with the space that parts it from the attribute
    // before and ends with the newline. Whatever else a line needs must be added before it, or it
    // would land at the start of the next line.
    const std::string icon_size = " size=*:38x38,1:30x30,2:30x30\n";
    // The text opens with a newline, which leaves a blank line before the section, and the line
    // starting with '#' is a comment of the manifest itself. It stays in the string the reader of
    // the manifest gets.
    std::string t = "\n# Map symbol icons by code, styles 0, 1 and 2.\n";
    // The index is the style, and the blocks run downwards: style 2 comes first in memory and
    // style 0 last. The blocks are 1096 bytes apart, which is exactly 137 codes of 8 bytes, and
    // 24048 + 1096 = 25144 is the avoid point marker below. There is no spare slot, so one more
    // code in k_runs would make each block run into what follows it, and these addresses would
    // have to change too.
    const int k_style_at[3] = {24048, 22952, 21856};
    // One manifest line per style: a single line with names= covers the whole block, the pictures
    // following one another from the address given. The style number goes to the generator, while
    // the address comes from the table above.
    for (int style = 0; style < 3; ++style)
        t += "image at=" + std::to_string(k_style_at[style]) + " gen=map_icon style=" + std::to_string(style) +
             " names=" + codes + icon_size;
    // The six camera and facility codes also occur in k_runs, so these are further pictures for
    // the same codes, made by another generator. They take 25168 to 25208 in steps of 8 and end
    // right before 25216, where the body background of the raw text below stands; a seventh name
    // would fall on that image.
    t += "image at=25168 gen=camera names=2210,2220,2230,2240,2250,2260" + icon_size;
    // A comment line inside the manifest. The first three markers fill the slots between the style
    // 0 icons, which end at 25144, and the camera icons at 25168; the two via point markers lie
    // elsewhere, right after the user point icons 21 to 23 at 5296.
    t += "# Route point markers: avoid point, destination, start; the via points.\n";
    // The size shared by the five markers, with its own leading space and closing newline like
    // icon_size. The route detail list asks the same generator for markers at 19192, 19200 and
    // 19208 with sizes of its own, so a change here leaves that list as it is.
    const char* marker_size = " size=*:24x30,4:32x40,5:32x40\n";
    // Naming std::pair in the first element settles the type for the whole list as a pair of int
    // and const char*, and the plain braces after it take that type. Without it the compiler could
    // not deduce a type for the nested braces. The kinds are words the route_marker generator is
    // given, and each pair makes one image line of its own.
    for (const auto& [at, kind] :
         {std::pair{25144, "avoid"}, {25152, "dest"}, {25160, "start"}, {5320, "via1"}, {5328, "via2"}})
        t += "image at=" + std::to_string(at) + " gen=route_marker kind=" + kind + marker_size;
    // A comment line of the manifest that heads the ten plate lines. The plates start at 21776,
    // right after the 72 direction markers: 21200 + 72 * 8 = 21776.
    t += "# Road-number plates of the two sets by label length.\n";
    // The order is that of the slots in memory, not of rising width: the plates for the two
    // shortest label ranges come last. A range one step longer is 80 pixels wider, 92, 172, 252,
    // 332 and 412, so the fourth slot at 21776 + 3 * 8 = 21800 holds the narrowest plate. Sorting
    // this table would put plates of the wrong width behind the labels.
    const int k_plate_width[5] = {252, 332, 412, 92, 172};  // from 21776: 9-12, 13-16, >16, <5, 5-8
    // The set counts from 0 in the address and from 1 in the text given to the generator. Five
    // plates of 8 bytes make the 40 between the sets: set 0 takes 21776 to 21808 and set 1 takes
    // 21816 to 21848. The next slot, 21856, is where the style 2 map icons begin, so neither a
    // sixth width nor a third set fits here.
    for (int set = 0; set < 2; ++set)
        for (int i = 0; i < 5; ++i)
            t += "image at=" + std::to_string(21776 + 40 * set + 8 * i) + " gen=plate set=" + std::to_string(set + 1) +
                 " size=*:" + std::to_string(k_plate_width[i]) + "x35\n";
    // Each line added above closes with its own newline, so the raw text that base_manifest()
    // appends starts on a fresh line.
    return t;
}

// The junction panel's art: the pictures of the facility kinds and of the
// picture codes (day and night over the map, as large as the layouts' side
// panel, two fifths of the display wide and three fifths high; then day and
// night as the column, two fifths wide and the display's height), the
// panel's header (its lower half the distance and the approach bar), the
// header across the display over a photograph, the frame, the column's
// edge, the approach bar's background and segments.
std::string junction_panel_lines() {
    // Two fifths of the width and three fifths of the height of each display, with fractions
    // dropped. For 480x272 that is 192 and 163.2, hence 192x163; for 400x234 it is 160 and 140.4,
    // hence 160x140; the upright 240x400 gives 96x240. A display class with a new size needs its
    // value worked out the same way, here and in the frame's list further down. The text ends its
    // manifest line with the newline.
    const std::string overlay =
        " size=*:192x144,6:192x163,4:256x288,5:320x288,0:128x144,2:160x140,3:192x140,7:160x144,0p:96x192,7p:96x240,"
        "4p:192x384\n";
    // The same widths as the overlay, class by class, but with the full height of the display:
    // 480x272 gives 192x272 and the upright 480x640 gives 192x640. The heights are repeated in the
    // list of the column's edge below, so the two lists have to be changed together or the edge
    // would be shorter or longer than the picture beside it.
    const std::string column =
        " size=*:192x240,6:192x272,4:256x480,5:320x480,0:128x240,2:160x234,3:192x234,7:160x240,0p:96x320,7p:96x400,"
        "4p:192x640\n";
    // The leading newline sets the section off with a blank line, and the '#' line is a comment in
    // the manifest. The two helpers below append to this string by reference, so the order of
    // their calls is the order of the lines.
    std::string t = "\n# The junction panel.\n";
    // Adds the four pictures of one kind, starting at the address given. At 8 bytes a picture a
    // kind takes 32 bytes: day over the map at +0, night at +8, then day and night as the column
    // at +16 and +24. The addresses in the skin tables therefore name the first of four slots, and
    // two of them must lie at least 32 bytes apart. The mark is the word that tells the generator
    // what to draw.
    const auto scenes = [&](int at, const char* mark) {
        // The overlay pair, day first and then night, as the order of the names sets. With tint=no
        // these pictures keep their colours on every skin, as the sky and the map marks of the raw
        // text do.
        t += "image at=" + std::to_string(at) + " gen=junction_art what=scene tint=no mark=" + mark +
             " names=day,night" + overlay;
        // The column pair differs from the overlay pair in its size alone. Its offset of 16 is the
        // two names of the line above at 8 bytes each, so a third name there, or a change of this
        // offset, would make the pairs overlap or come apart.
        t += "image at=" + std::to_string(at + 16) + " gen=junction_art what=scene tint=no mark=" + mark +
             " names=day,night" + column;
    };
    // The marks match the entries of GVM_SKIN_FACILITY_PICTURES by position. Reordering one
    // without the other would draw, say, the toll picture where the entrance belongs, and nothing
    // here would report it.
    const char* kinds[6] = {"exit", "entrance", "toll", "service", "fuel", "tunnel"};
    // Here the number of marks sets the length of the loop, so the address table has to hold at
    // least six entries. Each round adds two manifest lines with two pictures each, 24 pictures
    // for the six kinds.
    for (int k = 0; k < 6; ++k) scenes(GVM_SKIN_FACILITY_PICTURES[static_cast<size_t>(k)], kinds[k]);
    // These marks match GVM_SKIN_MANEUVER_PICTURES by position. Five words are shared with the
    // facility kinds above but stand at other indexes, "exit" at 1 here and at 0 there; "fork"
    // occurs in this list alone and "tunnel" in the other alone, so the lists cannot stand in for
    // each other.
    const char* codes[6] = {"fork", "exit", "entrance", "toll", "service", "fuel"};
    // This loop runs by the length of the address table and uses the same index for the six marks.
    // The table must therefore not hold more entries than there are marks: a picture code added to
    // the skin header needs its word added to the list above in the same step.
    for (size_t c = 0; c < GVM_SKIN_MANEUVER_PICTURES.size(); ++c) scenes(GVM_SKIN_MANEUVER_PICTURES[c], codes[c]);
    // Adds one image with no names: the picture is chosen by `what` alone. Unlike the overlay and
    // column texts, the size passed in is the bare class list starting with "*:"; the " size="
    // before it and the newline after it are supplied here.
    const auto line = [&](int at, const char* what, const char* size) {
        // The lines carry no tint=no, in contrast to the scenes. That attribute is what the
        // manifest uses for art that keeps its colours on every skin.
        t += "image at=" + std::to_string(at) + " gen=junction_art what=" + what + " size=" + size + "\n";
    };
    // The widths are those of the overlay pictures in each class, 192 on 480x240 and 96 on the
    // upright 240x320, so the header spans the panel. The heights are set by hand and do not
    // follow the panel: classes 4 and 5 both have a panel 288 high, yet the header is 96 high on
    // the first and 72 on the second.
    line(GVM_SKIN_PANEL_HEADER, "header",
         "*:192x36,6:192x36,4:256x96,5:320x72,0:128x40,2:160x40,3:192x36,7:160x36,0p:96x44,7p:96x44,4p:192x80");
    // The header used over a photograph is as wide as the whole display in each class, 480, 640,
    // 800, 320 or 400 lying down and 240 or 480 upright. It comes from the same "header" drawing
    // as the panel's, so a change to that drawing shows in both, at quite different proportions:
    // 96x44 for the panel and 240x46 here on the upright 240x320.
    line(GVM_SKIN_FULL_HEADER, "header",
         "*:480x40,6:480x40,4:640x70,5:800x70,0:320x38,2:400x40,3:480x40,7:400x40,0p:240x46,7p:240x58,4p:480x92");
    // This list repeats the overlay sizes value for value, because the frame goes round those
    // pictures. It is a separate literal, so a change to the overlay list has to be made here as
    // well, or the frame would no longer meet the picture's edges in the class that changed.
    line(GVM_SKIN_PANEL_FRAME, "frame",
         "*:192x144,6:192x163,4:256x288,5:320x288,0:128x144,2:160x140,3:192x140,7:160x144,0p:96x192,7p:96x240,"
         "4p:192x384");
    // A strip 4 pixels wide, or 6 in the classes 4, 5 and 4p, and as high as the column pictures
    // of the same class: 272 on 480x272, 234 on the two displays of that height, 640 on the
    // upright 480x640. Changing a column height means changing it here too.
    line(GVM_SKIN_COLUMN_EDGE, "edge",
         "*:4x240,6:4x272,4:6x480,5:6x480,0:4x240,2:4x234,3:4x234,7:4x240,0p:4x320,7p:4x400,4p:6x640");
    // The background of the approach bar narrows with the panel: 102 pixels where the panel is 192
    // or wider lying down, 77 for classes 0 and 2 and the upright ones, and 72 for class 7. Its
    // height, 12 or 16, is repeated by the full segment below, so a segment fills the bar from top
    // to bottom.
    line(GVM_SKIN_APPROACH_BAR_BACK, "bar", "*:102x12,6:102x12,4:102x16,5:102x16,0:77x12,2:77x12,3:102x12,7:72x12,0p:77x12,"
         "7p:77x12,4p:77x16");
    // The segment is 4 pixels wide in every class, and 12 or 16 high exactly where the bar's
    // background is. A bar height changed above has to be changed here for the same class, or the
    // segments would stick out of the bar or leave a gap.
    line(GVM_SKIN_APPROACH_SEGMENT_FULL, "segment",
         "*:4x12,6:4x12,4:4x16,5:4x16,0:4x12,2:4x12,3:4x12,7:4x12,0p:4x12,7p:4x12,4p:4x16");
    // The same drawing as the full segment, with the same width and less than or equal to half its
    // height: 5 against 12 pixels, and 8 against 16 in the classes 4, 5 and 4p. As an image with
    // an address of its own it can be resized without touching the full one.
    line(GVM_SKIN_APPROACH_SEGMENT_PANEL, "segment", "*:4x5,6:4x5,4:4x8,5:4x8,0:4x5,2:4x5,3:4x5,7:4x5,0p:4x5,7p:4x5,4p:4x8");
    return t;
}

// The map screens' button groups (one key face of four states a group,
// each as large as the image the layouts size the button by), the car of
// the perspective view, the centre mark and the read-out digits.
std::string map_screen_lines(const std::string& manifest) {
    // Looks up the size list of an image already in the base manifest, so a key drawn here comes
    // out as large as the image the layouts measure the button by, and the size is written in one
    // place. The address asked for must have an `image` line in the text passed in. The lines this
    // function or junction_panel_lines() adds are not in that text and cannot be looked up.
    const auto size_of = [&](int at) {
        // The closing space is part of the key. Without it a search for 1808 would also match the
        // line of 18088, and one for 2104 the line of 21040, and whichever came first in the text
        // would lend its size.
        const std::string key = "image at=" + std::to_string(at) + " ";
        // Gives the start of the first line with this address. A missing address gives npos; the
        // search for the size then finds nothing either, and substr throws std::out_of_range. A
        // wrong `sized_by` thus stops the building of the manifest instead of leaving a key
        // without a size.
        const size_t line = manifest.find(key);
        // The search starts at the image's own line, since earlier lines hold sizes too. It is not
        // held to that line: an entry with no size of its own would pick up the size of the next
        // entry, so a line looked up here must carry one. The leading space keeps the match to the
        // start of an attribute.
        const size_t size = manifest.find(" size=", line);
        // Takes everything from the space before "size=" up to the newline, which is left out. For
        // 18840 the result is " size=*:40x30,4:56x40,5:56x40,0:35x30,7:35x30". The space lets
        // callers append it directly, and they have to add the newline themselves. Because the
        // rest of the line is copied, size= must stay the last attribute of a line looked up this
        // way; anything after it would be copied to the button as well.
        return manifest.substr(size, manifest.find('\n', size) - size);
    };
    // A blank line and a manifest comment head the section. The lines collected here follow the
    // complete base text, which ends with a newline.
    std::string t = "\n# The map screens' button groups, car, centre mark and digits.\n";
    // Each table entry describes one or more button groups that lie one after another: the address
    // of the first, how many there are, their labels in one string and the address of the image
    // that gives the size. A new button of this sort is a new table entry and needs no change
    // here, as long as its sizing image is in the base manifest.
    for (const gvm_map_image_group& g : GVM_MAP_BUTTON_GROUPS) {
        // A copy, since the loop below cuts the labels off its front one by one and the table
        // entry itself has to stay whole.
        std::string labels = g.label;
        // One round per group, each taking the next label from the front of `labels`. The number
        // of rounds comes from the table and not from the number of labels. With the labels "A|B"
        // and three groups the faces read A, B and nothing; with one group B would go unused.
        for (int k = 0; k < g.groups; ++k) {
            // The end of the current label. For the last label there is no bar and this is npos,
            // which substr(0, bar) below takes as the whole of the rest, so a string with a single
            // label needs no special case. Since the bar parts labels here, a face of these groups
            // cannot show one, although the raw text has a button whose label is a bar.
            const size_t bar = labels.find('|');
            // The GPS button's faces leave its right half to the satellite count.
            const char* at = g.at == GVM_SKIN_GPS_GROUPS ? " label_at=left" : "";
            // Group k starts k * GVM_SKIN_GROUP_BYTES after the first, and its line covers the
            // four faces of one key with the same label. The optional label_at text brings its own
            // leading space, and so does the size text, so leaving the first out puts no double
            // space in the line. The size is that of `sized_by` for all groups of an entry. The
            // label goes in unchanged, and the raw text writes an underscore where a label has
            // several words.
            t += "image at=" + std::to_string(g.at + k * GVM_SKIN_GROUP_BYTES) +
                 " count=4 gen=key faces=4 label=" + labels.substr(0, bar) + at + size_of(g.sized_by) + "\n";
            // Drops the label just used together with its bar: "A|B" becomes "B", and then the
            // empty string once no bar is left. Testing for npos first matters, as npos + 1 wraps
            // to 0 and would keep the last label for every group that remains.
            labels = bar == std::string::npos ? "" : labels.substr(bar + 1);
        }
    }
    // A single face for the simulation, not a group of four. Its label stands on the left like
    // that of the GPS button, and it takes its size from the image at 18840, which has narrower
    // 35x30 entries for classes 0 and 7. Any change to that line in the raw text resizes this face
    // as well.
    t += "image at=" + std::to_string(GVM_SKIN_GPS_SIMULATION) + " gen=key label=SIM label_at=left" + size_of(18840) + "\n";
    // The generator is the one that draws the flat map's arrows at address 8, where names are
    // angles. Here the list holds one name, 90, so there is a single picture and the perspective
    // view has no set of headings. It is larger than the flat arrows: 36 pixels against 28, and 48
    // against 40 on classes 4 and 5.
    t += "image at=" + std::to_string(GVM_SKIN_CAR_3D) + " gen=car_arrow names=90 size=*:36x36,4:48x48,5:48x48\n";
    // One square picture, 24 pixels a side on the small displays and 32 on classes 4 and 5. Both
    // sides are even, so the middle of the mark falls between two pixels and not on one.
    t += "image at=" + std::to_string(GVM_SKIN_CENTRE_MARK) + " gen=centre_mark size=*:24x24,4:32x32,5:32x32\n";
    // Ten pictures, starting with 0, so digit d lies at 8 * d from the first. The road-number
    // shields in the raw text run 1 to 9 and then 0, so an index made for one run picks the wrong
    // digit in the other. The sizes equal those of the point, unit and colon pictures at 2264,
    // which lets digits and units stand on one line.
    t += "image at=" + std::to_string(GVM_SKIN_DIGITS) +
         " gen=digit names=0,1,2,3,4,5,6,7,8,9 size=*:10x16,4:14x22,5:14x22\n";
    // The volume bar as wide as the zoom bar's steps (11680), no taller than
    // the volume bar's pen area; its knob, the speaker at its foot.
    t += "image at=" + std::to_string(GVM_SKIN_VOLUME_BAR) +
         " gen=volume names=bar size=*:40x135,6:40x165,4:56x250,5:56x230,4p:40x250\n";
    // The knob is narrower than the bar it moves on, 32 against 40 pixels and 48 against 56 on
    // classes 4 and 5, which leaves 4 pixels of the bar on each side when it is centred. A
    // narrower bar needs a narrower knob as well.
    t += "image at=" + std::to_string(GVM_SKIN_VOLUME_KNOB) + " gen=volume names=knob size=*:32x10,4:48x14,5:48x14\n";
    // The speaker is as wide as the volume bar in the classes listed here, 40 and 56 pixels, so
    // that it lines up with the bar's foot. The generator is the same for the four volume
    // pictures, and the name picks the part to draw.
    t += "image at=" + std::to_string(GVM_SKIN_VOLUME_SPEAKER) +
         " gen=volume names=speaker size=*:40x20,4:56x28,5:56x28\n";
    // The muted speaker has exactly the sizes of the plain one, so either can be shown in the same
    // box. Resize both together: a difference would make the picture jump or leave remains of the
    // other when the sound is switched off.
    t += "image at=" + std::to_string(GVM_SKIN_VOLUME_MUTED) + " gen=volume names=muted size=*:40x20,4:56x28,5:56x28\n";
    return t;
}

// The part of the manifest that needs nothing from the generated buttons: the map symbol lines
// followed by the long hand-written text. It is kept apart from demo_manifest() because
// map_screen_lines() has to read finished sizes out of it. The string is built on the first call
// and the same one is returned after that, so the two calls in demo_manifest() cost one build, and
// the reference stays good while the program runs.
const std::string& base_manifest() {
    // Line form: `at` is the address of the first image, and `count`, `names` or `faces` say what
    // is drawn there. Images lie 8 bytes apart, so a run's end can be checked: 13712 with
    // count=108 ends at 13712 + 864 = 14576, where the next button begins. Raising a count or
    // adding a name can thus run into another entry. Write size= last on each line, as size_of()
    // copies to the end of the line. In this raw string '#' lines are manifest text, backslashes
    // are plain characters, and a closing parenthesis followed by a quote would end it.
    static const std::string text = map_symbol_lines() + R"(
# The pack picture and the two icon strips (133 icons each).
picture gen=logo size=*:200x120
strip n=1 gen=poi_icon size=*:16x16
strip n=2 gen=poi_icon size=*:20x20

# Car arrows by heading, named by angle and stored in the text order of
# their names; the arrow at 456 gives the vehicle arrow's size.
image at=8 gen=car_arrow names=0:358:2 order=text size=*:28x28,4:40x40,5:40x40

# Scale buttons: 13 levels of normal, focused and pressed faces.
image at=13496 count=3 gen=scale level=0 size=*:40x24,4:56x32,5:56x32,0:35x24,7:35x24
image at=13520 count=3 gen=scale level=1 size=*:40x24,4:56x32,5:56x32,0:35x24,7:35x24
image at=11600 count=3 gen=scale level=2 size=*:40x24,4:56x32,5:56x32,0:35x24,7:35x24
image at=13544 count=3 gen=scale level=3 size=*:40x24,4:56x32,5:56x32,0:35x24,7:35x24
image at=11624 count=3 gen=scale level=4 size=*:40x24,4:56x32,5:56x32,0:35x24,7:35x24
image at=13568 count=3 gen=scale level=5 size=*:40x24,4:56x32,5:56x32,0:35x24,7:35x24
image at=11648 count=3 gen=scale level=6 size=*:40x24,4:56x32,5:56x32,0:35x24,7:35x24
image at=13592 count=3 gen=scale level=7 size=*:40x24,4:56x32,5:56x32,0:35x24,7:35x24
image at=13616 count=3 gen=scale level=8 size=*:40x24,4:56x32,5:56x32,0:35x24,7:35x24
image at=13640 count=3 gen=scale level=9 size=*:40x24,4:56x32,5:56x32,0:35x24,7:35x24
image at=13664 count=3 gen=scale level=10 size=*:40x24,4:56x32,5:56x32,0:35x24,7:35x24
image at=1856 count=3 gen=scale level=11 size=*:40x24,4:56x32,5:56x32,0:35x24,7:35x24
image at=13688 count=3 gen=scale level=12 size=*:40x24,4:56x32,5:56x32,0:35x24,7:35x24

# Compass: 36 steps of normal, focused and pressed, as large as the
# view-mode button whose face they are in heading-up.
image at=13712 count=108 gen=compass size=*:40x36,6:40x36,4:56x50,5:60x50,0p:27x28,7:27x28

# Road-number shield digits, each run 1..9 then 0.
image at=1888 gen=shield style=provincial names=1,2,3,4,5,6,7,8,9,0 size=*:10x16,4:14x22,5:14x22
image at=2024 gen=shield style=national names=1,2,3,4,5,6,7,8,9,0 size=*:10x16,4:14x22,5:14x22
image at=2104 gen=shield style=small names=1,2,3,4,5,6,7,8,9,0 size=*:8x12,4:11x16,5:11x16
# The shields' caps and letters (provincial, national) and compass letters.
image at=2184 gen=shield style=provincial names=left,S,right size=*:10x16,4:14x22,5:14x22
image at=2208 gen=shield style=national names=left,G,right size=*:10x16,4:14x22,5:14x22
image at=2232 gen=shield style=national names=W,E,N,S size=*:10x16,4:14x22,5:14x22
# The remaining distance and time: point, unit parts, colon, blank digit.
image at=2264 gen=readout names=point,k,m,colon,blank size=*:10x16,4:14x22,5:14x22
# The numbered pins of user points (small, middle, large) and the bottom bar.
image at=2304 gen=pin names=small size=*:20x26,4:26x34,5:26x34
image at=2312 gen=pin names=middle size=*:26x30,4:32x38,5:32x38
image at=2320 gen=pin names=large size=*:32x34,4:40x42,5:40x42
image at=2328 gen=name_band size=*:480x4,6:480x4,4:640x6,5:800x6,0:320x4,2:400x4,3:480x4,7:400x4,0p:240x4,7p:240x6
# The map screens' other marks: the no-signal mark, the speed-camera
# approach bar's panels (camera, then by limit) and its segment, the POI
# balloons, the sky strips of the perspective view (display wide, as high as
# the strip over the 3D map); the marks and the sky keep their colours on
# every skin.
image at=20328 gen=no_signal tint=no size=*:40x30,4:56x40,5:56x40
image at=20184 gen=camera_panel tint=no names=cam,lt50,50,60,70,80,90,100,110,120,130,140,150,160 size=*:56x40,4:100x64,5:100x64
image at=20304 gen=bar_segment size=*:2x8,4:3x12,5:3x12
image at=20312 gen=balloon names=one,many size=*:24x30,4:32x40,5:32x40
image at=20336 gen=sky tint=no names=day,night size=*:480x26,6:480x26,4:640x40,5:800x40,0:320x26,2:400x26,3:480x26,7:400x26,0p:240x26,7p:240x26,4p:480x40

# Direction markers, named 1..72 and stored in the text order of their names.
image at=21200 gen=direction names=1:72:1 order=text size=*:24x24,4:32x32,5:32x32

# The next-maneuver panel at the top left of the map screens: its width
# places the route detail area beside it (the turn box at its right edge).
image at=4848 gen=turn names=straight size=*:110x40,6:110x40,4:140x56,5:110x56,0:48x40,2:70x36,3:110x40,7:76x40,0p:40x30,7p:40x30,4p:96x60
# The turn images of turn classes 1 to 6, as large as the default one.
image at=20712 gen=turn names=slight_right,right,sharp_right,sharp_left,left,slight_left size=*:110x40,6:110x40,4:140x56,5:110x56,0:48x40,2:70x36,3:110x40,7:76x40,0p:40x30,7p:40x30,4p:96x60
# List rows (normal, focused, pressed), the row images of the sound table.
image at=4856 count=3 gen=list_row first=1 size=*:300x30,4:600x44,5:760x44,5p:440x44,0p:240x30,7p:240x30,4p:480x44

# User point icons 0..20 and 21..23, and the slots between them.
image at=5064 count=21 gen=user_point first=0 size=*:20x24,4:28x32,5:28x32
image at=5232 count=8 gen=placeholder size=*:20x24,4:28x32,5:28x32
image at=5296 count=3 gen=user_point first=21 size=*:20x24,4:28x32,5:28x32

# The direction pad of the 3D view (normal, focused, pressed) over the
# 240 x 120 zone mask.
image at=4048 gen=dpad state=normal size=*:240x120
image at=4056 gen=dpad state=focused size=*:240x120
image at=4064 gen=dpad state=pressed size=*:240x120

# The other images drawn from memory: framed placeholders until their
# screens bring their art.
image at=4608 count=5 gen=placeholder size=*:40x30,4:56x40,5:56x40
image at=4800 gen=placeholder size=*:40x30,4:56x40,5:56x40
image at=5352 gen=placeholder size=*:40x30,4:56x40,5:56x40
# The status strip of the map screens: the band the remaining distance and
# time stand on, as wide as the layouts' distance box; the point map's tool
# bar toggle at the same place and size, its faces for a hidden tool bar
# (show) and a shown one (hide).
image at=11280 gen=name_band tone=light size=*:100x30,6:100x30,4:200x40,5:230x40,0:120x30,2:91x30,3:100x30,7:120x30,0p:107x28,7p:107x28,4p:210x40
image at=11288 gen=bar_toggle dir=up label=TOOLS size=*:100x30,6:100x30,4:200x40,5:230x40,0:120x30,2:91x30,3:100x30,7:120x30,0p:107x28,7p:107x28,4p:210x40
image at=11296 gen=bar_toggle dir=down label=HIDE size=*:100x30,6:100x30,4:200x40,5:230x40,0:120x30,2:91x30,3:100x30,7:120x30,0p:107x28,7p:107x28,4p:210x40
image at=11312 gen=placeholder size=*:40x30,4:56x40,5:56x40
image at=20032 count=3 gen=placeholder size=*:40x30,4:56x40,5:56x40
image at=11320 gen=placeholder size=*:40x30,4:56x40,5:56x40
image at=17360 count=2 gen=placeholder size=*:40x30,4:56x40,5:56x40
image at=15000 count=14 gen=placeholder size=*:40x30,4:56x40,5:56x40
image at=7000 gen=placeholder size=*:40x30,4:56x40,5:56x40
# The road-name box: on the upright displays it ends left of the status strip beside it.
image at=11784 gen=name_band size=*:200x24,4:260x30,5:300x32,0:180x22,0p:128x22,7p:128x22
image at=7032 gen=badge size=*:40x30,4:56x40,5:56x40,7:40x28
image at=16576 gen=placeholder size=*:40x30,4:56x40,5:56x40
image at=16608 gen=placeholder size=*:40x30,4:56x40,5:56x40
image at=11352 count=6 gen=placeholder size=*:40x30,4:56x40,5:56x40,0p:40x28,7:40x28
image at=11432 count=4 gen=key faces=4 label=- size=*:40x30,4:56x40,5:56x40,0:35x30,7:35x30
image at=11400 count=4 gen=key faces=4 label=+ size=*:40x30,4:56x40,5:56x40,0:35x30,7:35x30
image at=18864 count=6 gen=placeholder size=*:40x30,4:56x40,5:56x40
image at=18776 count=4 gen=key faces=4 label=REP size=*:40x30,4:56x40,5:56x40,0:35x30,2:35x30,7:35x30
image at=18920 count=3 gen=placeholder size=*:40x30,4:56x40,5:56x40
image at=18840 count=3 gen=placeholder size=*:40x30,4:56x40,5:56x40,0:35x30,7:35x30
image at=18952 gen=placeholder size=*:40x30,4:56x40,5:56x40
image at=20088 gen=placeholder size=*:40x30,4:56x40,5:56x40

# The title bars of the nearby search, the search range and the nearby
# result list.
image at=20096 gen=title_band label=NEARBY_SEARCH size=*:480x40,6:480x40,4:640x65,5:800x65,0:320x40,2:400x40,7:400x40,0p:240x40,7p:240x40,4p:480x65
image at=20104 gen=title_band label=SEARCH_RANGE size=*:480x40,6:480x40,4:640x65,5:800x65,0:320x40,2:400x40,7:400x40,0p:240x40,7p:240x40,4p:480x65
image at=20112 gen=title_band label=NEARBY size=*:480x40,6:480x40,4:640x65,5:800x65,0:320x40,2:400x40,7:400x40,0p:240x40,7p:240x40,4p:480x65
# The nearby search's range button: as high as the track list's record
# button (the small tables place it by that height), wide enough for its
# range text.
image at=20120 count=4 gen=skin_button size=*:150x30,6:150x30,4:200x45,5:240x50

# The images the wide landscape tables size their screens from: sizes that
# keep every element the tables place on the screen, for 480x240 (and the
# other small displays: *), 480x272 (6), 640x480 (4) and 800x480 (5).
image at=11816 count=4 gen=skin_button label=MAP size=*:60x40,6:60x40,4:90x65,5:100x65,0:50x40,7:50x40
image at=11848 count=4 gen=skin_button label=BACK size=*:60x40,6:60x40,4:90x65,5:100x65
image at=12768 count=4 gen=skin_button label= size=*:240x30,6:240x30,4:320x40,5:400x40,0:160x30,2:200x30,7:200x30,3:240x30,0p:120x30,7p:120x30,4p:240x54
image at=1760 gen=placeholder size=*:40x36,6:40x36,4:56x50,5:60x50
image at=1808 gen=placeholder size=*:40x36,6:40x36,4:56x50,5:60x50,7:40x28
image at=11328 gen=placeholder size=*:40x36,6:40x36,4:56x50,5:60x50,0p:27x28,7:27x28
image at=2480 gen=placeholder size=*:40x40,6:40x40,4:56x56,5:56x56,0:35x27,7:35x30
image at=11680 gen=placeholder size=*:40x24,6:40x24,4:56x32,5:56x32
image at=1608 gen=placeholder size=*:40x40,6:40x40,4:56x56,5:56x56
image at=1656 gen=placeholder size=*:40x40,6:40x40,4:56x56,5:56x56
image at=1704 gen=placeholder size=*:40x40,6:40x40,4:56x56,5:56x56
# The map screens' bottom keys: on 480x640 the point maps put four of them
# and the status strip (from x = 270, where the main map has it) on one row.
image at=11472 count=4 gen=key faces=4 label=MENU size=*:60x40,6:60x35,4:80x60,5:100x60,0:50x38,0p:60x28,7p:60x30,2:50x35,3:50x35,7:60x35,4p:66x60
image at=11504 count=4 gen=key faces=4 label=FIND size=*:60x40,6:60x35,4:80x60,5:100x60,0:50x38,0p:60x28,7p:60x30,2:50x35,3:50x35,7:60x35,4p:66x60
image at=11536 count=4 gen=key faces=4 label=NEAR size=*:60x40,6:60x35,4:80x60,5:100x60,0:50x38,0p:60x28,7p:60x30,2:50x35,3:50x35,7:60x35,4p:66x60
image at=11720 count=4 gen=key faces=4 label=BACK size=*:60x40,6:60x35,4:80x60,5:100x60,0:50x38,0p:60x28,7p:60x30,2:50x35,3:50x35,7:60x35,4p:66x60
image at=6968 count=4 gen=key faces=4 label=ROUTE size=*:60x40,6:60x35,4:80x60,5:100x60,0:50x38,0p:60x28,7p:60x30,2:50x35,3:50x35,7:60x35,4p:66x60
image at=6632 count=4 gen=key faces=4 label=X size=*:40x30,6:40x30,4:56x40,5:56x40
image at=6664 count=4 gen=key faces=4 label=< size=*:40x30,6:40x30,4:56x40,5:56x40
image at=11752 count=4 gen=key faces=4 label=BACK size=*:40x30,6:40x30,4:56x40,5:56x40,0:35x30,2:35x30,7:35x30
# The demonstration drive's keys: follow and browse (the map toggle), stop,
# slower and faster, and the five speed levels beside them.
image at=11688 count=4 gen=key faces=4 label=FOLLOW size=*:60x40,6:60x35,4:80x60,5:100x60,0:40x40,0p:48x40,7:56x35,7p:48x30
image at=15560 count=4 gen=key faces=4 label=BROWSE size=*:60x40,6:60x35,4:80x60,5:100x60,0:40x40,0p:48x40,7:56x35,7p:48x30
image at=16280 count=4 gen=key faces=4 label=STOP size=*:60x40,6:60x35,4:80x60,5:100x60,0:40x40,0p:48x40,7:56x35,7p:48x30
image at=6712 gen=placeholder size=*:60x40,6:60x35,4:80x60,5:100x60,0:40x40,7:40x35,7p:40x30
image at=15416 count=4 gen=key faces=4 label=SLOW size=*:60x40,6:60x35,4:80x60,5:100x60,0:40x40,0p:48x40,7:56x35,7p:48x30
image at=15384 count=4 gen=key faces=4 label=FAST size=*:60x40,6:60x35,4:80x60,5:100x60,0:40x40,0p:48x40,7:56x35,7p:48x30
image at=11808 gen=placeholder size=*:240x100,6:240x130,4:320x250,5:400x250,7:224x112
image at=19880 gen=key size=*:58x27,6:58x34,4:78x60,5:98x60,0:40x28,2:50x27,7:50x28,0p:80x28,7p:80x30,4p:160x60
# The on-screen keyboard: background, the function keys (triples of
# normal, focused, pressed; OK a group of four), the method key's four sets,
# the wide backspace, the keyboard key's hidden face, letters, digits and
# symbols, candidate keys, the stroke area, keys and candidates, the typed
# strokes; the name input's buttons, backspace and title bar.  The layouts
# put the box of the typed strokes beside the five stroke keys, five
# candidate cells in, and the typed strokes at its top, one a cell apart:
# the stroke keys are as wide as the cells, and the box is five cells wide
# and as high as a typed stroke.
image at=18240 gen=key_panel size=*:480x108,6:480x136,4:640x240,5:800x240,0:320x30,0p:240x30,7p:240x110,4p:480x360,2:400x112,7:400x112
image at=11792 count=2 gen=key size=*:30x30,6:30x34,4:40x50,5:50x50,0:20x20,2:25x27,7:28x28,7p:20x20,4p:40x60
image at=11928 count=3 gen=key label=HAND size=*:60x27,6:60x34,4:80x60,5:100x60,0:40x28,2:50x27,7:50x28,0p:80x28,7p:80x30,4p:160x60
image at=10400 count=3 gen=key label=ABC size=*:60x27,6:60x34,4:80x60,5:100x60,0:40x28,2:50x27,7:50x28,0p:80x28,7p:80x30,4p:160x60
image at=2856 count=3 gen=key label=123 size=*:60x27,6:60x34,4:80x60,5:100x60,0:40x28,2:50x27,7:50x28,0p:80x28,7p:80x30,4p:160x60
image at=2880 count=3 gen=key label=STROKE size=*:60x27,6:60x34,4:80x60,5:100x60,0:40x28,2:50x27,7:50x28,0p:80x28,7p:80x30,4p:160x60
image at=11904 count=3 gen=key label=CLEAR size=*:60x27,6:60x34,4:80x60,5:100x60,0:40x28,2:50x27,7:50x28,0p:80x27,7p:80x30,4p:160x60
image at=11952 count=3 gen=key label=SPACE size=*:60x27,6:60x34,4:80x60,5:100x60,0:40x28,2:50x27,7:50x28,0p:80x28,7p:80x30,4p:160x60
image at=11208 count=3 gen=key label=<DEL size=*:60x27,6:60x34,4:80x60,5:100x60,0:40x28,2:50x27,7:50x28,0p:40x27,7p:40x30,4p:80x60
image at=17328 count=3 gen=key label=<DEL size=*:60x27,6:60x34,4:80x60,5:100x60,0:40x28,2:50x27,7:50x28,0p:40x27,7p:40x30,4p:80x60
image at=16584 count=3 gen=key label=HIDE size=*:60x27,6:60x34,4:80x60,5:100x60,0:40x28,2:50x27,7:50x28,0p:80x27,7p:80x30,4p:160x60
image at=2904 count=3 gen=key label=KEYS size=*:60x27,6:60x34,4:80x60,5:100x60,0:40x28,2:50x27,7:50x28,0p:80x27,7p:80x30,4p:160x60
image at=17296 count=4 gen=key faces=4 label=OK size=*:60x27,6:60x34,4:80x60,5:100x60,0:40x28,2:50x27,7:50x28,0p:40x27,7p:40x30,4p:80x60
image at=5536 count=78 gen=key set=letters size=*:60x27,6:60x34,4:80x60,5:100x60,0:40x28,2:50x27,7:50x28,0p:40x28,7p:40x30,4p:80x60
image at=12800 count=78 gen=key set=digits size=*:60x27,6:60x34,4:80x60,5:100x60,0:40x28,2:50x27,7:50x28,0p:40x28,7p:40x30,4p:80x60
# The 400x240 keyboard stands its rows and its function row on images of
# its own: the letter key (1500), the method switch (1678) and the show or
# hide key (1485).
image at=12000 gen=key label=A size=*:60x27,6:60x34,4:80x60,5:100x60,0:40x28,2:50x27,7:50x28,0p:40x28,7p:40x30,4p:80x60
image at=13424 gen=key label=HAND size=*:60x27,6:60x34,4:80x60,5:100x60,0:40x28,2:50x27,7:50x28,0p:80x28,7p:80x30,4p:160x60
image at=11880 gen=key label=HIDE size=*:60x27,6:60x34,4:80x60,5:100x60,0:40x28,2:50x27,7:50x28,0p:80x27,7p:80x30,4p:160x60
image at=4768 gen=key_panel tone=light size=*:210x27,6:220x34,4:290x56,5:370x60,0:155x27,2:190x27,7:190x28,4p:260x60
image at=4648 count=15 gen=stroke faces=3 size=*:42x27,6:44x34,4:58x60,5:74x60,0:32x27,2:41x27,7:41x28,0p:48x28,7p:48x30,4p:42x60
image at=4784 gen=key_panel tone=light size=*:42x27,6:44x33,4:58x60,5:74x60,0:32x27,2:40x27,7:40x28,0p:30x28,7p:30x30,4p:42x60
image at=4808 count=5 gen=stroke size=*:27x27,6:34x34,4:56x56,5:60x60
image at=11144 count=4 gen=dialog_button label=OK size=*:80x32,6:80x32,4:110x44,5:120x44,0:70x30,0p:80x32
image at=11176 count=4 gen=dialog_button label=BACK size=*:80x32,6:80x32,4:110x44,5:120x44,0:70x30,0p:80x32
image at=17696 gen=key label=NAME size=*:480x40,6:480x40,4:640x65,5:800x65
# The body background under the title bar (the name input draws it).
image at=25216 gen=key_panel size=*:480x200,6:480x232,4:640x415,5:800x415,0:320x200,2:400x194,3:480x194,7:400x200,0p:240x280,7p:240x360,4p:480x575
image at=4776 gen=placeholder size=*:420x54,6:420x66,4:580x120,5:430x120,0:288x54,2:360x54,7:370x56,0p:210x58,7p:210x60,4p:420x120
# The further map, route and name-input screens of the wide tables: map
# screen buttons, the guidance panel slots, the bottom strip, the stroke
# trace, the route result, route-mode and route options screens.
image at=5528 gen=placeholder size=*:40x30,4:56x40,5:56x40
image at=6744 count=4 gen=key faces=4 label=GO size=*:40x30,4:56x40,5:56x40,0:40x27,2:40x27,3:40x27,11:40x27,6:40x27
image at=6776 count=4 gen=key faces=4 label=START size=*:40x30,4:56x40,5:56x40,0:40x27,2:40x27,3:40x27,11:40x27,6:40x27
image at=6808 count=4 gen=key faces=4 label=SAVE size=*:40x30,4:56x40,5:56x40,0:40x27,2:40x27,3:40x27,11:40x27,6:40x27
image at=6840 count=4 gen=key faces=4 label=PICK size=*:40x30,4:56x40,5:56x40,0:40x27,2:40x27,3:40x27,11:40x27,6:40x27
image at=6872 count=4 gen=key faces=4 label=PREV size=*:40x30,4:56x40,5:56x40,0:40x27,2:40x27,3:40x27
image at=6904 count=4 gen=key faces=4 label=NEXT size=*:40x30,4:56x40,5:56x40,0:40x27,2:40x27,3:40x27
image at=6936 count=4 gen=key faces=4 label=MAP size=*:40x30,4:56x40,5:56x40,0:40x27,2:40x27,3:40x27
image at=7040 count=4 gen=skin_button icon=up size=*:40x30,4:54x40,5:56x40,0:28x30,0p:26x30,7p:26x30
image at=7072 count=4 gen=skin_button icon=down size=*:40x30,4:54x40,5:56x40,0:28x30,0p:26x30,7p:26x30
image at=15448 gen=placeholder size=*:40x30,4:56x40,5:56x40
image at=15592 gen=key label=x1 size=*:40x30,4:56x40,5:56x40
image at=15600 gen=key label=x2 size=*:40x30,4:56x40,5:56x40
image at=15608 gen=key label=x3 size=*:40x30,4:56x40,5:56x40
image at=15616 gen=key label=x4 size=*:40x30,4:56x40,5:56x40
image at=15624 gen=key label=x5 size=*:40x30,4:56x40,5:56x40
image at=25248 count=4 gen=key faces=4 label=VIA size=*:40x30,4:56x40,5:56x40,0:40x27,2:40x27,3:40x27,11:40x27,6:40x27
image at=25280 count=4 gen=key faces=4 label=AVOID size=*:40x30,4:56x40,5:56x40,0:40x27,2:40x27,3:40x27,11:40x27,6:40x27
# The traffic ticker's background, as large as the ticker's box.
image at=16800 gen=name_band size=*:312x28,6:312x31,4:416x56,5:520x56,0:208x28,2:260x27,3:312x27,7:260x28,0p:156x37,7p:156x46,4p:312x74
# The facility list's rows: exits, service areas, forks, toll stations;
# rows 0, 1 and 2 of each.
image at=4536 gen=facility_row kind=exit size=*:120x36,6:120x40,4:160x60,5:200x60
image at=4480 gen=facility_row kind=exit size=*:120x36,6:120x40,4:160x60,5:200x60
image at=4488 gen=facility_row kind=exit size=*:120x36,6:120x40,4:160x60,5:200x60
image at=20760 gen=facility_row kind=service size=*:120x36,6:120x40,4:160x60,5:200x60
image at=20768 gen=facility_row kind=service size=*:120x36,6:120x40,4:160x60,5:200x60
image at=20776 gen=facility_row kind=service size=*:120x36,6:120x40,4:160x60,5:200x60
image at=20784 gen=facility_row kind=fork size=*:120x36,6:120x40,4:160x60,5:200x60
image at=20792 gen=facility_row kind=fork size=*:120x36,6:120x40,4:160x60,5:200x60
image at=20800 gen=facility_row kind=fork size=*:120x36,6:120x40,4:160x60,5:200x60
image at=16776 gen=facility_row kind=toll size=*:120x36,6:120x40,4:160x60,5:200x60
image at=16784 gen=facility_row kind=toll size=*:120x36,6:120x40,4:160x60,5:200x60
image at=16792 gen=facility_row kind=toll size=*:120x36,6:120x40,4:160x60,5:200x60
image at=7720 gen=placeholder size=*:480x30,6:480x30,4:640x65,5:800x65
# The route result 698068: its panel and seven buttons (normal, focused,
# pressed, disabled): to the map, demonstration, route detail, whole route,
# delete; back and the map in the panel's corner.
image at=18520 gen=dialog_panel size=*:300x180,6:300x200,4:420x320,5:480x320,0:280x180,0p:228x180,7p:228x180
image at=18528 count=4 gen=skin_button label=TO_MAP size=*:120x36,6:120x40,4:160x56,5:180x56,0p:110x36,7p:110x36
image at=18560 count=4 gen=skin_button label=DEMO size=*:120x36,6:120x40,4:160x56,5:180x56,0p:110x36,7p:110x36
image at=18592 count=4 gen=skin_button label=DETAIL size=*:120x36,6:120x40,4:160x56,5:180x56,0p:110x36,7p:110x36
image at=18624 count=4 gen=skin_button label=WHOLE_ROUTE size=*:120x36,6:120x40,4:160x56,5:180x56,0p:110x36,7p:110x36
image at=18656 count=4 gen=skin_button label=DELETE size=*:120x36,6:120x40,4:160x56,5:180x56,0p:110x36,7p:110x36
image at=20352 count=4 gen=skin_button label=BACK size=*:60x30,6:60x34,4:80x50,5:100x50,0p:50x30,7p:50x30
image at=20384 count=4 gen=skin_button label=MAP size=*:60x30,6:60x34,4:80x50,5:100x50,0p:50x30,7p:50x30
image at=10488 gen=dialog_panel size=*:300x180,6:300x200,4:420x320,5:480x320,0:280x180,0p:228x180,7p:228x180
image at=10496 count=4 gen=skin_button label=RECOMMENDED mark=left size=*:120x30,6:120x36,4:160x56,5:180x56,0:114x30,2:114x30,7:114x30,0p:118x36,7p:118x36
image at=10528 count=4 gen=skin_button label=SHORTEST mark=left size=*:120x30,6:120x36,4:160x56,5:180x56,0:114x30,2:114x30,7:114x30,0p:118x36,7p:118x36
image at=10560 count=4 gen=skin_button label=HIGHWAYS mark=left size=*:120x30,6:120x36,4:160x56,5:180x56,0:114x30,2:114x30,7:114x30,0p:118x36,7p:118x36
image at=10592 gen=skin_button label=ASK_EVERY_TIME mark=left size=*:120x30,6:120x36,4:160x56,5:180x56,0:114x30,2:114x30,7:114x30,0p:118x36,7p:118x36
image at=16616 count=4 gen=skin_button label=FEWEST_TOLLS mark=left size=*:120x30,6:120x36,4:160x56,5:180x56,0:114x30,2:114x30,7:114x30,0p:118x36,7p:118x36
image at=18440 count=4 gen=dialog_button label=BACK size=*:80x32,6:80x28,4:110x44,5:120x44
image at=15184 count=4 gen=skin_button label=DEMO size=*:158x82,6:158x100,4:212x174,5:266x174,0:104x84,2:132x78,7:132x80,0p:118x80,7p:118x106,4p:238x168
image at=15216 count=4 gen=skin_button label=DELETE size=*:158x82,6:158x100,4:212x174,5:266x174,0:104x84,2:132x78,7:132x80,0p:118x80,7p:118x106,4p:238x168
image at=15248 count=4 gen=skin_button label=PLACES size=*:158x82,6:158x100,4:212x174,5:266x174,0:104x84,2:132x78,7:132x80,0p:118x80,7p:118x106,4p:238x168
image at=15280 count=4 gen=skin_button label=RECORD size=*:158x82,6:158x100,4:212x174,5:266x174,0:104x84,2:132x78,7:132x80,0p:118x80,7p:118x106,4p:238x168
image at=15312 count=4 gen=skin_button label=DETAIL size=*:158x82,6:158x100,4:212x174,5:266x174,0:104x84,2:132x78,7:132x80,0p:118x80,7p:118x106,4p:238x168
image at=15344 count=4 gen=skin_button label=SWAP size=*:158x82,6:158x100,4:212x174,5:266x174,0:104x84,2:132x78,7:132x80,0p:118x80,7p:118x106,4p:238x168
image at=15376 gen=skin_button label=STOP size=*:158x82,6:158x100,4:212x174,5:266x174,0:104x84,2:132x78,7:132x80,0p:118x80,7p:118x106,4p:238x168
image at=15992 count=4 gen=skin_button label=LOCATE size=*:100x32,6:100x32,4:140x50,5:160x50,0:80x32,2:90x32,7:90x32
image at=16024 count=4 gen=skin_button label=AVOID size=*:100x32,6:100x32,4:140x50,5:160x50,0:80x32,2:90x32,7:90x32
# The route detail list: its title, the step icons (turn classes 0 to 4
# and 6, the default turn, road kinds 4 to 6, the via points, the
# destination, the ramps 3 to 5) and the congestion marks; the route
# options' title (hmi/screens/route/route_images.h).
image at=18688 gen=title_band clear=1.6 label=ROUTE_DETAIL size=*:480x40,6:480x40,4:640x65,5:800x65,0:320x40,2:400x40,7:400x40,0p:240x40,7p:240x40,4p:480x65
image at=18944 gen=title_band clear=1.6 label=ROUTE_OPTIONS size=*:480x40,6:480x40,4:640x65,5:800x65,0:320x40,2:400x40,7:400x40,0p:240x40,7p:240x40,4p:480x65
image at=18736 gen=turn names=straight size=*:24x24,6:28x28,4:44x44,5:48x48,0:24x24,2:24x24,3:24x24,7:24x24,0p:24x24,7p:24x24,4p:36x36
image at=18744 gen=turn names=slight_right size=*:24x24,6:28x28,4:44x44,5:48x48,0:24x24,2:24x24,3:24x24,7:24x24,0p:24x24,7p:24x24,4p:36x36
image at=18752 gen=turn names=right size=*:24x24,6:28x28,4:44x44,5:48x48,0:24x24,2:24x24,3:24x24,7:24x24,0p:24x24,7p:24x24,4p:36x36
image at=18760 gen=turn names=sharp_right size=*:24x24,6:28x28,4:44x44,5:48x48,0:24x24,2:24x24,3:24x24,7:24x24,0p:24x24,7p:24x24,4p:36x36
image at=18768 gen=turn names=sharp_left size=*:24x24,6:28x28,4:44x44,5:48x48,0:24x24,2:24x24,3:24x24,7:24x24,0p:24x24,7p:24x24,4p:36x36
image at=18808 gen=turn names=slight_left size=*:24x24,6:28x28,4:44x44,5:48x48,0:24x24,2:24x24,3:24x24,7:24x24,0p:24x24,7p:24x24,4p:36x36
image at=18816 gen=turn names=left size=*:24x24,6:28x28,4:44x44,5:48x48,0:24x24,2:24x24,3:24x24,7:24x24,0p:24x24,7p:24x24,4p:36x36
image at=18824 gen=badge label=IN size=*:24x24,6:28x28,4:44x44,5:48x48,0:24x24,2:24x24,3:24x24,7:24x24,0p:24x24,7p:24x24,4p:36x36
image at=18832 gen=badge label=OUT size=*:24x24,6:28x28,4:44x44,5:48x48,0:24x24,2:24x24,3:24x24,7:24x24,0p:24x24,7p:24x24,4p:36x36
image at=18912 gen=badge label=SIDE size=*:24x24,6:28x28,4:44x44,5:48x48,0:24x24,2:24x24,3:24x24,7:24x24,0p:24x24,7p:24x24,4p:36x36
image at=19216 gen=badge label=R3 size=*:24x24,6:28x28,4:44x44,5:48x48,0:24x24,2:24x24,3:24x24,7:24x24,0p:24x24,7p:24x24,4p:36x36
image at=19224 gen=badge label=R4 size=*:24x24,6:28x28,4:44x44,5:48x48,0:24x24,2:24x24,3:24x24,7:24x24,0p:24x24,7p:24x24,4p:36x36
image at=19328 gen=badge label=R5 size=*:24x24,6:28x28,4:44x44,5:48x48,0:24x24,2:24x24,3:24x24,7:24x24,0p:24x24,7p:24x24,4p:36x36
image at=19336 gen=badge label=FREE size=*:24x24,6:28x28,4:44x44,5:48x48,0:24x24,2:24x24,3:24x24,7:24x24,0p:24x24,7p:24x24,4p:36x36
image at=19344 gen=badge label=SLOW size=*:24x24,6:28x28,4:44x44,5:48x48,0:24x24,2:24x24,3:24x24,7:24x24,0p:24x24,7p:24x24,4p:36x36
image at=19352 gen=badge label=JAM size=*:24x24,6:28x28,4:44x44,5:48x48,0:24x24,2:24x24,3:24x24,7:24x24,0p:24x24,7p:24x24,4p:36x36
image at=19192 gen=route_marker kind=via1 size=*:24x24,6:28x28,4:44x44,5:48x48,0:24x24,2:24x24,3:24x24,7:24x24,0p:24x24,7p:24x24,4p:36x36
image at=19200 gen=route_marker kind=via2 size=*:24x24,6:28x28,4:44x44,5:48x48,0:24x24,2:24x24,3:24x24,7:24x24,0p:24x24,7p:24x24,4p:36x36
image at=19208 gen=route_marker kind=dest size=*:24x24,6:28x28,4:44x44,5:48x48,0:24x24,2:24x24,3:24x24,7:24x24,0p:24x24,7p:24x24,4p:36x36
# The dialogs: backgrounds, the three icons, the answer groups (normal,
# pressed, focused, disabled), the check box (ticked, not ticked) and its
# label (normal, pressed, focused); the switch and select marks (on, off)
# of the key focus.
image at=18696 gen=dialog_panel size=*:300x160,6:300x180,4:370x300,5:480x300,0:210x140,0p:200x150,7p:200x140
image at=7112 count=3 gen=dialog_icon size=*:40x40,6:40x40,4:60x60,5:60x60
image at=18488 count=4 gen=dialog_button label=YES size=*:80x32,6:80x28,4:110x44,5:120x44,0:80x28,2:80x28,7:80x28,0p:80x28,7p:80x28,4p:86x44
image at=18704 count=4 gen=dialog_button label=NO size=*:80x32,6:80x28,4:110x44,5:120x44,0:80x28,2:80x28,7:80x28,0p:68x28,7p:68x28,4p:86x44
# The GPS source popup: the Bluetooth option and the serial option's picture
# (always disabled), as large as the dialogs' answers.
image at=19152 count=4 gen=dialog_button label=BLUETOOTH size=*:80x32,6:80x28,4:110x44,5:120x44,0:80x28,2:80x28,7:80x28,0p:80x28,7p:80x28,4p:86x44
image at=19184 gen=dialog_button face=3 label=SERIAL size=*:80x32,6:80x28,4:110x44,5:120x44,0:80x28,2:80x28,7:80x28,0p:80x28,7p:80x28,4p:86x44
image at=18408 count=4 gen=dialog_button label=NO size=*:80x32,6:80x28,4:110x44,5:120x44
image at=19288 gen=dialog_panel size=*:300x180,6:300x200,4:420x320,5:480x320,0:210x150,0p:200x160,7p:200x160
image at=16416 count=4 gen=dialog_button label=OK size=*:80x32,6:80x28,4:110x44,5:120x44,0:80x28,2:80x28,7:80x28,0p:80x28,7p:80x28
image at=16448 count=4 gen=dialog_button label=CANCEL size=*:80x32,6:80x28,4:110x44,5:120x44,0:80x28,2:80x28,7:80x28,0p:68x28,7p:68x28
image at=19296 count=4 gen=dialog_button label=ALL size=*:80x32,6:80x28,4:110x44,5:120x44,0:80x28,2:80x28,7:80x28,0p:80x28,7p:80x28
image at=20672 count=2 gen=check_mark size=*:20x20,6:20x20,4:30x30,5:30x30
image at=20688 count=3 gen=dialog_button label=REMIND size=*:60x20,6:60x20,4:90x30,5:90x30
image at=14864 count=2 gen=check_mark shape=dot size=*:24x24,4:32x32,5:32x32
image at=19240 count=2 gen=check_mark shape=dot size=*:24x24,4:32x32,5:32x32
image at=14888 count=2 gen=check_mark size=*:24x24,4:32x32,5:32x32
image at=18472 count=2 gen=check_mark size=*:24x24,4:32x32,5:32x32
image at=18032 gen=title_band label=MAIN_MENU size=*:480x40,6:480x40,4:640x65,5:800x65,0:320x40,2:400x40,7:400x40,0p:240x40,7p:240x40,4p:480x65
# The about screen's title band.
image at=18040 gen=title_band label=ABOUT size=*:480x40,6:480x40,4:640x65,5:800x65,0:320x40,2:400x40,7:400x40,0p:240x40,7p:240x40,4p:480x65
# The bottom strip of the menus (its hint line stands on it).
image at=25224 gen=title_band tone=light size=*:480x30,6:480x30,4:640x65,5:800x65
# The main menu's entries (normal, focused, pressed, disabled), two rows
# between the title bar and the bottom strip.
image at=7136 count=4 gen=skin_button icon=route label=TRIP_PLAN size=*:158x85,6:158x101,4:210x175,5:265x175,0:106x85,2:133x79,7:133x82,0p:120x80,7p:120x105,4p:240x170
image at=7168 count=4 gen=skin_button icon=book label=ADDRESS_BOOK size=*:158x85,6:158x101,4:210x175,5:265x175,0:106x85,2:133x79,7:133x82,0p:120x80,7p:120x105,4p:240x170
image at=7200 count=4 gen=skin_button icon=track label=TRACKS size=*:158x85,6:158x101,4:210x175,5:265x175,0:106x85,2:133x79,7:133x82,0p:120x80,7p:120x105,4p:240x170
image at=7232 count=4 gen=skin_button icon=gear label=SETTINGS size=*:158x85,6:158x101,4:210x175,5:265x175,0:106x85,2:133x79,7:133x82,0p:120x80,7p:120x105,4p:240x170
image at=7264 count=4 gen=skin_button icon=help label=HELP size=*:158x85,6:158x101,4:210x175,5:265x175,0:106x85,2:133x79,7:133x82,0p:120x80,7p:120x105,4p:240x170
image at=7296 count=4 gen=skin_button icon=power label=EXIT size=*:158x85,6:158x101,4:210x175,5:265x175,0:106x85,2:133x79,7:133x82,0p:120x80,7p:120x105,4p:240x170
image at=17840 gen=placeholder size=*:200x40,6:200x40,4:300x60,5:300x60
image at=4200 gen=placeholder size=*:48x40,6:48x40,4:64x60,5:80x60,0:32x28,2:40x30,7:40x30,3:48x27,0p:24x30,7p:24x30,4p:48x60
image at=4224 gen=placeholder size=*:48x40,6:48x40,4:64x60,5:80x60,0:32x28,2:40x30,7:40x30,3:48x27,0p:24x30,7p:24x30,4p:48x60
image at=4248 gen=placeholder size=*:48x40,6:48x40,4:64x60,5:80x60,0:32x28,2:40x30,7:40x30,3:48x27,0p:24x30,7p:24x30,4p:48x60
image at=4272 gen=placeholder size=*:48x40,6:48x40,4:64x60,5:80x60,0:32x28,2:40x30,7:40x30,3:48x27,0p:24x30,7p:24x30,4p:48x60
image at=4296 gen=placeholder size=*:48x40,6:48x40,4:64x60,5:80x60,0:32x28,2:40x30,7:40x30,3:48x27,0p:24x30,7p:24x30,4p:48x60
image at=4320 gen=placeholder size=*:48x40,6:48x40,4:64x60,5:80x60,0:32x28,2:40x30,7:40x30,3:48x27,0p:24x30,7p:24x30,4p:48x60
image at=4344 gen=placeholder size=*:48x40,6:48x40,4:64x60,5:80x60,0:32x28,2:40x30,7:40x30,3:48x27,0p:24x30,7p:24x30,4p:48x60
image at=4368 gen=placeholder size=*:48x40,6:48x40,4:64x60,5:80x60,0:32x28,2:40x30,7:40x30,3:48x27,0p:24x30,7p:24x30,4p:48x60
# The settings pages' rows, headings and marks that their placings chain.
# The rows of the GPS port and Bluetooth lists (normal, pressed, marked,
# unused, focused, marked pressed).
image at=10152 count=6 gen=list_rows size=*:100x22,6:100x30,4:150x44,5:150x44,0p:95x22,4p:150x32
image at=18336 gen=title_band tone=light size=*:300x30,6:300x30,4:400x44,5:400x44
image at=18360 count=4 gen=skin_button size=*:160x28,6:200x30,4:280x44,5:300x44,0:80x28,2:100x28,3:120x28,7:80x28,0p:80x28,7p:80x28,4p:230x44
image at=10296 gen=title_band tone=light label=MAP_STYLE size=*:200x30,6:200x30,4:300x44,5:300x44,0:80x30,7:80x30,0p:80x30,7p:80x30,4p:230x44
# The images the settings, help, search, address-book and history screens
# size their placings from on the wide tables (menu cells, headers, buttons,
# option rows, pictures): sizes that keep their elements on the screen.
image at=2432 count=4 gen=skin_button icon=book label=VENUE_LIST size=*:158x85,6:158x101,4:210x175,5:265x175,0:106x85,2:133x79,7:133x82,0p:120x80,7p:120x105,4p:240x170
image at=2624 count=4 gen=skin_button icon=route label=3D_ROUTE_1 size=*:158x85,6:158x101,4:210x175,5:265x175,0:106x85,2:133x79,7:133x82,0p:120x80,7p:120x105,4p:240x170
image at=2656 count=4 gen=skin_button icon=route label=3D_ROUTE_2 size=*:158x85,6:158x101,4:210x175,5:265x175,0:106x85,2:133x79,7:133x82,0p:120x80,7p:120x105,4p:240x170
image at=2688 count=4 gen=skin_button icon=route label=3D_ROUTE_3 size=*:158x85,6:158x101,4:210x175,5:265x175,0:106x85,2:133x79,7:133x82,0p:120x80,7p:120x105,4p:240x170
image at=2720 count=4 gen=skin_button icon=route label=3D_ROUTE_4 size=*:158x85,6:158x101,4:210x175,5:265x175,0:106x85,2:133x79,7:133x82,0p:120x80,7p:120x105,4p:240x170
image at=2752 count=4 gen=skin_button icon=book label=BEIJING size=*:158x85,6:158x101,4:210x175,5:265x175,0:106x85,2:133x79,7:133x82,0p:120x80,7p:120x105,4p:240x170
image at=2784 count=4 gen=skin_button icon=book label=SHANGHAI size=*:158x85,6:158x101,4:210x175,5:265x175,0:106x85,2:133x79,7:133x82,0p:120x80,7p:120x105,4p:240x170
image at=2816 count=4 gen=skin_button icon=book label=GUANGZHOU size=*:158x85,6:158x101,4:210x175,5:265x175,0:106x85,2:133x79,7:133x82,0p:120x80,7p:120x105,4p:240x170
# The fourth city button's other faces (entries 357 to 359) are the keyboard's 123 key.
image at=2848 gen=skin_button icon=book label=SHENZHEN size=*:158x85,6:158x101,4:210x175,5:265x175,0:106x85,2:133x79,7:133x82,0p:120x80,7p:120x105,4p:240x170
image at=3496 gen=placeholder size=*:48x27,6:48x27,4:64x54,5:80x54,0:32x28,2:40x30,7:40x30,3:48x27,0p:24x30,7p:24x30,4p:48x60
image at=3536 count=4 gen=skin_button icon=book label=LANDMARK_1 size=*:158x85,6:158x101,4:210x175,5:265x175,0:106x85,2:133x79,7:133x82,0p:120x80,7p:120x105,4p:240x170
image at=3568 count=4 gen=skin_button icon=book label=LANDMARK_2 size=*:158x85,6:158x101,4:210x175,5:265x175,0:106x85,2:133x79,7:133x82,0p:120x80,7p:120x105,4p:240x170
image at=3600 count=4 gen=skin_button icon=book label=LANDMARK_3 size=*:158x85,6:158x101,4:210x175,5:265x175,0:106x85,2:133x79,7:133x82,0p:120x80,7p:120x105,4p:240x170
image at=3632 count=4 gen=skin_button icon=book label=LANDMARK_4 size=*:158x85,6:158x101,4:210x175,5:265x175,0:106x85,2:133x79,7:133x82,0p:120x80,7p:120x105,4p:240x170
image at=3664 count=4 gen=skin_button icon=book label=LANDMARK_1 size=*:158x85,6:158x101,4:210x175,5:265x175,0:106x85,2:133x79,7:133x82,0p:120x80,7p:120x105,4p:240x170
image at=3696 count=4 gen=skin_button icon=book label=LANDMARK_2 size=*:158x85,6:158x101,4:210x175,5:265x175,0:106x85,2:133x79,7:133x82,0p:120x80,7p:120x105,4p:240x170
image at=3728 count=4 gen=skin_button icon=book label=LANDMARK_3 size=*:158x85,6:158x101,4:210x175,5:265x175,0:106x85,2:133x79,7:133x82,0p:120x80,7p:120x105,4p:240x170
image at=3760 count=4 gen=skin_button icon=book label=LANDMARK_4 size=*:158x85,6:158x101,4:210x175,5:265x175,0:106x85,2:133x79,7:133x82,0p:120x80,7p:120x105,4p:240x170
image at=3792 count=4 gen=skin_button icon=book label=LANDMARK_1 size=*:158x85,6:158x101,4:210x175,5:265x175,0:106x85,2:133x79,7:133x82,0p:120x80,7p:120x105,4p:240x170
image at=3824 count=4 gen=skin_button icon=book label=LANDMARK_2 size=*:158x85,6:158x101,4:210x175,5:265x175,0:106x85,2:133x79,7:133x82,0p:120x80,7p:120x105,4p:240x170
image at=3856 count=4 gen=skin_button icon=book label=LANDMARK_3 size=*:158x85,6:158x101,4:210x175,5:265x175,0:106x85,2:133x79,7:133x82,0p:120x80,7p:120x105,4p:240x170
image at=3888 count=4 gen=skin_button icon=book label=LANDMARK_1 size=*:158x85,6:158x101,4:210x175,5:265x175,0:106x85,2:133x79,7:133x82,0p:120x80,7p:120x105,4p:240x170
image at=3920 count=4 gen=skin_button icon=book label=LANDMARK_2 size=*:158x85,6:158x101,4:210x175,5:265x175,0:106x85,2:133x79,7:133x82,0p:120x80,7p:120x105,4p:240x170
image at=3952 count=4 gen=skin_button icon=book label=LANDMARK_3 size=*:158x85,6:158x101,4:210x175,5:265x175,0:106x85,2:133x79,7:133x82,0p:120x80,7p:120x105,4p:240x170
image at=3984 count=4 gen=skin_button icon=book label=LANDMARK_4 size=*:158x85,6:158x101,4:210x175,5:265x175,0:106x85,2:133x79,7:133x82,0p:120x80,7p:120x105,4p:240x170
image at=4104 gen=placeholder size=*:64x24,6:64x24,4:90x32,5:110x32,0:50x24,2:60x24,7:60x24,3:60x24,0p:50x24,7p:50x24
image at=4112 gen=placeholder size=*:60x30,6:60x30,4:90x45,5:100x50
image at=4144 gen=placeholder size=*:60x30,6:60x30,4:90x45,5:100x50
image at=6584 gen=placeholder size=*:60x30,6:60x30,4:90x45,5:100x50,0:60x28,2:60x30,7:60x30,3:60x27,0p:48x30,7p:48x30,4p:96x60
image at=6608 gen=placeholder size=*:60x30,6:60x30,4:90x45,5:100x50,0:60x28,2:60x30,7:60x30,3:60x27,0p:48x30,7p:48x30,4p:96x60
image at=7328 count=4 gen=skin_button icon=gear label=DISPLAY size=*:158x85,6:158x101,4:210x175,5:265x175,0:106x85,2:133x79,7:133x82,0p:120x80,7p:120x105,4p:240x170
image at=7360 count=4 gen=skin_button icon=bell label=SOUND size=*:158x85,6:158x101,4:210x175,5:265x175,0:106x85,2:133x79,7:133x82,0p:120x80,7p:120x105,4p:240x170
image at=7392 count=4 gen=skin_button icon=route label=ROUTE size=*:158x85,6:158x101,4:210x175,5:265x175,0:106x85,2:133x79,7:133x82,0p:120x80,7p:120x105,4p:240x170
image at=7424 count=4 gen=skin_button icon=track label=GPS size=*:158x85,6:158x101,4:210x175,5:265x175,0:106x85,2:133x79,7:133x82,0p:120x80,7p:120x105,4p:240x170
image at=7456 count=4 gen=skin_button icon=gear label=SKIN_STYLE size=*:158x85,6:158x101,4:210x175,5:265x175,0:106x85,2:133x79,7:133x82,0p:120x80,7p:120x105,4p:240x170
image at=7488 count=4 gen=skin_button label=NEXT_PAGE size=*:158x85,6:158x101,4:210x175,5:265x175,0:106x85,2:133x79,7:133x82,0p:120x80,7p:120x105,4p:240x170
image at=7520 count=4 gen=skin_button label=PREVIOUS_PAGE size=*:158x85,6:158x101,4:210x175,5:265x175,0:106x85,2:133x79,7:133x82,0p:120x80,7p:120x105,4p:240x170
image at=7552 count=4 gen=skin_button icon=bell label=SPEED_ALERT size=*:158x85,6:158x101,4:210x175,5:265x175,0:106x85,2:133x79,7:133x82,0p:120x80,7p:120x105,4p:240x170
image at=7584 count=4 gen=skin_button icon=book label=POI_DISPLAY size=*:158x85,6:158x101,4:210x175,5:265x175,0:106x85,2:133x79,7:133x82,0p:120x80,7p:120x105,4p:240x170
image at=7616 count=4 gen=skin_button icon=bell label=DIALECT size=*:158x85,6:158x101,4:210x175,5:265x175,0:106x85,2:133x79,7:133x82,0p:120x80,7p:120x105,4p:240x170
image at=7648 count=4 gen=skin_button icon=book label=SEARCH size=*:158x85,6:158x101,4:210x175,5:265x175,0:106x85,2:133x79,7:133x82,0p:120x80,7p:120x105,4p:240x170
image at=7680 count=4 gen=skin_button icon=power label=FACTORY_RESET size=*:158x85,6:158x101,4:210x175,5:265x175,0:106x85,2:133x79,7:133x82,0p:120x80,7p:120x105,4p:240x170
image at=7728 count=4 gen=skin_button icon=gear label=ORIENTATION size=*:158x85,6:158x101,4:210x175,5:265x175,0:106x85,2:133x79,7:133x82,0p:120x80,7p:120x105,4p:240x170
image at=7760 count=4 gen=skin_button icon=gear label=CALIBRATE size=*:158x85,6:158x101,4:210x175,5:265x175,0:106x85,2:133x79,7:133x82,0p:120x80,7p:120x105,4p:240x170
image at=7792 count=4 gen=skin_button icon=track label=HISTORY size=*:158x85,6:158x101,4:210x175,5:265x175,0:106x85,2:133x79,7:133x82,0p:120x80,7p:120x105,4p:240x170
image at=7824 count=4 gen=skin_button icon=route label=PICK_ON_MAP size=*:158x85,6:158x101,4:210x175,5:265x175,0:106x85,2:133x79,7:133x82,0p:120x80,7p:120x105,4p:240x170
image at=7856 count=4 gen=skin_button icon=book label=ADDRESS_BOOK size=*:158x85,6:158x101,4:210x175,5:265x175,0:106x85,2:133x79,7:133x82,0p:120x80,7p:120x105,4p:240x170
image at=7888 count=4 gen=skin_button icon=book label=CATEGORIES size=*:158x85,6:158x101,4:210x175,5:265x175,0:106x85,2:133x79,7:133x82,0p:120x80,7p:120x105,4p:240x170
image at=7920 count=4 gen=skin_button icon=route label=DISTRICTS size=*:158x85,6:158x101,4:210x175,5:265x175,0:106x85,2:133x79,7:133x82,0p:120x80,7p:120x105,4p:240x170
image at=7952 count=4 gen=skin_button icon=book label=NAME_SEARCH size=*:158x85,6:158x101,4:210x175,5:265x175,0:106x85,2:133x79,7:133x82,0p:120x80,7p:120x105,4p:240x170
image at=7984 count=4 gen=skin_button icon=route label=SERVICE_AREA size=*:158x85,6:158x101,4:210x175,5:265x175,0:106x85,2:133x79,7:133x82,0p:120x80,7p:120x105,4p:240x170
image at=8016 count=4 gen=skin_button icon=route label=AIRPORT size=*:158x85,6:158x101,4:210x175,5:265x175,0:106x85,2:133x79,7:133x82,0p:120x80,7p:120x105,4p:240x170
image at=8048 count=4 gen=skin_button icon=book label=RESTAURANT size=*:158x85,6:158x101,4:210x175,5:265x175,0:106x85,2:133x79,7:133x82,0p:120x80,7p:120x105,4p:240x170
image at=8080 count=4 gen=skin_button icon=bell label=TOILETS size=*:158x85,6:158x101,4:210x175,5:265x175,0:106x85,2:133x79,7:133x82,0p:120x80,7p:120x105,4p:240x170
image at=8112 count=4 gen=skin_button icon=route label=FUEL size=*:158x85,6:158x101,4:210x175,5:265x175,0:106x85,2:133x79,7:133x82,0p:120x80,7p:120x105,4p:240x170
image at=8144 count=4 gen=skin_button icon=book label=SHOPPING size=*:158x85,6:158x101,4:210x175,5:265x175,0:106x85,2:133x79,7:133x82,0p:120x80,7p:120x105,4p:240x170
image at=8176 count=4 gen=skin_button icon=book label=GOVERNMENT size=*:158x85,6:158x101,4:210x175,5:265x175,0:106x85,2:133x79,7:133x82,0p:120x80,7p:120x105,4p:240x170
image at=8208 count=4 gen=skin_button icon=gear label=CAR_REPAIR size=*:158x85,6:158x101,4:210x175,5:265x175,0:106x85,2:133x79,7:133x82,0p:120x80,7p:120x105,4p:240x170
image at=8240 count=4 gen=skin_button icon=bell label=PHARMACY size=*:158x85,6:158x101,4:210x175,5:265x175,0:106x85,2:133x79,7:133x82,0p:120x80,7p:120x105,4p:240x170
image at=8272 count=4 gen=skin_button icon=book label=ALL_NEARBY size=*:158x85,6:158x101,4:210x175,5:265x175,0:106x85,2:133x79,7:133x82,0p:120x80,7p:120x105,4p:240x170
image at=8304 count=4 gen=skin_button label=SHOW size=*:60x30,6:60x30,4:90x50,5:100x50
image at=8336 count=4 gen=skin_button label=DELETE size=*:60x30,6:60x30,4:90x45,5:100x50
image at=8368 count=4 gen=skin_button label=RENAME size=*:60x30,6:60x30,4:90x45,5:100x50
image at=8400 count=4 gen=skin_button label=IMPORT size=*:60x30,6:60x30,4:90x45,5:100x50,0:50x30,0p:50x30,7p:50x30
image at=8432 count=4 gen=skin_button label=EXPORT size=*:60x30,6:60x30,4:90x45,5:100x50,0:50x30,0p:50x30,7p:50x30
image at=8576 count=4 gen=skin_button label=USE size=*:60x30,6:60x30,4:90x45,5:100x50
image at=8608 count=4 gen=skin_button label=START size=*:80x30,6:80x34,4:110x50,5:140x50
image at=8640 count=4 gen=skin_button label=VIA size=*:80x30,6:80x34,4:110x50,5:140x50
image at=8672 count=4 gen=skin_button label=AVOID size=*:80x30,6:80x34,4:110x50,5:140x50
image at=8704 count=4 gen=skin_button label=DESTINATION size=*:80x30,6:80x34,4:110x50,5:140x50
image at=8736 count=4 gen=skin_button label=SAVE_TRIP size=*:60x30,6:60x30,4:90x45,5:100x50
image at=8768 count=4 gen=skin_button label=TRIPS size=*:60x30,6:60x30,4:90x45,5:100x50
image at=8800 count=4 gen=skin_button label=DELETE size=*:60x30,6:60x30,4:90x45,5:100x50
image at=8832 count=4 gen=skin_button label=CALCULATE size=*:60x30,6:60x30,4:90x45,5:100x50
image at=8864 count=4 gen=skin_button label=ADD size=*:60x30,6:60x30,4:90x45,5:100x50
image at=8896 count=4 gen=skin_button label=EDIT size=*:60x30,6:60x30,4:90x45,5:100x50,0:50x30,0p:50x30,7p:50x30
image at=8928 count=4 gen=skin_button label=OPEN size=*:60x30,6:60x30,4:90x45,5:100x50
image at=9008 count=4 gen=skin_button label=OK size=*:60x30,6:60x30,4:90x45,5:100x50
image at=9040 gen=placeholder size=*:60x30,6:60x30,4:90x45,5:100x50
image at=9072 count=4 gen=skin_button label=ALL size=*:60x30,6:60x30,4:90x45,5:100x50
image at=9104 count=4 gen=skin_button label=NONE size=*:60x30,6:60x30,4:90x45,5:100x50
image at=9136 count=4 gen=skin_button label=ON_MAP size=*:60x30,6:60x30,4:90x45,5:100x50,0:50x30,0p:50x30,7p:50x30
image at=9216 count=4 gen=skin_button label=VOICE_ALERT size=*:200x24,6:200x24,4:280x32,5:350x32
image at=9248 count=4 gen=skin_button label=100_M size=*:200x24,6:200x24,4:280x32,5:350x32,0:150x24,2:190x24,7:190x24
image at=9280 count=4 gen=skin_button label=200_M size=*:200x24,6:200x24,4:280x32,5:350x32,0:150x24,2:190x24,7:190x24
image at=9312 count=4 gen=skin_button label=300_M size=*:200x24,6:200x24,4:280x32,5:350x32,0:150x24,2:190x24,7:190x24
image at=9344 count=4 gen=skin_button label=500_M size=*:200x24,6:200x24,4:280x32,5:350x32,0:150x24,2:190x24,7:190x24
image at=9376 gen=title_band tone=light label=NAME size=*:80x24,6:80x24,4:110x32,5:140x32
image at=9384 gen=title_band tone=light label=SOUND size=*:80x24,6:80x24,4:110x32,5:140x32
image at=9392 gen=title_band tone=light label=VOICE_TEXT size=*:80x24,6:80x24,4:110x32,5:140x32
image at=9400 gen=key_panel tone=light size=*:400x90,6:400x100,4:560x150,5:700x150,0:320x88,2:400x78,7:400x82,0p:240x110,7p:240x140,4p:480x200
image at=9408 count=4 gen=skin_button label=OK size=*:60x30,6:60x30,4:90x45,5:100x50,0:53x30,0p:52x30,7p:52x30
image at=9440 count=4 gen=skin_button label=CANCEL size=*:60x30,6:60x30,4:90x45,5:100x50,0:53x30,0p:52x30,7p:52x30
image at=9472 count=4 gen=skin_button label=DIALECT_1 size=*:200x24,6:200x24,4:280x32,5:350x32
image at=9504 count=4 gen=skin_button label=DIALECT_2 size=*:200x24,6:200x24,4:280x32,5:350x32
image at=9536 count=4 gen=skin_button label=DIALECT_3 size=*:200x24,6:200x24,4:280x32,5:350x32
image at=9568 count=4 gen=skin_button label=DIALECT_4 size=*:200x24,6:200x24,4:280x32,5:350x32
image at=9600 count=4 gen=skin_button label=PREV size=*:60x30,6:60x30,4:90x45,5:100x50,0:70x30,0p:66x30,7p:66x30
image at=9632 count=4 gen=skin_button label=NEXT size=*:60x30,6:60x30,4:90x45,5:100x50,0:70x30,0p:66x30,7p:66x30
image at=9664 count=4 gen=skin_button label=BY_CLOCK size=*:200x24,6:200x24,4:280x32,5:350x32
image at=9696 count=4 gen=skin_button label=DAY_COLOURS size=*:200x24,6:200x24,4:280x32,5:350x32
image at=9728 count=4 gen=skin_button label=NIGHT_COLOURS size=*:200x24,6:200x24,4:280x32,5:350x32
image at=9760 count=4 gen=skin_button label=- size=*:24x24,6:24x24,4:32x32,5:32x32
image at=9792 count=4 gen=skin_button label=+ size=*:24x24,6:24x24,4:32x32,5:32x32
image at=9824 gen=name_band tone=light size=*:80x24,6:80x24,4:110x32,5:140x32,0p:74x24,7p:74x24
image at=9832 gen=name_band tone=grey size=*:80x24,6:80x24,4:110x32,5:140x32,0p:74x24,7p:74x24
image at=9840 count=4 gen=skin_button mark=option label=NEXT_MANEUVERS size=*:200x24,6:200x24,4:280x32,5:350x32
image at=9872 count=4 gen=skin_button label=ROAD_NAMES size=*:200x24,6:200x24,4:280x32,5:350x32
image at=9904 count=4 gen=skin_button label=DISTRICT_NAMES size=*:200x24,6:200x24,4:280x32,5:350x32
image at=9936 gen=placeholder size=*:200x24,6:200x24,4:280x32,5:350x32
image at=9968 gen=placeholder size=*:200x24,6:200x24,4:280x32,5:350x32
image at=10000 count=4 gen=skin_button label=MUTE size=*:200x24,6:200x24,4:280x32,5:350x32
image at=10040 count=3 gen=skin_button label=| size=*:24x24,6:24x24,4:32x32,5:32x32
image at=10064 gen=name_band tone=light size=*:80x24,6:80x24,4:110x32,5:140x32
image at=10080 count=4 gen=skin_button label=AHEAD_ALERT size=*:200x24,6:200x24,4:280x32,5:350x32
image at=10112 gen=title_band tone=light label=FACILITY_ANNOUNCEMENTS size=*:200x24,6:200x24,4:280x32,5:350x32
image at=10120 count=4 gen=skin_button label=GPS_VOICE size=*:200x24,6:200x24,4:280x32,5:350x32
# The GPS port scan and the Bluetooth search again.
image at=10200 count=4 gen=skin_button label=SEARCH size=*:60x30,6:60x30,4:90x45,5:100x50,0:53x30,0p:52x30,7p:52x30
image at=10232 count=4 gen=skin_button label=EDIT size=*:60x30,6:60x30,4:90x45,5:100x50,0:53x30,0p:52x30,7p:52x30
image at=10264 gen=title_band tone=light label=SKIN size=*:200x30,6:200x30,4:300x44,5:300x44,0p:150x30,7:200x30,7p:150x30,4p:230x44
image at=10328 count=4 gen=skin_button label=ALL_ALERTS size=*:200x24,6:200x24,4:280x32,5:350x32
image at=10360 count=4 gen=skin_button label=FAST size=*:200x24,6:200x24,4:280x32,5:350x32,0:130x24,2:170x24,7:170x24,0p:110x24,7p:110x24,4p:200x32
image at=10392 gen=skin_button label=MAIN size=*:200x24,6:200x24,4:280x32,5:350x32,0:130x24,2:170x24,7:170x24,0p:110x24,7p:110x24,4p:200x32
image at=10424 count=4 gen=skin_button label=OTHER size=*:200x24,6:200x24,4:280x32,5:350x32,0:130x24,2:170x24,7:170x24,0p:110x24,7p:110x24,4p:200x32
image at=10456 count=4 gen=skin_button label=ON_MAP size=*:60x30,6:60x30,4:90x45,5:100x50
image at=10752 count=4 gen=skin_button mark=option label=SEARCH_CITY_FOLLOWS_CAR size=*:200x24,6:200x24,4:280x32,5:350x32
image at=10784 count=4 gen=skin_button mark=option label=DEMO_REPEAT size=*:200x24,6:200x24,4:280x32,5:350x32
image at=10816 count=4 gen=skin_button mark=option label=NAME_SEARCH_HINT size=*:200x24,6:200x24,4:280x32,5:350x32
image at=10848 count=4 gen=skin_button mark=option label=JUNCTION_PHOTO size=*:200x24,6:200x24,4:280x32,5:350x32
image at=10880 count=4 gen=skin_button mark=option label=NO_JUNCTION_PHOTO size=*:200x24,6:200x24,4:280x32,5:350x32
image at=10912 count=4 gen=skin_button label=HOME size=*:380x36,6:380x40,4:500x60,5:600x60,0:250x38,2:316x36,7:316x36,0p:230x40,7p:230x44,4p:420x60
image at=10944 count=4 gen=skin_button label=OFFICE size=*:380x36,6:380x40,4:500x60,5:600x60,0:250x38,2:316x36,7:316x36,0p:230x40,7p:230x44,4p:420x60
image at=10976 count=4 gen=skin_button label= size=*:380x36,6:380x40,4:500x60,5:600x60,0:250x38,2:316x36,7:316x36,0p:230x40,7p:230x44,4p:420x60
image at=11008 count=4 gen=skin_button label=HOME size=*:108x24,6:108x24,4:145x32,5:180x32,0:78x24,2:80x24,3:80x24,7:80x38,0p:78x36,7p:78x40,4p:150x60
image at=11040 count=4 gen=skin_button label=OFFICE size=*:108x24,6:108x24,4:145x32,5:180x32,0:78x24,2:80x24,3:80x24,7:80x38,0p:78x36,7p:78x40,4p:150x60
image at=11072 count=4 gen=skin_button label= size=*:108x24,6:108x24,4:145x32,5:180x32,0:78x24,2:80x24,3:80x24,7:80x38,0p:78x36,7p:78x40,4p:150x60
image at=11104 count=4 gen=skin_button label= size=*:108x24,6:108x24,4:145x32,5:180x32,0:78x24,2:80x24,3:80x24,7:80x38,0p:78x36,7p:78x40,4p:150x60
image at=11136 gen=placeholder size=*:300x180,6:300x200,4:420x320,5:480x320,0:210x140,2:300x160,7:290x165,0p:200x150,7p:200x140
image at=11232 count=4 gen=skin_button mark=option label=AUTO_ZOOM size=*:200x24,6:200x24,4:280x32,5:350x32
image at=11264 gen=key_panel tone=light size=*:80x24,6:80x24,4:110x32,5:140x32
# The settings pages' own images (hmi/screens/settings/settings_images.h).
# The traffic settings 503 and the update interval 504: title bands, the
# panel, the switch labels, the zone and time boxes, the interval labels.
image at=5008 gen=title_band label=TRAFFIC size=*:480x40,6:480x40,4:640x65,5:800x65,0:320x40,2:400x40,7:400x40,0p:240x40,7p:240x40,4p:480x65
image at=5016 gen=title_band label=TRAFFIC_UPDATE size=*:480x40,6:480x40,4:640x65,5:800x65,0:320x40,2:400x40,7:400x40,0p:240x40,7p:240x40,4p:480x65
image at=5024 gen=key_panel size=*:480x170,6:480x202,4:640x350,5:800x350,0p:240x252,7p:240x337,4p:480x510,0:320x170,2:400x159,7:400x165
image at=16976 count=4 gen=skin_button label=INTERVAL size=*:84x25,6:84x28,4:112x50,5:140x50,0:56x25,0p:42x33,2:70x24,7:70x25,7p:42x41,4p:84x66
image at=12440 count=4 gen=skin_button label=ON size=*:210x24,6:210x24,4:280x32,5:350x32,0:140x24,0p:105x24,2:175x24,7:175x24,7p:105x26,4p:210x42
image at=12472 count=4 gen=skin_button label=OFF size=*:210x24,6:210x24,4:280x32,5:350x32,0:140x24,0p:105x24,2:175x24,7:175x24,7p:105x26,4p:210x42
image at=12504 count=4 gen=skin_button label=REFRESH size=*:108x25,6:108x28,4:144x50,5:180x50,0:72x25,0p:54x33,2:90x24,7:90x25,7p:54x41,4p:108x66
image at=12536 count=4 gen=skin_button label=PREV size=*:51x25,6:51x28,4:68x50,5:86x50,0:34x25,0p:25x33,2:43x24,7:43x25,7p:25x41,4p:51x66
image at=12568 count=4 gen=skin_button label=NEXT size=*:51x25,6:51x28,4:68x50,5:86x50,0:34x25,0p:25x33,2:43x24,7:43x25,7p:25x41,4p:51x66
image at=12312 gen=key_panel tone=light size=*:276x25,6:276x28,4:368x50,5:460x50,0:184x25,0p:138x33,2:230x24,7:230x25,7p:138x41,4p:276x66
image at=12320 gen=key_panel tone=light size=*:264x25,6:264x28,4:352x50,5:440x50,0:176x25,0p:132x33,2:220x24,7:220x25,7p:132x41,4p:264x66
image at=4880 count=4 gen=skin_button label=5_MIN size=*:150x24,6:150x24,4:200x32,5:250x32,0:100x24,0p:75x24,2:125x24,7:125x24,7p:75x26,4p:150x42
image at=4912 count=4 gen=skin_button label=10_MIN size=*:150x24,6:150x24,4:200x32,5:250x32,0:100x24,0p:75x24,2:125x24,7:125x24,7p:75x26,4p:150x42
image at=4944 count=4 gen=skin_button label=15_MIN size=*:150x24,6:150x24,4:200x32,5:250x32,0:100x24,0p:75x24,2:125x24,7:125x24,7p:75x26,4p:150x42
image at=4976 count=4 gen=skin_button label=IN_ROUTES size=*:210x24,6:210x24,4:280x32,5:350x32,0:140x24,0p:105x24,2:175x24,7:175x24,7p:105x26,4p:210x42
image at=17752 gen=title_band label=DISPLAY_SETTINGS size=*:480x40,6:480x40,4:640x65,5:800x65,0:320x40,2:400x40,7:400x40,0p:240x40,7p:240x40,4p:480x65
image at=2512 count=4 gen=skin_button label=TRANSITIONS size=*:200x24,6:200x24,4:280x32,5:350x32
image at=11272 gen=key_panel size=*:80x24,6:80x24,4:110x32,5:140x32
image at=12048 gen=placeholder size=*:60x30,6:60x30,4:90x45,5:100x50
image at=12432 gen=placeholder size=*:60x30,6:60x30,4:90x45,5:100x50
image at=12600 gen=placeholder size=*:60x30,6:60x30,4:90x45,5:100x50,3:60x27
# The name search's other-searches button, its title bar and the box
# behind the typed query.  The other-searches and the search-city buttons
# (12768) are each half the display wide, as the tables place the city
# button after a half-wide edit box, and share one row on the name search;
# the city label of up to 9 characters fits.
image at=12736 count=4 gen=skin_button label=MORE size=*:240x30,6:240x30,4:320x40,5:400x40,0:160x30,2:200x30,7:200x30,3:240x30,0p:120x30,7p:120x30,4p:240x54
image at=1448 gen=title_band size=*:480x40,6:480x40,4:640x65,5:800x65,0:320x40,2:400x40,7:400x40,0p:240x40,7p:240x40,4p:480x65
image at=1456 gen=name_band tone=light size=*:240x25,6:240x25,4:320x50,5:400x50,0:160x24,2:200x24,7:200x40,3:240x25,0p:120x24,7p:120x24,4p:240x40
image at=14576 count=4 gen=skin_button label=- size=*:24x24,6:24x24,4:32x32,5:32x32
image at=14608 count=4 gen=skin_button label=+ size=*:24x24,6:24x24,4:32x32,5:32x32
image at=14640 count=4 gen=skin_button mark=option label=1_KM size=*:200x24,6:200x24,4:280x32,5:350x32,0:150x24,2:190x24,7:190x24
image at=14672 count=4 gen=skin_button mark=option label=2_KM size=*:200x24,6:200x24,4:280x32,5:350x32,0:150x24,2:190x24,7:190x24
image at=14704 count=4 gen=skin_button mark=option label=5_KM size=*:200x24,6:200x24,4:280x32,5:350x32,0:150x24,2:190x24,7:190x24
image at=14736 count=4 gen=skin_button mark=option label=10_KM size=*:200x24,6:200x24,4:280x32,5:350x32,0:150x24,2:190x24,7:190x24
image at=14768 count=4 gen=skin_button mark=option label=20_KM size=*:200x24,6:200x24,4:280x32,5:350x32,0:150x24,2:190x24,7:190x24
image at=14800 count=4 gen=skin_button mark=option label=ASK_ROUTE_MODE size=*:200x24,6:200x24,4:280x32,5:350x32
image at=14832 count=4 gen=skin_button size=*:80x30,6:80x30,4:120x45,5:130x50
image at=14960 count=4 gen=skin_button label=OK size=*:60x30,6:60x30,4:90x45,5:100x50
image at=15120 count=4 gen=skin_button label=ACCEPT size=*:60x30,6:60x30,4:90x45,5:100x50,0:53x30,0p:52x30,7p:52x30
image at=15152 count=4 gen=skin_button label=DECLINE size=*:60x30,6:60x30,4:90x45,5:100x50,0:53x30,0p:52x30,7p:52x30
image at=15456 count=4 gen=skin_button label=SAVE size=*:60x30,6:60x30,4:90x45,5:100x50,0:50x30,0p:50x30,7p:50x30
image at=15488 count=4 gen=skin_button label=CAMERAS size=*:200x24,6:200x24,4:280x32,5:350x32
image at=15520 count=4 gen=skin_button label=DELETE size=*:60x30,6:60x30,4:90x45,5:100x50,0:50x30,0p:50x30,7p:50x30
image at=15552 gen=skin_button label=CLEAR size=*:60x30,6:60x30,4:90x45,5:100x50,0:50x30,0p:50x30,7p:50x30
# The district level buttons (up one level; take this district, whose
# focused and disabled faces are ours, the slots after it being taken).
image at=15632 count=4 gen=skin_button label=UP size=*:120x30,6:120x30,4:160x40,5:200x40,0:80x30,2:100x30,3:120x30,7:100x30,0p:60x30,7p:60x30,4p:120x54
image at=15664 gen=skin_button label=CHOOSE size=*:120x30,6:120x30,4:160x40,5:200x40,0:80x30,2:100x30,3:120x30,7:100x30,0p:60x30,7p:60x30,4p:120x54
image at=2416 gen=skin_button state=1 label=CHOOSE size=*:120x30,6:120x30,4:160x40,5:200x40,0:80x30,2:100x30,3:120x30,7:100x30,0p:60x30,7p:60x30,4p:120x54
image at=2424 gen=skin_button state=3 label=CHOOSE size=*:120x30,6:120x30,4:160x40,5:200x40,0:80x30,2:100x30,3:120x30,7:100x30,0p:60x30,7p:60x30,4p:120x54
image at=16056 gen=notice high=yes icon=help label=TYPE_A_NAME_OR_ITS_INITIALS size=*:300x150,6:300x170,4:400x300,5:500x300,0:200x150,0p:192x160,7p:200x150
image at=16080 count=3 gen=skin_button label=HINT_ON size=*:60x30,6:60x30,4:90x45,5:100x50
image at=16104 count=3 gen=skin_button label=HINT_OFF size=*:60x30,6:60x30,4:90x45,5:100x50
# The GPS status screen's sky plot, as large as the display, the plot where
# each layout places it.
image at=16128 gen=sky_plot plots=480x240:127:106:57,480x272:127:106:57,640x480:169:213:76,800x480:211:213:95,320x240:85:109:51,400x234:103:102:55,480x234:127:106:57,400x240:103:103:55,240x320:117:106:51,240x400:125:141:55,480x640:243:205:112 size=*:480x240,6:480x272,4:640x480,5:800x480,0:320x240,2:400x234,3:480x234,7:400x240,0p:240x320,7p:240x400,4p:480x640
image at=16136 gen=key_panel tone=light size=*:200x24,6:200x24,4:300x32,5:360x32,0p:150x24,7p:150x24
image at=16184 count=4 gen=skin_button label=KIND_2 size=*:200x24,6:200x24,4:280x32,5:350x32
image at=16216 count=4 gen=skin_button label=KIND_1 size=*:200x24,6:200x24,4:280x32,5:350x32
image at=16248 count=4 gen=skin_button label=KIND_0 size=*:200x24,6:200x24,4:280x32,5:350x32
image at=16312 count=4 gen=skin_button mark=option label=ROUTE_OVERVIEW size=*:200x24,6:200x24,4:280x32,5:350x32
image at=16352 count=4 gen=skin_button icon=route label=NAVIGATION size=*:158x85,6:158x101,4:210x175,5:265x175,0:106x85,2:133x79,7:133x82,0p:120x80,7p:120x105,4p:240x170
image at=16384 count=4 gen=skin_button icon=help label=GUIDE size=*:158x85,6:158x101,4:210x175,5:265x175,0:106x85,2:133x79,7:133x82,0p:120x80,7p:120x105,4p:240x170
image at=16512 count=4 gen=skin_button icon=bell label=VOICE_ALERT size=*:158x85,6:158x101,4:210x175,5:265x175,0:106x85,2:133x79,7:133x82,0p:120x80,7p:120x105,4p:240x170
image at=16544 count=4 gen=skin_button mark=option label=FULL_MAP_REDRAW size=*:200x24,6:200x24,4:280x32,5:350x32
image at=16648 count=4 gen=skin_button label=RECOMMENDED size=*:200x24,6:200x24,4:280x32,5:350x32
image at=16680 count=4 gen=skin_button label=SHORTEST size=*:200x24,6:200x24,4:280x32,5:350x32
image at=16712 count=4 gen=skin_button label=MOTORWAYS_FIRST size=*:200x24,6:200x24,4:280x32,5:350x32
image at=16744 count=4 gen=skin_button label=FEWEST_TOLLS size=*:200x24,6:200x24,4:280x32,5:350x32
image at=16872 count=3 gen=skin_button label=BACK size=*:60x30,6:60x30,4:90x45,5:100x50
image at=16912 count=4 gen=skin_button icon=route label=BROWSE_GUIDE size=*:158x85,6:158x101,4:210x175,5:265x175,0:106x85,2:133x79,7:133x82,0p:120x80,7p:120x105,4p:240x170
image at=16944 count=4 gen=skin_button icon=route label=NAVIGATION_GUIDE size=*:158x85,6:158x101,4:210x175,5:265x175,0:106x85,2:133x79,7:133x82,0p:120x80,7p:120x105,4p:240x170
image at=17488 count=4 gen=skin_button icon=gear label=FUNCTION_GUIDE size=*:158x85,6:158x101,4:210x175,5:265x175,0:106x85,2:133x79,7:133x82,0p:120x80,7p:120x105,4p:240x170
image at=17520 count=4 gen=skin_button icon=book label=COMMON_GUIDE size=*:158x85,6:158x101,4:210x175,5:265x175,0:106x85,2:133x79,7:133x82,0p:120x80,7p:120x105,4p:240x170
image at=17672 gen=placeholder size=*:480x40,6:480x40,4:640x65,5:800x65
image at=17728 gen=title_band label=ADDRESS_BOOK_ALERT size=*:480x40,6:480x40,4:640x65,5:800x65,0:320x40,2:400x40,7:400x40,0p:240x40,7p:240x40,4p:480x65
image at=17736 gen=title_band label=SPEED_ALERTS size=*:480x40,6:480x40,4:640x65,5:800x65,0:320x40,2:400x40,7:400x40,0p:240x40,7p:240x40,4p:480x65
image at=17744 gen=title_band label=SETTINGS size=*:480x40,6:480x40,4:640x65,5:800x65,0:320x40,2:400x40,7:400x40,0p:240x40,7p:240x40,4p:480x65
image at=17760 gen=title_band label=SOUND_SETTINGS size=*:480x40,6:480x40,4:640x65,5:800x65,0:320x40,2:400x40,7:400x40,0p:240x40,7p:240x40,4p:480x65
image at=17768 gen=title_band label=ROUTE_SETTINGS size=*:480x40,6:480x40,4:640x65,5:800x65,0:320x40,2:400x40,7:400x40,0p:240x40,7p:240x40,4p:480x65
image at=17776 gen=title_band label=POI_DISPLAY size=*:480x40,6:480x40,4:640x65,5:800x65,0:320x40,2:400x40,7:400x40,0p:240x40,7p:240x40,4p:480x65
# The GPS screens' title bands: status, serial port, Bluetooth search.
image at=17784 gen=title_band label=GPS_STATUS size=*:480x40,6:480x40,4:640x65,5:800x65,0:320x40,2:400x40,7:400x40,0p:240x40,7p:240x40,4p:480x65
image at=17792 gen=title_band label=GPS_PORT size=*:480x40,6:480x40,4:640x65,5:800x65,0:320x40,2:400x40,7:400x40,0p:240x40,7p:240x40,4p:480x65
image at=17800 gen=title_band label=BLUETOOTH size=*:480x40,6:480x40,4:640x65,5:800x65,0:320x40,2:400x40,7:400x40,0p:240x40,7p:240x40,4p:480x65
# The trip planning 770400, the saved trips 770401 and the trip import
# 770402 (hmi/screens/trips/trips_images.h); the trip export's band is 17872.
image at=18048 gen=title_band clear=1.6 label=TRIP_PLANNING size=*:480x40,6:480x40,4:640x65,5:800x65,0:320x40,2:400x40,7:400x40,0p:240x40,7p:240x40,4p:480x65
image at=18056 gen=title_band clear=1.6 label=SAVED_TRIPS size=*:480x40,6:480x40,4:640x65,5:800x65,0:320x40,2:400x40,7:400x40,0p:240x40,7p:240x40,4p:480x65
image at=18064 gen=title_band clear=1.6 label=TRIP_IMPORT size=*:480x40,6:480x40,4:640x65,5:800x65,0:320x40,2:400x40,7:400x40,0p:240x40,7p:240x40,4p:480x65
# The track list 770602, the track export 770603 and the track import 770621.
image at=17808 gen=title_band label=TRACKS size=*:480x40,6:480x40,4:640x65,5:800x65,0:320x40,2:400x40,7:400x40,0p:240x40,7p:240x40,4p:480x65
image at=17824 gen=title_band label=TRACK_EXPORT size=*:480x40,6:480x40,4:640x65,5:800x65,0:320x40,2:400x40,7:400x40,0p:240x40,7p:240x40,4p:480x65
image at=17832 gen=title_band label=TRACK_IMPORT size=*:480x40,6:480x40,4:640x65,5:800x65,0:320x40,2:400x40,7:400x40,0p:240x40,7p:240x40,4p:480x65
image at=17816 gen=title_band label=SEARCH_MENU size=*:480x40,6:480x40,4:640x65,5:800x65
# The search menu's frequent places and road entries, and its venues entry
# (normal and focused) when the venue data is present.
image at=2336 count=4 gen=skin_button icon=book label=FREQUENT_PLACES size=*:158x85,6:158x101,4:210x175,5:265x175,0:106x85,2:133x79,7:133x82,0p:120x80,7p:120x105,4p:240x170
image at=2368 count=4 gen=skin_button icon=route label=ROAD_CROSSING size=*:158x85,6:158x101,4:210x175,5:265x175,0:106x85,2:133x79,7:133x82,0p:120x80,7p:120x105,4p:240x170
image at=2400 gen=skin_button icon=book label=VENUES size=*:158x85,6:158x101,4:210x175,5:265x175,0:106x85,2:133x79,7:133x82,0p:120x80,7p:120x105,4p:240x170
image at=2408 gen=skin_button state=1 icon=book label=VENUES size=*:158x85,6:158x101,4:210x175,5:265x175,0:106x85,2:133x79,7:133x82,0p:120x80,7p:120x105,4p:240x170
image at=17856 gen=title_band label=ADDRESS_BOOK size=*:480x40,6:480x40,4:640x65,5:800x65,0:320x40,2:400x40,7:400x40,0p:240x40,7p:240x40,4p:480x65
# The destination history, the address-book import, the frequent places,
# their editor and the destination list: title bands; the history's export
# key (hmi/screens/places/places_images.h).
image at=4544 gen=title_band label=DESTINATION_HISTORY size=*:480x40,6:480x40,4:640x65,5:800x65,0:320x40,2:400x40,7:400x40,0p:240x40,7p:240x40,4p:480x65
image at=4552 gen=title_band label=IMPORT_ADDRESSES size=*:480x40,6:480x40,4:640x65,5:800x65,0:320x40,2:400x40,7:400x40,0p:240x40,7p:240x40,4p:480x65
image at=4560 gen=title_band label=FREQUENT_PLACES size=*:480x40,6:480x40,4:640x65,5:800x65,0:320x40,2:400x40,7:400x40,0p:240x40,7p:240x40,4p:480x65
image at=4568 gen=title_band label=EDIT_FREQUENT_PLACES size=*:480x40,6:480x40,4:640x65,5:800x65,0:320x40,2:400x40,7:400x40,0p:240x40,7p:240x40,4p:480x65
image at=4576 gen=title_band label=ADDRESS_BOOK_DESTINATIONS size=*:480x40,6:480x40,4:640x65,5:800x65,0:320x40,2:400x40,7:400x40,0p:240x40,7p:240x40,4p:480x65
image at=4424 count=4 gen=skin_button label=EXPORT size=*:60x30,6:60x30,4:90x45,5:100x50,0:50x30,0p:50x30,7p:50x30
# The address-book screens' titles (hmi/screens/places/places_images.h).
image at=5360 gen=title_band label=EDIT_POINT size=*:480x40,6:480x40,4:640x65,5:800x65,0:320x40,2:400x40,7:400x40,0p:240x40,7p:240x40,4p:480x65
image at=5368 gen=title_band label=SOUND size=*:480x40,6:480x40,4:640x65,5:800x65,0:320x40,2:400x40,7:400x40,0p:240x40,7p:240x40,4p:480x65
image at=5376 gen=title_band label=ADDRESS_GROUPS size=*:480x40,6:480x40,4:640x65,5:800x65,0:320x40,2:400x40,7:400x40,0p:240x40,7p:240x40,4p:480x65
image at=5384 gen=title_band label=CHOOSE_GROUP size=*:480x40,6:480x40,4:640x65,5:800x65,0:320x40,2:400x40,7:400x40,0p:240x40,7p:240x40,4p:480x65
image at=17872 gen=title_band clear=1.6 label=TRIP_EXPORT size=*:480x40,6:480x40,4:640x65,5:800x65,0:320x40,2:400x40,7:400x40,0p:240x40,7p:240x40,4p:480x65
image at=17952 gen=title_band label=PROMPT_DIALECT size=*:480x40,6:480x40,4:640x65,5:800x65,0:320x40,2:400x40,7:400x40,0p:240x40,7p:240x40,4p:480x65
image at=17880 gen=title_band label=SKIN_AND_MAP_STYLE size=*:480x40,6:480x40,4:640x65,5:800x65,0:320x40,2:400x40,7:400x40,0p:240x40,7p:240x40,4p:480x65
image at=17888 gen=title_band label=SCREEN_ORIENTATION size=*:480x40,6:480x40,4:640x65,5:800x65,0:320x40,2:400x40,7:400x40,0p:240x40,7p:240x40,4p:480x65
image at=17896 count=4 gen=skin_button marked=yes size=*:160x28,6:200x30,4:280x44,5:300x44,0:80x28,2:100x28,3:120x28,7:80x28,0p:80x28,7p:80x28,4p:230x44
image at=18024 gen=placeholder size=*:480x40,6:480x40,4:640x65,5:800x65
image at=18088 gen=title_band label=NAVIGATION_OPTIONS size=*:480x40,6:480x40,4:640x65,5:800x65,0:320x40,2:400x40,7:400x40,0p:240x40,7p:240x40,4p:480x65
image at=18096 gen=title_band label=PROMPT_OPTIONS size=*:480x40,6:480x40,4:640x65,5:800x65,0:320x40,2:400x40,7:400x40,0p:240x40,7p:240x40,4p:480x65
image at=18104 gen=title_band label=SEARCH_OPTIONS size=*:480x40,6:480x40,4:640x65,5:800x65,0:320x40,2:400x40,7:400x40,0p:240x40,7p:240x40,4p:480x65
image at=18120 gen=title_band label=TOPICS size=*:480x40,6:480x40,4:640x65,5:800x65,0:320x40,2:400x40,7:400x40,0p:240x40,7p:240x40,4p:480x65
image at=18264 gen=skin_button size=*:270x30,6:270x34,4:360x50,5:450x50,0:140x30,2:180x30,7:180x30,0p:140x30,7p:140x30,4p:300x32
# The trip planning rows' focused and pressed face (the normal one is
# 18264, whose next slot is the volume bar's); the saved trips' delete-all
# key, as large as the clear face 9104 the layout places it by (whose label
# reads as clearing ticks): normal, focused and pressed, then disabled.
image at=3504 first=1 gen=skin_button size=*:270x30,6:270x34,4:360x50,5:450x50,0:140x30,2:180x30,7:180x30,0p:140x30,7p:140x30,4p:300x32
image at=3512 count=2 gen=skin_button label=DELETE_ALL size=*:60x30,6:60x30,4:90x45,5:100x50
image at=3528 first=3 gen=skin_button label=DELETE_ALL size=*:60x30,6:60x30,4:90x45,5:100x50
image at=19232 gen=placeholder size=*:200x60,6:200x60,4:300x90,5:300x90
image at=19256 count=4 gen=skin_button label=DISTANCE_LINE size=*:200x24,6:200x24,4:280x32,5:350x32
image at=19376 gen=help_picture label=HELP names=2422 size=*:400x150,6:400x180,4:560x330,5:700x330,0:320x165,0p:240x240,7p:240x320,4p:480x500
image at=19424 count=4 gen=skin_button label=CLOSE size=*:60x30,6:60x30,4:90x45,5:100x50
image at=19456 count=3 gen=skin_button label=TOPIC_1 size=*:200x24,6:200x24,4:280x32,5:350x32
image at=19488 count=3 gen=skin_button label=TOPIC_2 size=*:200x24,6:200x24,4:280x32,5:350x32
image at=19512 count=3 gen=skin_button label=TOPIC_3 size=*:200x24,6:200x24,4:280x32,5:350x32
image at=19536 count=3 gen=skin_button label=TOPIC_4 size=*:200x24,6:200x24,4:280x32,5:350x32
image at=19560 count=3 gen=skin_button label=TOPIC_5 size=*:200x24,6:200x24,4:280x32,5:350x32
image at=19584 count=3 gen=skin_button label=TOPIC_6 size=*:200x24,6:200x24,4:280x32,5:350x32
image at=19608 count=3 gen=skin_button label=TOPIC_7 size=*:200x24,6:200x24,4:280x32,5:350x32
image at=19632 count=3 gen=skin_button label=TOPIC_8 size=*:200x24,6:200x24,4:280x32,5:350x32
image at=19656 gen=help_picture label=HELP_TOPIC names=2457 size=*:400x150,6:400x180,4:560x330,5:700x330,0:320x165,0p:240x240,7p:240x320,4p:480x500
image at=19736 count=4 gen=skin_button label= size=*:200x24,6:200x24,4:300x32,5:360x32,7:200x38,0p:158x36,7p:158x40,4p:320x60
image at=19784 gen=placeholder size=*:158x85,6:158x101,4:210x175,5:265x175,0:106x85,2:133x79,7:133x82,0p:120x80,7p:120x105,4p:240x170
image at=19872 gen=key_panel tone=light size=*:158x85,6:158x101,4:210x175,5:265x175,0:106x85,2:133x79,7:133x82,0p:120x80,7p:120x105,4p:240x170
image at=19888 count=4 gen=skin_button label=SHOW_MAP size=*:60x30,6:60x30,4:90x45,5:100x50,0:50x30,0p:50x30,7p:50x30
image at=19960 count=4 gen=skin_button mark=option label=LANDSCAPE size=*:200x24,6:200x24,4:280x32,5:350x32
image at=19992 count=4 gen=skin_button mark=option label=PORTRAIT size=*:200x24,6:200x24,4:280x32,5:350x32
image at=20056 count=4 gen=skin_button size=*:240x30,6:240x30,4:320x45,5:400x50,0:180x30,2:200x30,7:200x30,3:240x30,0p:200x30,7p:200x30,4p:320x45
image at=20456 count=4 gen=skin_button icon=route label=STATIONS size=*:158x85,6:158x101,4:210x175,5:265x175,0:106x85,2:133x79,7:133x82,0p:120x80,7p:120x105,4p:240x170
image at=20576 count=4 gen=skin_button label=FULL_NAMES size=*:200x24,6:200x24,4:280x32,5:350x32
image at=20608 count=4 gen=skin_button label=CAMERAS_10 size=*:200x24,6:200x24,4:280x32,5:350x32
image at=20640 count=4 gen=skin_button mark=option label=ASK_TO_RESUME size=*:200x24,6:200x24,4:280x32,5:350x32
image at=21040 count=4 gen=skin_button icon=route label=ROUTE_1 size=*:158x85,6:158x101,4:210x175,5:265x175,0:106x85,2:133x79,7:133x82,0p:120x80,7p:120x105,4p:240x170
image at=21072 count=4 gen=skin_button icon=route label=ROUTE_2 size=*:158x85,6:158x101,4:210x175,5:265x175,0:106x85,2:133x79,7:133x82,0p:120x80,7p:120x105,4p:240x170
image at=21104 count=4 gen=skin_button icon=route label=ROUTE_3 size=*:158x85,6:158x101,4:210x175,5:265x175,0:106x85,2:133x79,7:133x82,0p:120x80,7p:120x105,4p:240x170
image at=21136 count=4 gen=skin_button icon=route label=ROUTE_4 size=*:158x85,6:158x101,4:210x175,5:265x175,0:106x85,2:133x79,7:133x82,0p:120x80,7p:120x105,4p:240x170
image at=21168 count=4 gen=skin_button icon=route label=ROUTE_5 size=*:158x85,6:158x101,4:210x175,5:265x175,0:106x85,2:133x79,7:133x82,0p:120x80,7p:120x105,4p:240x170
image at=25320 count=4 gen=skin_button label=IN_30_DAYS size=*:110x30,6:110x30,4:150x45,5:180x45,0:95x30,0p:100x30,7p:100x30,4p:180x45
image at=25352 count=4 gen=skin_button label=NEVER size=*:110x30,6:110x30,4:150x45,5:180x45,0:95x30,0p:100x30,7p:100x30,4p:180x45
image at=25384 gen=notice label=TIME_TO_CHECK_FOR_NEWER_MAP_DATA size=*:270x150,6:270x150,4:360x260,5:450x260,0:200x130,0p:200x160,7p:200x200,4p:400x300
image at=4392 gen=placeholder size=*:48x40,6:48x40,4:64x60,5:80x60,0:32x28,2:40x30,7:40x30,3:48x27,0p:24x30,7p:24x30,4p:48x60
image at=4416 gen=placeholder size=*:48x40,6:48x40,4:64x60,5:80x60,0:32x28,2:40x30,7:40x30,3:48x27,0p:24x30,7p:24x30,4p:48x60
image at=10032 gen=name_band tone=light size=*:360x36,6:360x36,4:480x50,5:600x50,0:270x36,2:320x36,7:320x36,0p:230x36,7p:230x36,4p:400x50

# The lists' arrow groups (up normal, pressed, focused, disabled, then
# down) and row groups (normal, pressed, marked, unused, focused, marked
# pressed).  12624 and 12688 also size the wide tables' screens.
image at=12624 count=8 gen=list_arrow size=*:40x27,6:30x33,4:56x60,5:56x60,0:25x27,2:30x27,7:30x28,0p:25x28,7p:25x28
image at=8464 count=8 gen=list_arrow size=*:30x24,6:30x28,4:44x48,5:48x48,0:25x24,0p:25x24,7p:25x24
image at=12688 count=6 gen=list_rows size=*:300x28,6:300x32,4:400x60,5:500x60,0p:300x27,2:300x27,3:300x27,4p:400x48
image at=13448 count=6 gen=list_rows size=*:280x28,6:280x32,4:380x56,5:480x56,7:145x28
image at=8528 count=6 gen=list_rows size=*:300x30,6:300x30,4:420x48,5:520x48,0:205x42,2:240x39,7:240x38,0p:212x36,7p:212x40
image at=9168 count=6 gen=list_rows size=*:260x26,6:260x30,4:380x48,5:480x48,0p:212x40,7p:212x40
image at=6192 count=6 gen=list_rows size=*:320x30,6:320x34,4:440x56,5:560x56
image at=5448 count=6 gen=list_rows size=*:240x30,6:240x34,4:360x56,5:440x56
image at=8960 count=6 gen=list_rows size=*:300x32,6:300x36,4:420x56,5:520x56,0p:212x32,7p:212x32,0:210x32,2:254x32,7:254x32
# The demonstration pages' title bands: the sample routes, the 3D drive,
# the landmark menu and the four landmark pages.
image at=21000 gen=title_band label=JUNCTION_PICTURE_DEMO size=*:480x40,6:480x40,4:640x65,5:800x65,0:320x40,2:400x40,7:400x40,0p:240x40,7p:240x40,4p:480x65
image at=2544 gen=title_band label=3D_DRIVE_DEMO size=*:480x40,6:480x40,4:640x65,5:800x65,0:320x40,2:400x40,7:400x40,0p:240x40,7p:240x40,4p:480x65
image at=2552 gen=title_band label=3D_LANDMARKS size=*:480x40,6:480x40,4:640x65,5:800x65,0:320x40,2:400x40,7:400x40,0p:240x40,7p:240x40,4p:480x65
image at=4016 gen=title_band label=BEIJING_LANDMARKS size=*:480x40,6:480x40,4:640x65,5:800x65,0:320x40,2:400x40,7:400x40,0p:240x40,7p:240x40,4p:480x65
image at=4024 gen=title_band label=SHANGHAI_LANDMARKS size=*:480x40,6:480x40,4:640x65,5:800x65,0:320x40,2:400x40,7:400x40,0p:240x40,7p:240x40,4p:480x65
image at=4032 gen=title_band label=GUANGZHOU_LANDMARKS size=*:480x40,6:480x40,4:640x65,5:800x65,0:320x40,2:400x40,7:400x40,0p:240x40,7p:240x40,4p:480x65
image at=4040 gen=title_band label=SHENZHEN_LANDMARKS size=*:480x40,6:480x40,4:640x65,5:800x65,0:320x40,2:400x40,7:400x40,0p:240x40,7p:240x40,4p:480x65
# The demonstration hub, the 3D browse button help, the button guide page
# and the illustrated help pages (hmi/screens/help/help_images.h): the hub's
# title band and its placed buttons (gesture guide, junction picture
# demonstration, 3D simulated navigation, 3D landmarks: normal, focused,
# pressed; the 3D browse button guide with its disabled face), as large as
# the hub's tiles; the explanation pictures of the twelve hot areas of the
# 3D browse button help (normal, focused, pressed each); the button guide's
# full-screen pictures by section; the gesture guide's page pictures and
# caption strips (as high as the page buttons and as wide as the room
# left of them); the help sequence's title band and second page, the help topics'
# pages.  The pictures carry their skin entry numbers.
image at=18128 gen=title_band label=DEMOS size=*:480x40,6:480x40,4:640x65,5:800x65,0:320x40,2:400x40,7:400x40,0p:240x40,7p:240x40,4p:480x65
image at=20816 count=4 gen=skin_button icon=help label=GESTURE_GUIDE size=*:158x85,6:158x101,4:210x175,5:265x175,0:106x85,2:133x79,7:133x82,0p:120x80,7p:120x105,4p:240x170
# The guide page's hot spots over the map's GPS button and navigation badge take the
# size of entry 876.
image at=7008 gen=placeholder size=*:40x30,6:40x30,4:56x40,5:56x40,0:35x30,7:35x30
image at=21008 count=3 gen=skin_button icon=route label=JUNCTION_DEMO size=*:158x85,6:158x101,4:210x175,5:265x175,0:106x85,2:133x79,7:133x82,0p:120x80,7p:120x105,4p:240x170
image at=2592 count=3 gen=skin_button icon=route label=3D_DEMO size=*:158x85,6:158x101,4:210x175,5:265x175,0:106x85,2:133x79,7:133x82,0p:120x80,7p:120x105,4p:240x170
image at=2560 count=3 gen=skin_button icon=book label=3D_LANDMARKS size=*:158x85,6:158x101,4:210x175,5:265x175,0:106x85,2:133x79,7:133x82,0p:120x80,7p:120x105,4p:240x170
image at=4072 count=4 gen=skin_button icon=help label=3D_BUTTONS size=*:158x85,6:158x101,4:210x175,5:265x175,0:106x85,2:133x79,7:133x82,0p:120x80,7p:120x105,4p:240x170
image at=15672 gen=help_picture label=3D_BUTTON_HELP names=1959:1994:1 size=*:200x60,6:200x60,4:300x90,5:300x90
image at=17008 gen=help_picture label=BUTTON_GUIDE names=2126:2161:1 size=*:480x240,6:480x272,4:640x480,5:800x480,0:320x240,0p:240x320,2:400x234,3:480x234,7:400x240,7p:240x400,4p:480x640
image at=17376 gen=help_picture label=BUTTON_GUIDE names=2172:2185:1 size=*:480x240,6:480x272,4:640x480,5:800x480,0:320x240,0p:240x320,2:400x234,3:480x234,7:400x240,7p:240x400,4p:480x640
image at=19392 gen=help_picture label=BUTTON_GUIDE names=2424:2427:1 size=*:480x240,6:480x272,4:640x480,5:800x480,0:320x240,0p:240x320,2:400x234,3:480x234,7:400x240,7p:240x400,4p:480x640
image at=6280 gen=help_picture label=BUTTON_GUIDE names=785,786 size=*:480x240,6:480x272,4:640x480,5:800x480,0:320x240,0p:240x320,2:400x234,3:480x234,7:400x240,7p:240x400,4p:480x640
image at=6328 gen=help_picture label=3D_BROWSE_GUIDE names=791 size=*:480x240,6:480x272,4:640x480,5:800x480,0:320x240,0p:240x320,2:400x234,3:480x234,7:400x240,7p:240x400,4p:480x640
image at=6344 gen=help_picture label=3D_BROWSE_GUIDE names=793:799:1 size=*:480x240,6:480x272,4:640x480,5:800x480,0:320x240,0p:240x320,2:400x234,3:480x234,7:400x240,7p:240x400,4p:480x640
image at=6408 gen=help_picture label=DIRECTION_PAD_ZONE names=801:807:1 size=*:480x240,6:480x272,4:640x480,5:800x480,0:320x240,0p:240x320,2:400x234,3:480x234,7:400x240,7p:240x400,4p:480x640
image at=6472 gen=help_picture label=BUTTON_GUIDE names=809,810 size=*:480x240,6:480x272,4:640x480,5:800x480,0:320x240,0p:240x320,2:400x234,3:480x234,7:400x240,7p:240x400,4p:480x640
image at=6520 gen=help_picture label=3D_BROWSE_GUIDE names=815:822:1 size=*:480x240,6:480x272,4:640x480,5:800x480,0:320x240,0p:240x320,2:400x234,3:480x234,7:400x240,7p:240x400,4p:480x640
image at=20856 gen=help_picture label=GESTURES names=2607:2614:1 size=*:480x210,6:480x242,4:640x435,5:800x430,0:320x210,0p:240x290,2:400x204,3:480x204,7:400x210,7p:240x370,4p:480x595
image at=20928 gen=help_picture label=CAPTION names=2616:2622:1 size=*:360x30,6:360x30,4:460x45,5:600x50,0:180x30,0p:100x30,2:280x30,3:360x30,7:215x30,7p:106x30,4p:300x45
image at=1544 gen=help_picture label=CAPTION names=193 size=*:360x30,6:360x30,4:460x45,5:600x50,0:180x30,0p:100x30,2:280x30,3:360x30,7:215x30,7p:106x30,4p:300x45
image at=19368 gen=title_band label=HELP size=*:480x40,6:480x40,4:640x65,5:800x65,0:320x40,2:400x40,7:400x40,0p:240x40,7p:240x40,4p:480x65
image at=19384 gen=help_picture label=HELP names=2423 size=*:400x150,6:400x180,4:560x330,5:700x330,0:320x165,0p:240x240,7p:240x320,4p:480x500
image at=19664 gen=help_picture label=HELP_TOPIC names=2458:2466:1 size=*:400x150,6:400x180,4:560x330,5:700x330,0:320x165,0p:240x240,7p:240x320,4p:480x500
# The gesture screen's pictures (gesture_images.h): the seven gestures and
# the not-recognised one, by day and by night.
image at=17960 gen=gesture names=ccw,cw,check,right,down,left,up,unknown size=*:100x100,6:100x100,4:160x160,5:160x160,0:80x80,2:80x80,3:80x80,7:80x80,0p:80x80,7p:80x80,4p:160x160
image at=16808 gen=gesture night=yes names=ccw,cw,check,right,down,left,up,unknown size=*:100x100,6:100x100,4:160x160,5:160x160,0:80x80,2:80x80,3:80x80,7:80x80,0p:80x80,7p:80x80,4p:160x160
)";
    // Returned by reference, not copied: the text is long, and map_screen_lines() searches it
    // while demo_manifest() copies from it.
    return text;
}

}  // namespace

// The complete manifest text for the demo packs, and the one function of this source outside the
// unnamed namespace. It joins the hand-written part with the two parts made from the skin tables.
// The first call builds it, and C++ makes other threads wait until that is done. Callers get a
// reference to one shared constant string, so anyone who needs a changed manifest has to copy it
// first.
const std::string& demo_manifest() {
    // The base text is passed to map_screen_lines() because the button sizes are looked up in it.
    // Passing `text` or calling demo_manifest() here instead would use the string while it is
    // still being built. The base string is complete as soon as base_manifest() returns, so it
    // does not matter which operand is evaluated first. Each part ends with a newline and the two
    // added ones begin with a blank line, so no line is joined to the one before. An exception
    // from a missing size leaves the string unbuilt, and the next call tries again.
    static const std::string text = base_manifest() + map_screen_lines(base_manifest()) + junction_panel_lines();
    return text;
}

}  // namespace packbuild
