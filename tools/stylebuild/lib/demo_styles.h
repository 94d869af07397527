#pragma once
// The demo data kit's styles: the built-in tables with the demo city's road
// kinds drawn as a hierarchy at every scale group (expressway wider than
// arterial, arterial than collector, collector than street, each a core
// colour over a darker outline), the same colours in the perspective view
// with widths that keep the avenues readable there, and rail and metro
// lines narrower than the avenues.
#include "tools/stylebuild/lib/stylebuild.h"

stylebuild_styles stylebuild_demo();
