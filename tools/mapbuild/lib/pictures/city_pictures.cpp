#include "tools/mapbuild/lib/pictures/city_pictures.h"

#include <vector>

#include "tools/mapbuild/lib/pictures/image_index_builder.h"

int32_t mapbuild_add_city_pictures(mapbuild_model* model, std::string* error) {
    if (!model) {
        if (error) *error = "no model";
        return -1;
    }
    mapbuild_image_index index;
    for (const auto& s : MAPBUILD_CITY_PICTURE_SETS)
        index.sizes.push_back({s.set_id, static_cast<uint32_t>(s.width), static_cast<uint32_t>(s.height)});
    index.keys = {0, 1};
    index.records.resize(1);
    index.records[0].picture_number = 120;
    model->image_index = mapbuild_image_index_bytes(index);
    for (const auto& s : MAPBUILD_CITY_PICTURE_SETS)
        model->image_files[mapbuild_image_set_name(s.set_id, s.alternate)] =
            mapbuild_image_set_bytes({}, MAPBUILD_CITY_PICTURE_KEY);
    return 0;
}
