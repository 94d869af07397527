#pragma once
// The demo data kit: every data file the navigator reads that a builder of
// this project can write so far, laid out as the program looks for them.
//
//   <out>/RES_%dx%d_H/NaviConfig.dll                    configuration per resolution
//   <out>/RES_%dx%d_H/BrenvoraNaviMain.dll              resource pack per resolution
//   <out>/GVMFONT.BIN, GVMFNSYM.BIN, GVMFNT*.PRF/PCH   fonts (program folder)
//   <out>/tatotblx.pak                                  keypad dictionary (program folder)
//   <out>/NAVIMAP.BRV and its sub-files                 the demo city's map data set
#include <string>

// Writes the kit into `out` (created when missing).  False with the reason
// in *error; `log` gets one line per step.
bool datakit_build(const std::string& out, std::string* error, std::string* log);
