// The demo city's junction pictures read back through the engine: every
// junction the builder listed, every key, its backgrounds and arrows by day
// and night from each set byte-equal to what the builder wrote, and every
// name equal to the builder's sign text.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/render/junction/image_sets.h"
#include "engine/render/junction/junction_pictures.h"
#include "tests/engine/mapdb/mapdb_fixture.h"
#include "tools/mapbuild/lib/city_set.h"
#include "tools/mapbuild/lib/pictures/city_pictures.h"
#include "tools/mapbuild/lib/pictures/junction_scenes.h"

namespace {

class CityPictures : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = new std::filesystem::path(mapdb_test::fresh_folder("city_pictures"));
        pictures_ = new mapbuild_city_pictures;
        mapbuild_report report;
        std::string error;
        ASSERT_EQ(mapbuild_write_city_set(dir_->string(), &report, &error, nullptr, pictures_), 0) << error;
        folder_ = new std::string(dir_->string());
    }
    static void TearDownTestSuite() {
        std::filesystem::remove_all(*dir_);
        delete dir_;
        delete pictures_;
        delete folder_;
    }
    void SetUp() override {
        buffer_.resize((gvm_mdb_fixed_size() + (size_t{8} << 20)) / 8);
        const gvm_mdb_context ctx{reinterpret_cast<uint8_t*>(buffer_.data()), buffer_.size() * 8, folder_->c_str()};
        ASSERT_EQ(gvm_mdb_open(&ctx), 0);
    }
    void TearDown() override { gvm_mdb_release_buffer(); }

    static std::filesystem::path* dir_;
    static std::string* folder_;
    static mapbuild_city_pictures* pictures_;
    std::vector<uint64_t> buffer_;
};
std::filesystem::path* CityPictures::dir_ = nullptr;
std::string* CityPictures::folder_ = nullptr;
mapbuild_city_pictures* CityPictures::pictures_ = nullptr;

// Where the avenues meet the ring and where the exit ramp to the G4 leaves
// it: every one has pictures, and every exit board names the road it leads
// to (the ramp's junction the G4, not the unnamed ramp; the entry ramp onto
// the ring is no exit).
TEST_F(CityPictures, JunctionsOfTheRing) {
    const auto& js = pictures_->junctions;
    ASSERT_GE(js.size(), 10u);
    size_t photos = 0, g4 = 0;
    for (const auto& j : js) {
        photos += j.photo;
        g4 += j.exit == u"京港澳高速";
        EXPECT_EQ(j.ahead, u"绕城高速");
        EXPECT_FALSE(j.exit.empty()) << j.parcel << " " << j.node;
        EXPECT_LE(j.keys.size(), 16u);
    }
    EXPECT_EQ(photos, 2u);
    EXPECT_GE(g4, 1u);
}

TEST_F(CityPictures, EveryPictureReadsBackByDayAndNight) {
    std::vector<uint8_t> buffer(800 * 480 * 2);
    for (const auto& [set_id, pictures] : pictures_->pictures) {
        const auto& size = MAPBUILD_CITY_PICTURE_SETS[set_id - 1];
        ASSERT_EQ(gvm_md_open_image_file(size.width, size.height), 0u) << set_id;
        EXPECT_EQ(gvm_mdb_current_state()->image.alternate, size.alternate ? 1 : 0);
        for (const auto& j : pictures_->junctions) {
            std::vector<uint32_t> keys(64);
            int32_t n = 64;
            ASSERT_EQ(gvm_md_list_junction_picture_keys(j.parcel, j.node, &n, keys.data()), 0u);
            keys.resize(static_cast<size_t>(n));
            EXPECT_EQ(keys, j.keys);
            for (size_t k = 0; k < j.keys.size(); ++k) {
                gvm_md_junction_picture r{};
                ASSERT_EQ(gvm_md_get_junction_picture(j.parcel, j.node, j.keys[k], &r), 0u);
                // The alternate set takes the linked (drawn) record.
                EXPECT_EQ(r.record_index, size.alternate ? j.drawn_record : j.record);
                EXPECT_EQ(std::u16string(r.name), j.names[k]);
                gvm_md_picture_name name{};
                ASSERT_EQ(gvm_md_get_junction_picture_name(&r, &name), 0u);
                EXPECT_EQ(std::u16string(name.text), j.names[k]);
                for (int32_t mode : {0, 1})
                    for (int32_t kind : {GVM_MD_JP_BACKGROUND, GVM_MD_JP_ARROW}) {
                        gvm_md_image_descriptor d{};
                        d.buffer = buffer.data();
                        d.buffer_size = static_cast<int32_t>(buffer.size());
                        ASSERT_EQ(gvm_md_load_junction_image(&r, mode, kind, &d), 0u);
                        const uint32_t id = kind == GVM_MD_JP_BACKGROUND ? r.background_ids[mode] : r.arrow_ids[mode];
                        ASSERT_GE(id, 1u);
                        ASSERT_LE(id, pictures.size());
                        EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + d.unpacked_size),
                                  pictures[id - 1])
                            << set_id << " " << j.node << " " << mode << " " << kind;
                        EXPECT_EQ(d.storage == GVM_IMG_STORED_JPEG, kind == 1 && j.photo && !size.alternate);
                        EXPECT_EQ(d.key_colour == MAPBUILD_ARROW_KEY_COLOUR, kind == GVM_MD_JP_ARROW);
                    }
            }
        }
    }
    // The default variant value of the index stands in for a variant of
    // bits 14-15 = 1 and value 0 (the first junction's exit).
    ASSERT_EQ(gvm_md_open_image_file(800, 480), 0u);
    const auto& first = pictures_->junctions.front();
    gvm_md_junction_picture r{};
    ASSERT_EQ(gvm_md_get_junction_picture(first.parcel, first.node, first.keys.back(), &r), 0u);
    EXPECT_EQ(r.variant_value, pictures_->default_variant);
}

}  // namespace
