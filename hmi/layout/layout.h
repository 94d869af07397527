#pragma once
// The layout variable set: every position, size, count, text size code and
// colour the screens read, filled by one table run per display size after
// each skin load (the toolkit's layout initialisers hand the run the skin
// record, the colour block and the configuration values it reads).  The
// screens read the fields directly, by group and field name:
//   gvm_hmi_layout_set().TitleBarLayout.bar_height
// Groups read by several member screens have one record per screen
// (SearchListLayout_770016).  A field that a run does not assign keeps its
// value, zero after start-up.
#include "hmi/layout/layout_tables.h"

gvm_layout_set& gvm_hmi_layout_set();
// MapViewLayout.panel_margin and whatever else lies outside the record.
gvm_layout_apart& gvm_hmi_layout_apart();

// Runs table `name` ("800x480") over the program's set: 1, or 0 for a
// table that does not exist (the set is left as it was).
int gvm_hmi_run_layout_table(const char* name, const gvm_layout_input& in);
