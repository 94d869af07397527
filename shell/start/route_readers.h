#pragma once
// The map view's readers of the planned route, over route planning: the
// legs and their items, the expansions of upper-level links, the expanded-
// link cache in the view state and the lookup of a link on the route.
// Installed with the other layer hooks at start-up; the map tools and the
// benchmarks that draw routes install them the same way.
void gvm_hmi_install_route_hooks();
// Takes them away again (the map view then sees no route).
void gvm_hmi_remove_route_hooks();
