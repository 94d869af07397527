#pragma once
// A tool's short run of the toolkit with one skin loaded: the headless
// platform of w x h over the data folder, a context with that skin, the
// bitmap buffers, the skin loaded; `body` gets the load's result, and all is
// taken down after it.
#include <functional>
#include <string>

namespace packbuild {

// False with *error when the platform or the buffers do not start; else
// what `body` answers.  `tag` names the run's runtime folder.
bool with_skin(const std::string& data_dir, int w, int h, int skin, int kind, const char* tag, std::string* error,
               const std::function<bool(int load)>& body);

}  // namespace packbuild
