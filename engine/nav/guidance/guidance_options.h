#pragma once
// The guidance module's size, start and options.
#include <cstdint>

struct gvm_app_context;

// The size of the guidance state block (38440).
uint32_t gvm_rg_state_size();
// Clears the state, empties the maneuver slots and sets every option to its
// default (option 102 keeps what the navigation state block holds).  0; -1
// without a context or state block.
int gvm_rg_init(gvm_app_context* ctx);
// Empties the seven maneuver slots and the values that go with them.
int gvm_rg_reset_maneuvers(gvm_app_context* ctx);
// Options by id (0-4, 100-106, 200-203, 300-302, 400); 300-302 are function
// addresses.  0; -1 without a context or for an id not in the table.
int gvm_rg_set_option(gvm_app_context* ctx, int id, intptr_t value);
int gvm_rg_get_option(gvm_app_context* ctx, int id, intptr_t* value);
// An option's value, 0 where gvm_rg_get_option has none.
intptr_t gvm_rg_option_value(gvm_app_context* ctx, int id);
